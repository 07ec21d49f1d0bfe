// Birth data into the panel without the pickers: the clipboard line copied and pasted, quick entry by digits,
// free text and four pillars, and the reverse four-pillar search.
#include <QToolButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

#include <QAbstractButton>
#include <QLabel>
#include <cstdlib>

#include "app/UiFontScaler.h"
#include "entry/PillarSearchWindow.h"
#include "entry/QuickEntryWindow.h"
#include "tests/app/MainWindowFixture.h"

namespace {

void setClipboard(const QString& s) { QGuiApplication::clipboard()->setText(s); }
std::string clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

// Sets the panel to a birth and casts it.
void cast(TFrmMain& w, const char* year, int month, int day, int hour, int minute, bool male, const char* name,
          bool lunar = false, bool leap = false) {
    w.EdtYear->setText(year);
    w.CboM->setCurrentIndex(month - 1);
    w.CboD->setCurrentIndex(day - 1);
    w.CboH->setCurrentIndex(hour);
    w.CboMinute->setCurrentIndex(minute);
    (male ? w.RdoMan : w.RdoWoman)->setChecked(true);
    (lunar ? w.RdoNong : w.RdoGong)->setChecked(true);
    w.ChkRun->setChecked(leap);
    w.EdtName->setText(QString::fromUtf8(name));
    w.BtnpaiClick();
}

// Types a free text into the quick entry, reads it with 模糊输入 and answers the confirmation with 是.
void enterFreeText(TFrmMain& w, FakeUiDialogs& dialogs, const char* text) {
    dialogs.messageAnswers.push_back(MsgResult::Yes);
    modal::setHook("FrmFastDate", [text](QDialog* d) {
        auto* q = static_cast<TFrmFastDate*>(d);
        q->MeoIn->setPlainText(QString::fromUtf8(text));
        q->BitBtn3Click();
        return q->result();
    });
    w.BtoFast->click();
}

}  // namespace

TEST_F(MainWindowTest, CopyWritesTheTaggedLineOfTheChartLastCast) {
    TFrmMain& w = start();
    setClipboard("before");
    w.N25->trigger();
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].text, "请先排一个正确的八字盘后才能复制八字参数！");
    EXPECT_EQ(clipboard(), "before");

    w.CboProv->setCurrentIndex(1);
    w.CboProvClick();
    cast(w, "1985", 3, 12, 8, 30, true, "某人");
    ASSERT_TRUE(w.bChartValid);
    w.EdtYear->setText("2000");  // changed after the cast: not taken
    fake->calls.clear();
    w.N25->trigger();
    EXPECT_EQ(clipboard(), "orvane_mingli_data#1985 3 12 8 30 1#1#某人#1 0");
    EXPECT_EQ(fake->texts().back(), "复制完成，可以从Orvane软件里面粘贴，从而快速输入参数排盘！");

    cast(w, "-1", 6, 1, 12, 0, false, "a#b");  // 1 BC; a "#" in the name is no field end
    ASSERT_TRUE(w.bChartValid);
    w.N25->trigger();
    EXPECT_EQ(clipboard(), "orvane_mingli_data#-1 6 1 12 0 1#0#a＃b#1 0");

    cast(w, "2023", 2, 1, 8, 0, true, "闰", true, true);  // 闰二月 2023
    ASSERT_TRUE(w.bChartValid);
    w.N25->trigger();
    EXPECT_EQ(clipboard().substr(0, 40), "orvane_mingli_data#2023 2 1 8 0 3#1#闰#");
    cast(w, "2023", 2, 1, 8, 0, true, "农", true, false);
    w.N25->trigger();
    EXPECT_EQ(clipboard().substr(0, 33), "orvane_mingli_data#2023 2 1 8 0 2");
}

