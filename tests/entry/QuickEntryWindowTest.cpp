// The quick-entry dialog (digits, blank-separated numbers, pillars, free text, paste) and the reverse
// four-pillar search dialog.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "entry/PillarSearchWindow.h"
#include "entry/QuickEntryWindow.h"
#include "platform/Clock.h"
#include "platform/UpDown.h"
#include "tests/support/FakeUiDialogs.h"
#include "tests/support/TempAppDir.h"

namespace {

// This message is expected when the calendar-kind digit after the date is outside 1..3 or is not a
// digit at all.
const char* const kFlag = "1=公历，2=农历，3=农历并且是闰月，其他输入都不对！";

class QuickEntryTest : public ::testing::Test {
protected:
    // Every test records dialogs in a fresh fake and reads time from a fixed clock, so the
    // messages and default years do not depend on the machine.
    void SetUp() override {
        fake = std::make_shared<FakeUiDialogs>();
        setDialogs(fake);
        setAppClock(std::make_shared<FixedClock>(LocalTime{2026, 5, 1, 9, 0}));
    }
    void TearDown() override {
        // A new fake and a null clock are handed back, so calls and answers queued in one test
        // cannot reach the next.
        setDialogs(std::make_shared<FakeUiDialogs>());
        setAppClock(nullptr);
    }
    // This returns an empty string when no dialog was shown, so a missing message fails as a text
    // mismatch instead of crashing on back().
    std::string lastMessage() const { return fake->calls.empty() ? "" : fake->calls.back().text; }
    // The folder is built before SetUp runs, so the window constructors find the shipped data
    // files.
    TempAppDir dir{true};
    std::shared_ptr<FakeUiDialogs> fake;
};

}  // namespace

// In this table, tag 1 means accepted: no dialog is shown and all six fields match. Tag 0 means
// exactly one showMessage with the given text. Twelve digits default to kind 1, and a thirteenth
// digit gives the kind. A leading minus makes the year five characters, so "-050006010830" reads
// as -500. Surrounding blanks and a trailing CRLF are trimmed. In the blank-separated form, a
// short entry is reported at its last given field: "2022 6 1" has no hour and gets the 日 message.
TEST_F(QuickEntryTest, Digits) {
    struct Case {
        const char* text;
        int tag;
        int date[6];          // year, month, day, hour, minute, kind when read
        const char* message;  // else the message (nullptr: the help text)
    } cases[] = {
        {"202206010830", 1, {2022, 6, 1, 8, 30, 1}, ""},
        {"2022060108302", 1, {2022, 6, 1, 8, 30, 2}, ""},
        {"  2022060108303\r\n", 1, {2022, 6, 1, 8, 30, 3}, ""},
        {"2022060108304", 0, {}, kFlag},
        {"202206010830x", 0, {}, kFlag},
        {"-050006010830", 1, {-500, 6, 1, 8, 30, 1}, ""},
        {"000006010830", 0, {}, "年份输入不对！"},
        {"202213010830", 0, {}, "月份输入不对！"},
        {"202206320830", 0, {}, "日子输入不对！"},
        {"202206012430", 0, {}, "时输入不对！"},
        {"202206010860", 0, {}, "分输入不对！"},
        {"20220601083", 0, {}, nullptr},
        {"-05000601083", 0, {}, nullptr},
        {"2022 6 1 8 30", 1, {2022, 6, 1, 8, 30, 1}, ""},
        {"2022  6  1  8  30  2", 1, {2022, 6, 1, 8, 30, 2}, ""},
        {"-1 12 31 23 59 3", 1, {-1, 12, 31, 23, 59, 3}, ""},
        {"2022 6 1 8", 0, {}, "时输入不对！"},
        {"2022 6 1", 0, {}, "日输入不对！"},
        {"2022 6", 0, {}, "月份输入不对！"},
        {"2022 6 1 8 30 5", 0, {}, kFlag},
        {"70000 6 1 8 30", 0, {}, "年份输入不对！"},
        {"2022 6 1 8 99999999999999999999", 0, {}, "分输入不对！"},
        {"2022 6 1 8 x", 0, {}, "分输入不对！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fake->calls.clear();
        // A new window per case keeps Tag and the fields from carrying over between rows.
        TFrmFastDate w;
        w.MeoIn->setPlainText(QString::fromUtf8(c.text));
        w.Button1Click();
        EXPECT_EQ(w.Tag, c.tag);
        if (c.tag == 1) {
            EXPECT_TRUE(fake->calls.empty());
            const int got[6] = {w.year, w.month, w.day, w.hour, w.minute, w.dateKind};
            // The index streamed after a failure names which of the six fields differs.
            for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.date[i]) << i;
        } else {
            ASSERT_EQ(fake->calls.size(), 1u);
            EXPECT_EQ(fake->calls[0].kind, "showMessage");
            // A null message in the table stands for the help text, which is used for the
            // eleven-digit inputs.
            EXPECT_EQ(fake->calls[0].text, c.message ? c.message : TFrmFastDate::HelpText());
        }
    }
}