TEST_F(MainWindowTest, PasteFillsThePanelOrDoesNothing) {
    TFrmMain& w = start();
    setClipboard("orvane_mingli_data#-1 3 12 8 30 3#0#某人#1 1\r\n");
    w.N26->trigger();
    EXPECT_EQ(fake->texts().back(), "成功粘贴命理参数！");
    EXPECT_EQ(w.EdtYear->text().toStdString(), "-1");
    EXPECT_EQ(w.UpYear->position(), 0);
    EXPECT_EQ(w.CboM->currentIndex(), 2);
    EXPECT_EQ(w.CboD->currentIndex(), 11);
    EXPECT_EQ(w.CboH->currentIndex(), 8);
    EXPECT_EQ(w.CboMinute->currentIndex(), 30);
    EXPECT_TRUE(w.RdoNong->isChecked());
    EXPECT_TRUE(w.ChkRun->isChecked());
    EXPECT_TRUE(w.RdoWoman->isChecked());
    EXPECT_EQ(w.EdtName->text().toStdString(), "某人");
    EXPECT_EQ(w.CboProv->currentIndex(), 1);
    EXPECT_EQ(w.CboCity->currentIndex(), 1);
    EXPECT_FALSE(w.bChartValid);  // nothing is cast

    setClipboard("orvane_mingli_data#1985   3 12  8 30#1#乙#40 7\n");  // several blanks, no kind, LF
    w.N26->trigger();
    EXPECT_EQ(w.EdtYear->text().toStdString(), "1985");
    EXPECT_TRUE(w.RdoGong->isChecked());
    EXPECT_FALSE(w.ChkRun->isChecked());
    EXPECT_TRUE(w.RdoMan->isChecked());
    EXPECT_EQ(w.CboProv->currentIndex(), 0);  // province 40 is none: 福建省
    EXPECT_EQ(w.CboCity->currentIndex(), 0);

    const char* refused[] = {
        "ORVANE_MINGLI_DATA#1990 1 1 1 1 1#1#丙#1 0",  // the tag is case-sensitive
        "other#1990 1 1 1 1 1#1#丙#1 0",
        "orvane_mingli_data#1990 1 1 1 1 1#1##1 0",   // empty name
        "orvane_mingli_data#1990 13 1 1 1 1#1#丙#1 0",
        "orvane_mingli_data#0 1 1 1 1 1#1#丙#1 0",
        "orvane_mingli_data#1990 1 1 1 1 4#1#丙#1 0",
        "orvane_mingli_data#1990 1 1 1 1 1#1#丙#1",   // no city
        "orvane_mingli_data#1990 1 1 1 1 1#1#丙",
        "orvane_mingli_data#1990 1 1 1#1#丙#1 0",     // no minute
        "",
    };
    for (const char* t : refused) {
        SCOPED_TRACE(t);
        fake->calls.clear();
        setClipboard(QString::fromUtf8(t));
        w.N26->trigger();
        EXPECT_TRUE(fake->calls.empty());
        EXPECT_EQ(w.EdtYear->text().toStdString(), "1985");
    }

    // Province 34 (未知地) opens the custom-place window.
    int customPlace = 0;
    modal::setHook("FrmCustomAddress", [&](QDialog*) {
        ++customPlace;
        return int(QDialog::Rejected);
    });
    setClipboard("orvane_mingli_data#1990 1 1 1 1 1#1#丙#34 0");
    w.N26->trigger();
    EXPECT_EQ(customPlace, 1);
    EXPECT_EQ(w.CboProv->currentIndex(), 34);
}

TEST_F(MainWindowTest, CopyThenPasteGivesTheSameBirth) {
    TFrmMain& w = start();
    w.CboProv->setCurrentIndex(1);
    w.CboProvClick();
    w.CboCity->setCurrentIndex(2);
    w.CboCityClick();
    cast(w, "1966", 11, 30, 23, 59, false, "王小二");
    ASSERT_TRUE(w.bChartValid);
    w.N25->trigger();
    w.EdtYear->setText("2000");
    w.CboProv->setCurrentIndex(0);
    w.CboProvClick();
    w.N26->trigger();
    w.BtnpaiClick();
    ASSERT_TRUE(w.bChartValid);
    EXPECT_EQ(w.inputRecord.date[0], 1966);
    EXPECT_EQ(w.inputRecord.date[2], 30);
    EXPECT_EQ(w.inputRecord.date[4], 59);
    EXPECT_EQ(w.inputRecord.bMale, 0);
    EXPECT_EQ(w.inputRecord.name, "王小二");
    EXPECT_EQ(w.inputRecord.iCity, 2);
}

TEST_F(MainWindowTest, QuickEntryByDigitsFillsThePanelWithoutCasting) {
    TFrmMain& w = start();
    modal::setHook("FrmFastDate", [](QDialog* d) {
        auto* q = static_cast<TFrmFastDate*>(d);
        q->MeoIn->setPlainText("-0500060108303\n");
        q->Button1Click();
        return q->result();
    });
    w.BtoFast->click();
    EXPECT_EQ(w.EdtYear->text().toStdString(), "-500");
    EXPECT_EQ(w.UpYear->position(), -499);
    EXPECT_EQ(w.CboM->currentIndex(), 5);
    EXPECT_EQ(w.CboH->currentIndex(), 8);
    EXPECT_EQ(w.CboMinute->currentIndex(), 30);
    EXPECT_TRUE(w.RdoNong->isChecked());
    EXPECT_TRUE(w.ChkRun->isChecked());
    EXPECT_FALSE(w.bChartValid);
}

TEST_F(MainWindowTest, QuickEntryByFreeTextCastsANewCase) {
    TFrmMain& w = start();
    fake->messageAnswers.push_back(MsgResult::Yes);
    modal::setHook("FrmFastDate", [](QDialog* d) {
        auto* q = static_cast<TFrmFastDate*>(d);
        q->MeoIn->setPlainText("李四\n女\n农历1962年腊月廿三日申时");
        q->BitBtn3Click();
        return q->result();
    });
    w.BtoFast->click();
    ASSERT_TRUE(w.bChartValid);
    EXPECT_EQ(w.inputRecord.name, "李四");
    EXPECT_EQ(w.inputRecord.bMale, 0);
    EXPECT_EQ(w.inputRecord.bLunar, 1);
    EXPECT_EQ(w.inputRecord.date[0], 1962);
    EXPECT_EQ(w.inputRecord.date[1], 12);
    EXPECT_EQ(w.inputRecord.date[2], 23);
    EXPECT_EQ(w.inputRecord.date[3], 16);
}