TEST_F(QuickEntryTest, PillarsFreeTextAndPaste) {
    {
        TFrmFastDate w;
        // The first line holds four stems and the second line four branches. 甲..丁 and 子..卯 come
        // out as 1..4, so the stored codes are 1-based.
        w.MeoIn->setPlainText("甲 乙 丙 丁\n子 丑 寅 卯");
        w.Button3Click();
        EXPECT_EQ(w.Tag, 3);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(w.pillarStems[k], k + 1);
            EXPECT_EQ(w.pillarBranches[k], k + 1);
        }
    }
    {
        TFrmFastDate w;
        // Three lines of two-character pillars fit none of the horizontal, vertical or four-line
        // layouts, so the input is refused.
        w.MeoIn->setPlainText("甲子\n乙丑\n丙寅");
        w.Button3Click();
        EXPECT_EQ(w.Tag, 0);
        EXPECT_EQ(lastMessage(), "没有可以识别的八字，只支持横排、竖排、四行排八字！");
    }
    {
        // Empty memo, empty clipboard: two messages.
        QGuiApplication::clipboard()->clear();
        // The record is cleared so the count below covers only this click.
        fake->calls.clear();
        TFrmFastDate w;
        // An empty memo first tries the clipboard, which is empty. After that failure the text
        // search still runs and asks for input, which gives two messages and no result.
        w.BitBtn3Click();
        ASSERT_EQ(fake->calls.size(), 2u);
        EXPECT_EQ(fake->calls[0].text, "没有文本可以粘贴！");
        EXPECT_EQ(fake->calls[1].text, "请输入要查找的文本！");
        EXPECT_EQ(w.Tag, 0);
    }
    {
        // The clipboard fills an empty memo; answering No keeps the window open with no result.
        QGuiApplication::clipboard()->setText("无名 男 民国39年10月10日戌时");
        fake->calls.clear();
        // Queued answers are used by the confirmation box in order. The No given here leaves Tag
        // at 0.
        fake->messageAnswers.push_back(MsgResult::No);
        TFrmFastDate w;
        w.BitBtn3Click();
        // The pasted text stays in the memo even though the answer was No.
        EXPECT_EQ(w.MeoIn->toPlainText().toStdString(), "无名 男 民国39年10月10日戌时");
        ASSERT_EQ(fake->calls.size(), 1u);
        EXPECT_EQ(fake->calls[0].caption, "命例数据");
        EXPECT_EQ(fake->calls[0].text,
                  "提取得到：\r\n\r\n姓名：无名，男\r\n\r\n1950年 10月 10日 20时 (公历)\r\n\r\n\r\n\r\n【点“是”按钮排盘】");
        EXPECT_EQ(w.Tag, 0);
        fake->messageAnswers.push_back(MsgResult::Yes);
        // The memo is now filled, so the second click goes straight to extraction. Answering Yes
        // sets Tag to 2.
        w.BitBtn3Click();
        EXPECT_EQ(w.Tag, 2);
        // 民国39年 comes out as 1950 and 戌时 as hour 20, matching the summary the user confirmed.
        EXPECT_EQ(w.fuzzyInfo.date[0], 1950);
        EXPECT_EQ(w.fuzzyInfo.date[3], 20);
        EXPECT_EQ(w.fuzzyInfo.date[4], -30000);
    }
    {
        TFrmFastDate w;
        // Text made only of full-width commas yields no date, so only the extraction failure is
        // shown.
        w.MeoIn->setPlainText("，，，");
        fake->calls.clear();
        w.BitBtn3Click();
        EXPECT_EQ(lastMessage(), "无法从文本里面提取命例输入数据！");
    }
}

// The confirmation always says the sex the text named, beside the name or alone ("性别：女"), and nothing of
// a sex the text did not name; the window hands on whether it named one.
TEST_F(QuickEntryTest, FreeTextConfirmationSaysTheSexNamed) {
    struct Row {
        const char* text;
        const char* summary;
        bool sexNamed;
        int male;
    };
    const Row rows[] = {
        {"王女士 1990年6月15日 14点", "姓名：王女士，女\r\n\r\n1990年 6月 15日 14时 (公历)\r\n\r\n", true, 0},
        {"1990年6月15日 14点 女", "性别：女\r\n\r\n1990年 6月 15日 14时 (公历)\r\n\r\n", true, 0},
        {"1990年6月15日 14点 乾造", "性别：男\r\n\r\n1990年 6月 15日 14时 (公历)\r\n\r\n", true, 1},
        {"张三 1990年6月15日 14点", "姓名：张三\r\n\r\n1990年 6月 15日 14时 (公历)\r\n\r\n", false, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        fake->calls.clear();
        // One Yes is queued per row, so every row reaches Tag 2 and the fuzzy fields are filled.
        fake->messageAnswers.push_back(MsgResult::Yes);
        TFrmFastDate w;
        w.MeoIn->setPlainText(QString::fromUtf8(r.text));
        w.BitBtn3Click();
        ASSERT_EQ(fake->calls.size(), 1u);
        EXPECT_EQ(fake->calls[0].text, std::string("提取得到：\r\n\r\n") + r.summary + "\r\n\r\n【点“是”按钮排盘】");
        EXPECT_EQ(w.Tag, 2);
        // For 张三, no sex is named. fuzzySexNamed is false while bMale still reads 1, so a caller
        // must check the flag before trusting bMale.
        EXPECT_EQ(w.fuzzySexNamed, r.sexNamed);
        EXPECT_EQ(w.fuzzyInfo.bMale, r.male);
    }
}

TEST_F(QuickEntryTest, ReverseSearchWindow) {
    TFrmFanTui w;
    w.show();
    // Nothing has been found yet, so the chart button starts disabled.
    EXPECT_FALSE(w.BtnPai->isEnabled());
    // A stem of -1 leaves that stem unset. The combo boxes are 0-based, so stem 1 shows index 0
    // and branch 3 shows index 2.
    const int16_t stems[4] = {1, -1, 5, -1}, branches[4] = {1, 3, 5, 1};
    w.SetPillars(stems, branches);  // 甲子 year, 寅 month, 戊辰 day, 子 hour
    EXPECT_EQ(w.CboTian0->currentIndex(), 0);
    EXPECT_EQ(w.CboDi1->currentIndex(), 2);
    EXPECT_EQ(w.CboTian2->currentIndex(), 4);
    EXPECT_EQ(w.CboDi3->currentIndex(), 0);
    EXPECT_EQ(w.EdtYear->text().toStdString(), "1800");

    w.BtnInverClick();
    ASSERT_TRUE(fake->calls.empty()) << lastMessage();
    // pillars keeps the 1-based codes of the searched pillars.
    EXPECT_EQ(w.pillars[0], 1);
    EXPECT_EQ(w.pillars[1], 3);
    EXPECT_EQ(w.pillars[3], 49);
    ASSERT_EQ(w.LstDate->count(), 1);
    EXPECT_TRUE(w.BtnPai->isEnabled());
    const int found = w.foundDate.year;
    // Year pillars repeat every 60 years. Every 甲子 year therefore differs from 1804 by a multiple
    // of 60.
    EXPECT_EQ((found - 1804) % 60, 0);
    // The start year moves to found+59. The next search then begins past this cycle and cannot
    // return the same date.
    EXPECT_EQ(w.UpYear->position(), found + 59);
    EXPECT_EQ(w.EdtYear->text().toStdString(), std::to_string(found + 59));
    // The second search starts from the advanced year and appends a later date instead of
    // replacing the list.
    w.BtnInverClick();  // the next cycle is appended
    ASSERT_EQ(w.LstDate->count(), 2);
    EXPECT_GT(w.foundDate.year, found);

    w.LstDate->setCurrentRow(0);
    w.RdoWoman->setChecked(true);
    // Charting the first row restores foundDate to that row's year, even though the last search
    // found a later one. The 女 choice gives foundMale 0.
    w.BtnPaiClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.foundDate.year, found);
    EXPECT_EQ(w.foundMale, 0);

    // Refusals.
    w.CboDi0->setCurrentIndex(1);  // 甲丑
    w.BtnInverClick();
    EXPECT_EQ(lastMessage(), "不存在这个年柱！");
    // A failed search also disables the chart button again, so a stale result cannot be charted.
    EXPECT_EQ(fake->calls.back().caption, "无效的八字");
    EXPECT_FALSE(w.BtnPai->isEnabled());
    w.CboDi0->setCurrentIndex(0);
    w.CboTian2->setCurrentIndex(1);
    w.CboDi2->setCurrentIndex(0);  // 乙子
    w.BtnInverClick();
    EXPECT_EQ(lastMessage(), "不存在这个日柱！");
    // Each of these start years is refused with the year-error caption: zero, too large, too
    // early, and non-numeric.
    for (const char* year : {"0", "10000", "-4714", "abc"}) {
        w.EdtYear->setText(year);
        w.BtnInverClick();
        EXPECT_EQ(fake->calls.back().caption, "年份错误") << year;
    }
    // With the list empty, charting asks for a date first.
    w.LstDate->clear();
    w.BtnPaiClick();
    EXPECT_EQ(lastMessage(), "请先选择一个日期！");

    // A start year past the last cycle finds nothing.
    w.CboTian2->setCurrentIndex(4);
    w.CboDi2->setCurrentIndex(4);
    w.EdtYear->setText("9990");
    w.BtnInverClick();
    EXPECT_EQ(lastMessage(), "没有符合的八字，改变起始年反推，或许可以找到。\r\n\r\n");
    EXPECT_FALSE(w.BtnPai->isEnabled());

    // Pillars from the clipboard reset the sex to 男.
    QGuiApplication::clipboard()->setText("己卯\n丙子\n戊午\n戊午\n");
    // Four lines of pillars are read from the clipboard. 己 is combo index 5 (甲 is 0) and 午 is
    // index 6. The sex goes back to 男.
    w.Button2Click();
    EXPECT_EQ(w.CboTian0->currentIndex(), 5);
    EXPECT_EQ(w.CboDi3->currentIndex(), 6);
    EXPECT_TRUE(w.RdoMan->isChecked());
    w.EdtYear->setText("-1");
    w.UpYear->setPosition(0);
    // The test expects an up-click with the spinner at 0 to leave the typed -1 untouched.
    w.UpYearClick();
    EXPECT_EQ(w.EdtYear->text().toStdString(), "-1");
}