// The sex a free text names goes into the panel; a text that names none leaves the panel's sex as it was.
TEST_F(MainWindowTest, QuickEntryByFreeTextKeepsTheSexUnlessTheTextNamesOne) {
    TFrmMain& w = start();
    struct Row {
        const char* text;
        bool womanBefore;
        bool woman;  // after the cast
        const char* name;
    };
    const Row rows[] = {
        {"张三 1990年6月15日 14点", true, true, "张三"},
        {"张三 1990年6月15日 14点", false, false, "张三"},
        {"1990年6月15日 14点", true, true, "某人"},
        {"王女士 1990年6月15日 14点", false, true, "王女士"},
        {"王先生 1990年6月15日 14点", true, false, "王先生"},
        {"1990年6月15日 14点 女", false, true, "某人"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        w.EdtName->setText("某人");
        (r.womanBefore ? w.RdoWoman : w.RdoMan)->setChecked(true);
        enterFreeText(w, *fake, r.text);
        ASSERT_TRUE(w.bChartValid);
        EXPECT_EQ(w.RdoWoman->isChecked(), r.woman);
        EXPECT_EQ(w.inputRecord.bMale, r.woman ? 0 : 1);
        EXPECT_EQ(w.inputRecord.name, r.name);
        EXPECT_EQ(w.inputRecord.date[3], 14);
    }
}

// A kin word after a title is the relative's sex (王女士之子 is a boy), and a form's labels read as labels: the
// confirmation says what was read, and 是 puts it into the panel over the sex it had.
TEST_F(MainWindowTest, QuickEntryByFreeTextReadsAKinWordAndAFormsLabels) {
    TFrmMain& w = start();
    struct Row {
        const char* text;
        bool womanBefore;
        const char* confirmation;
        const char* name;
        bool woman;
        int hour;
    };
    const Row rows[] = {
        {"王女士之子 1990年6月15日 14点", true, "姓名：王女士之子，男\r\n\r\n1990年 6月 15日 14时 (公历)\r\n\r\n",
         "王女士之子", false, 14},
        {"姓名：王芳 性别：女 出生日期：1990年6月15日", false, "姓名：王芳，女\r\n\r\n1990年 6月 15日 (公历)\r\n\r\n",
         "王芳", true, 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        w.CboH->setCurrentIndex(8);
        (r.womanBefore ? w.RdoWoman : w.RdoMan)->setChecked(true);
        fake->calls.clear();
        enterFreeText(w, *fake, r.text);
        ASSERT_FALSE(fake->calls.empty());
        EXPECT_EQ(fake->calls.back().text, std::string("提取得到：\r\n\r\n") + r.confirmation + "\r\n\r\n【点“是”按钮排盘】");
        ASSERT_TRUE(w.bChartValid);
        EXPECT_EQ(w.inputRecord.name, r.name);
        EXPECT_EQ(w.RdoWoman->isChecked(), r.woman);
        EXPECT_EQ(w.inputRecord.bMale, r.woman ? 0 : 1);
        EXPECT_EQ(w.inputRecord.date[0], 1990);
        EXPECT_EQ(w.inputRecord.date[1], 6);
        EXPECT_EQ(w.inputRecord.date[2], 15);
        EXPECT_EQ(w.inputRecord.date[3], r.hour);  // a text with no hour leaves the panel's
    }
}

TEST_F(MainWindowTest, FourPillarsGoThroughTheReverseSearch) {
    TFrmMain& w = start();
    std::vector<int> presets;
    modal::setHook("FrmFastDate", [](QDialog* d) {
        auto* q = static_cast<TFrmFastDate*>(d);
        q->MeoIn->setPlainText("己卯\n丙子\n戊午\n戊午");
        q->Button3Click();
        return q->result();
    });
    modal::setHook("FrmFanTui", [&](QDialog* d) {
        auto* s = static_cast<TFrmFanTui*>(d);
        presets = {s->CboTian0->currentIndex(), s->CboDi0->currentIndex(), s->CboDi1->currentIndex(),
                   s->CboTian2->currentIndex(), s->CboDi2->currentIndex(), s->CboDi3->currentIndex()};
        s->EdtYear->setText("1990");
        s->RdoWoman->setChecked(true);
        s->BtnInverClick();
        s->BtnPaiClick();
        return s->result();
    });
    w.BtoFast->click();
    EXPECT_EQ(presets, (std::vector<int>{5, 3, 0, 4, 6, 6}));
    ASSERT_TRUE(w.bChartValid);
    EXPECT_EQ(w.inputRecord.date[0], 2000);
    EXPECT_EQ(w.inputRecord.date[1], 1);
    EXPECT_EQ(w.inputRecord.date[2], 1);
    EXPECT_EQ(w.inputRecord.date[3], 12);
    EXPECT_EQ(w.inputRecord.bMale, 0);
    EXPECT_EQ(w.chartCode[0], 16);
    EXPECT_EQ(w.chartCode[2], 55);
}

TEST_F(MainWindowTest, ReverseSearchStartsFromTheChartLastCast) {
    TFrmMain& w = start();
    std::vector<int> presets;
    modal::setHook("FrmFanTui", [&](QDialog* d) {
        auto* s = static_cast<TFrmFanTui*>(d);
        presets = {s->CboTian0->currentIndex(), s->CboDi0->currentIndex(), s->CboDi1->currentIndex(),
                   s->CboTian2->currentIndex(), s->CboDi2->currentIndex(), s->CboDi3->currentIndex(),
                   s->RdoMan->isChecked() ? 1 : 0};
        return int(QDialog::Rejected);
    });
    w.N16->trigger();
    EXPECT_EQ(presets, (std::vector<int>{9, 11, 11, 9, 11, 11, 1}));  // 癸亥 before any cast

    cast(w, "2000", 1, 1, 12, 0, false, "");
    ASSERT_TRUE(w.bChartValid);
    w.N16->trigger();
    EXPECT_EQ(presets, (std::vector<int>{5, 3, 0, 4, 6, 6, 0}));  // 己卯 丙子 戊午 戊午, the panel's sex
}

// Both dialogs at the UI-font steps: every caption fits its control and the found line its list.
// PNGs for a look: TERAV_SCREENSHOT_DIR=/tmp/shots app_test --gtest_filter=*DialogsAtEveryUiFontStep*
TEST_F(MainWindowTest, QuickEntryAndSearchDialogsAtEveryUiFontStep) {
    const char* out = std::getenv("TERAV_SCREENSHOT_DIR");
    auto fits = [](QWidget* form) {
        for (QWidget* c : form->findChildren<QWidget*>()) {
            QString t;
            if (auto* b = qobject_cast<QAbstractButton*>(c)) t = b->text();
            if (auto* l = qobject_cast<QLabel*>(c)) t = l->text();
            if (t.isEmpty()) continue;
            EXPECT_LE(c->fontMetrics().horizontalAdvance(t) + 4, c->width()) << t.toStdString();
        }
    };
    for (int step : {-2, 0, 3}) {
        SCOPED_TRACE(step);
        IniFile(dir->dat("set.ini")).WriteInteger("set", "iFontSizeVar", step);
        MUiFont ui;
        {
            TFrmFastDate q(nullptr, &ui);
            q.MeoIn->setPlainText("王秀英，女，汉族，农历1962年腊月廿三日申时出生于湖南省长沙市");
            q.show();
            fits(&q);
            if (out && *out) q.grab().save(QString("%1/quick_entry_step%2.png").arg(out).arg(step));
        }
        {
            TFrmFanTui s(nullptr, &ui);
            const uint8_t pillars[4] = {16, 13, 55, 55};
            s.SetPillarsFromIndexes(pillars, true);
            s.show();
            s.EdtYear->setText("-4713");
            s.BtnInverClick();
            s.BtnInverClick();
            fits(&s);
            EXPECT_LE(s.LstDate->sizeHintForColumn(0), s.LstDate->viewport()->width());
            if (out && *out) s.grab().save(QString("%1/reverse_search_step%2.png").arg(out).arg(step));
        }
    }
}

// Free text that names an hour without minutes casts that hour's minute 0, not the minute the panel
// held from the entry before; a named minute is taken, and a text without an hour leaves both.
TEST_F(MainWindowTest, QuickEntryHourWithoutMinuteIsOnTheHour) {
    TFrmMain& w = start();
    struct { const char* text; int hour, minute; } rows[] = {
        {"张三 男 1985年3月12日 早上8点 上海", 8, 0},
        {"张三 男 1985年3月12日 8点15分", 8, 15},
        {"张三 男 1985年3月12日", 5, 30},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        w.CboH->setCurrentIndex(5);
        w.CboMinute->setCurrentIndex(30);
        fake->messageAnswers.push_back(MsgResult::Yes);
        modal::setHook("FrmFastDate", [&r](QDialog* d) {
            auto* q = static_cast<TFrmFastDate*>(d);
            q->MeoIn->setPlainText(QString::fromUtf8(r.text));
            q->BitBtn3Click();
            return q->result();
        });
        w.BtoFast->click();
        ASSERT_TRUE(w.bChartValid);
        EXPECT_EQ(w.inputRecord.date[3], r.hour);
        EXPECT_EQ(w.inputRecord.date[4], r.minute);
    }
}

// A leap month written in free text casts that leap month, named in the summary; one the year lacks is
// refused as the panel refuses it. A night hour whose day the text does not tell (February's 28th without
// the year) leaves the panel's clock time as it was.
TEST_F(MainWindowTest, QuickEntryLeapMonthAndNightHourWithoutItsDay) {
    TFrmMain& w = start();
    auto enter = [&](const char* text) {
        fake->calls.clear();
        enterFreeText(w, *fake, text);
    };
    enter("王小明 男 农历1990年闰五月廿九日辰时");
    ASSERT_TRUE(w.bChartValid);
    EXPECT_NE(fake->texts().front().find("1990年 闰5月 29日 8时 (农历)"), std::string::npos);
    EXPECT_TRUE(w.ChkRun->isChecked());
    EXPECT_EQ(w.inputRecord.bLeap, 1);
    EXPECT_EQ(TeravEx->enteredDate, (TYiDate{1990, 7, 21, 8, 0}));  // 闰五月 began 1990-06-23

    enter("王小明 男 农历1991年闰五月初一日辰时");
    EXPECT_FALSE(w.bChartValid);
    EXPECT_EQ(fake->texts().back(), "不存在这个农历日期，无法转换到公历！");

    w.CboH->setCurrentIndex(5);
    w.CboMinute->setCurrentIndex(30);
    enter("王小明 男 2月28日晚上12点");
    ASSERT_TRUE(w.bChartValid);
    EXPECT_EQ(w.inputRecord.date[0], 1991);
    EXPECT_EQ(w.inputRecord.date[1], 2);
    EXPECT_EQ(w.inputRecord.date[2], 28);
    EXPECT_EQ(w.inputRecord.date[3], 5);
    EXPECT_EQ(w.inputRecord.date[4], 30);
}
