// The input panel: lists, year spin, places; and the checks of the cast command.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QScreen>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>

#include "app/Skin.h"
#include "platform/QtText.h"
#include "tests/app/MainWindowFixture.h"

TEST_F(MainWindowTest, ListsAreFilledOnce) {
    TFrmMain& w = start();
    // 12 months, 31 days, 24 hours and 60 minutes. The province list has 35 entries, from 福建省 at
    // index 0 to 未知地 at index 34.
    EXPECT_EQ(w.CboM->count(), 12);
    EXPECT_EQ(w.CboD->count(), 31);
    EXPECT_EQ(w.CboH->count(), 24);
    EXPECT_EQ(w.CboMinute->count(), 60);
    EXPECT_EQ(w.CboProv->count(), 35);
    EXPECT_EQ(w.CboM->itemText(11), "12月");
    EXPECT_EQ(w.CboD->itemText(30), "31日");
    EXPECT_EQ(w.CboMinute->itemText(59), "59分");
    EXPECT_EQ(w.CboProv->itemText(0), "福建省");
    EXPECT_EQ(w.CboProv->itemText(34), "未知地");
}

// The panel's lists are narrow (the minute list about 44 pixels): opened, each shows its items whole
// (0分 … 59分 without "…"), growing to the left at the screen's right edge, without a skin and in the
// dark one.
TEST_F(MainWindowTest, OpenListsShowTheirItemsWhole) {
    TFrmMain& w = start();
    // The panel's right edge is placed on the screen's right edge, so an opened list must grow
    // leftward to stay visible.
    w.move(w.screen()->availableGeometry().right() - w.width(), 0);  // the panel at the screen's right edge
    TSkinData skin;
    // The dark skin is loaded from the skins folder of the built program.
    ASSERT_TRUE(skin.LoadFromFile(qs(builtProgramDir() + "skins/夜墨.skn")));
    for (bool skinned : {false, true}) {
        skin.SetActive(skinned);
        for (QComboBox* c : {w.CboM, w.CboD, w.CboH, w.CboMinute, w.CboProv, w.CboCity}) {
            SCOPED_TRACE(ss(c->objectName()) + (skinned ? " skinned" : ""));
            c->showPopup();
            // Lets the popup be shown and laid out before it is measured.
            QApplication::processEvents();
            QAbstractItemView* list = c->view();
            // A viewport at least as wide as the widest item means no item is cut short.
            EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
            const QRect popup = list->window()->geometry(), screen = c->screen()->availableGeometry();
            EXPECT_GE(popup.left(), screen.left());
            EXPECT_LE(popup.right(), screen.right());
            c->hidePopup();
        }
    }
    // The closed minute box really is narrower than its items, so the checks above are not passing
    // trivially.
    EXPECT_LT(w.CboMinute->width(), w.CboMinute->view()->sizeHintForColumn(0)) << "the list is wider than its box";
    skin.SetActive(false);
}

// Position counts years astronomically and the text skips year 0. Position 0 shows -1, and -4712
// shows -4713. Hence 1 down gives -1, 0 up gives 1, and the range stops at -4713 and 9999.
TEST_F(MainWindowTest, YearSpinShowsYearsWithoutZero) {
    TFrmMain& w = start();
    struct Case {
        int from;
        TUpDown::Direction dir;
        const char* shown;
    } cases[] = {{1, TUpDown::Down, "-1"}, {0, TUpDown::Up, "1"}, {-4711, TUpDown::Down, "-4713"},
                 {-4712, TUpDown::Down, "-4713"}, {9999, TUpDown::Up, "9999"}};
    for (const Case& c : cases) {
        w.UpYear->setPosition(c.from);
        w.UpYear->click(c.dir);
        EXPECT_EQ(w.EdtYear->text().toStdString(), c.shown) << c.from;
    }
}

TEST_F(MainWindowTest, ChoosingAProvinceSetsTheFirstCityAsThePlace) {
    TFrmMain& w = start();
    // A stale index is set so the test can show that choosing a province clears it.
    w.inputRecord.index[2] = 5;
    w.CboProv->setCurrentIndex(1);
    // The province at index 1 is 北京市 in the fixture's address file. Its first city becomes the
    // place, with that city's coordinates, and every index is reset to -1.
    w.CboProvClick();
    ASSERT_EQ(w.CboCity->count(), 3);
    EXPECT_EQ(w.CboCity->currentText(), "北京");
    EXPECT_EQ(w.inputRecord.addrName, "北京市-北京");
    EXPECT_FLOAT_EQ(w.inputRecord.fLong, 116.4f);
    EXPECT_FLOAT_EQ(w.inputRecord.fLat, 39.9f);
    for (int i : w.inputRecord.index) EXPECT_EQ(i, -1);

    w.CboCity->setCurrentIndex(1);
    w.CboCityClick();
    EXPECT_EQ(w.inputRecord.addrName, "北京市-海淀区");
    EXPECT_FLOAT_EQ(w.inputRecord.fLat, 39.95f);

    // A province without a section leaves the place as it was.
    w.CboProv->setCurrentIndex(2);
    w.CboProvClick();
    EXPECT_EQ(w.CboCity->count(), 0);
    EXPECT_EQ(w.inputRecord.addrName, "北京市-海淀区");
}

TEST_F(MainWindowTest, DamagedAddressValueDoesNotStopTheList) {
    IniFile a(dir->dat("address.ini"));
    // The value "117" has neither ':' nor '*', so it cannot be parsed. It is written before 天津 and
    // so comes first in the list.
    a.WriteString("天津市", "坏值", "117");
    a.WriteString("天津市", "天津", "117:12*39:8");
    TFrmMain& w = start();
    w.CboProv->setCurrentIndex(2);
    // The first city is the damaged one, so the place falls back to the default longitude 120. One
    // format message is shown and the list still holds both cities.
    w.CboProvClick();
    ASSERT_EQ(w.CboCity->count(), 2);
    EXPECT_FLOAT_EQ(w.inputRecord.fLong, 120.0f);
    ASSERT_EQ(fake->texts().size(), 1u);  // said once, and the list goes on
    EXPECT_NE(fake->texts()[0].find("地名数据格式错误"), std::string::npos);
    w.CboCity->setCurrentIndex(1);
    w.CboCityClick();
    // 117:12 reads as 117 + 12 / 60 = 117.2.
    EXPECT_FLOAT_EQ(w.inputRecord.fLong, 117.2f);
}

TEST_F(MainWindowTest, TypedCityFindsTheFirstCloseMatch) {
    TFrmMain& w = start();
    w.CboProv->setCurrentIndex(1);
    w.CboProvClick();
    struct Case {
        std::optional<std::string> typed;
        const char* city;
    } cases[] = {{"海淀", "海淀区"},      // one character longer is found, 海淀区北部 is not
                 {"淀区北部", "海淀区北部"},  // one character more
                 {"上海", "海淀区北部"},    // not found: nothing changes
                 {std::nullopt, "海淀区北部"}, {"", "海淀区北部"}};
    // Each press takes the next queued answer. A miss, no answer or an empty answer leaves the
    // selected city as it was.
    for (const Case& c : cases) {
        fake->inputAnswers.push_back(c.typed);
        w.SpeedButton1Click();
        EXPECT_EQ(w.CboCity->currentText().toStdString(), c.city);
    }
    EXPECT_EQ(w.inputRecord.addrName, "北京市-海淀区北部");
    // The first recorded call is the input box itself, with its caption and prompt. No message
    // follows any of the answers.
    EXPECT_EQ(fake->calls.front().caption, "输入");
    EXPECT_EQ(fake->calls.front().text, "输入县、市、区名：");
    EXPECT_EQ(fake->texts().size(), 0u);
}

TEST_F(MainWindowTest, SelectPlaceByNamesPrefersTheCounty) {
    TFrmMain& w = start();
    // The county 海淀区 is in 北京市's list and is chosen over the city name.
    w.SelectPlaceByNames("北京市", "北京市", "海淀区");
    EXPECT_EQ(w.CboProv->currentText(), "北京市");
    EXPECT_EQ(w.CboCity->currentText(), "海淀区");
    // 福建省 has no 思明区, so the city 厦门市 is matched to the item 厦门.
    w.SelectPlaceByNames("福建省", "厦门市", "思明区");
    EXPECT_EQ(w.CboCity->currentText(), "厦门");
    // 福建 equals no province, so the previous choice 福建省 stays.
    w.SelectPlaceByNames("福建", "厦门市", "");  // provinces match exactly
    EXPECT_EQ(w.CboProv->currentText(), "福建省");
}

TEST_F(MainWindowTest, SetInputFromRecordFillsThePanel) {
    TFrmMain& w = start();
    TMlInfo r;
    // Year 0 is stored astronomically, so the panel shows -1 while the spin position stays 0.
    r.date[0] = 0;
    r.date[1] = 2;
    r.date[2] = 29;
    r.date[3] = 23;
    r.date[4] = 59;
    r.bLunar = 1;
    r.bLeap = 1;
    r.bMale = 0;
    r.name = "张三";
    r.iProv = 0;
    // iCity 9 is past the end of the city list, so the first city of province 0 is chosen and the
    // place becomes 福建省-福州.
    r.iCity = 9;  // beyond the list
    r.iPanShi = 2;
    r.iPanStyle = 1;
    w.SetInputFromRecord(&r);
    EXPECT_EQ(w.EdtYear->text(), "-1");
    EXPECT_EQ(w.UpYear->position(), 0);
    EXPECT_EQ(w.CboM->currentIndex(), 1);
    EXPECT_EQ(w.CboD->currentIndex(), 28);
    EXPECT_EQ(w.CboH->currentText(), "23时子");
    EXPECT_EQ(w.CboMinute->currentIndex(), 59);
    EXPECT_TRUE(w.RdoNong->isChecked());
    EXPECT_TRUE(w.ChkRun->isChecked());
    EXPECT_TRUE(w.RdoWoman->isChecked());
    EXPECT_EQ(w.EdtName->text(), "张三");
    EXPECT_EQ(w.CboPanShi->currentIndex(), 2);
    EXPECT_EQ(w.CboPanStyle->currentIndex(), 1);
    EXPECT_EQ(w.CboCity->currentIndex(), 0);
    EXPECT_EQ(w.inputRecord.addrName, "福建省-福州");
    // The filling flag is cleared once the panel is filled.
    EXPECT_FALSE(w.bFillingPanel);
}

TEST_F(MainWindowTest, RefusedYearsShowOneMessageAndKeepTheRecord) {
    TFrmMain& w = start();
    // Each case is out of range, year 0, empty or not wholly a number. "19x0" is refused rather
    // than read as 19.
    for (const char* year : {"-4714", "10000", "0", "", "abc", "19x0"}) {
        fake->calls.clear();
        w.inputRecord.date[0] = 1234;
        w.EdtYear->setText(year);
        w.BtnpaiClick();
        // Exactly one warning per attempt; the record's year stays 1234 and no chart becomes
        // valid.
        ASSERT_EQ(fake->calls.size(), 1u) << year;
        EXPECT_EQ(fake->calls[0].caption, "年份错误");
        EXPECT_EQ(fake->calls[0].icon, MsgIcon::Warning);
        EXPECT_EQ(fake->calls[0].text,
                  "年份必须在-4713到9999年之间，并且没有公元0年\r\n注意：公元前用负数，比如公元前120年，就输入-120");
        EXPECT_EQ(w.inputRecord.date[0], 1234) << year;
        EXPECT_FALSE(w.bChartValid);
    }
}

TEST_F(MainWindowTest, AcceptedYearsAreStoredAstronomically) {
    TFrmMain& w = start();
    struct Case {
        const char* typed;
        int stored;
    } cases[] = {{"-4713", -4712}, {"9999", 9999}, {"-1", 0}, {"-120", -119}, {"1990", 1990}, {" 1990 ", 1990}};
    for (const Case& c : cases) {
        w.EdtYear->setText(c.typed);
        w.BtnpaiClick();
        EXPECT_EQ(w.inputRecord.date[0], c.stored) << c.typed;
        EXPECT_EQ(w.UpYear->position(), c.stored) << c.typed;
    }
}

TEST_F(MainWindowTest, CastReadsThePanelIntoTheRecord) {
    TFrmMain& w = start();
    w.EdtYear->setText("1990");
    w.CboM->setCurrentIndex(4);
    w.CboD->setCurrentIndex(0);
    w.CboH->setCurrentIndex(8);
    w.CboMinute->setCurrentIndex(5);
    w.RdoGong->setChecked(true);
    w.ChkRun->setChecked(true);  // stored even with the solar calendar
    w.RdoWoman->setChecked(true);
    w.EdtName->setText("  张三 ");
    w.CboPanShi->setCurrentIndex(1);
    // Month index 4 becomes 5, day index 0 becomes 1, hour and minute keep their index. Leap is
    // stored even with the solar calendar. Province 34 is the last item, 未知地.
    w.BtnpaiClick();
    EXPECT_TRUE(fake->texts().empty());  // outer blanks alone are no reason for a notice
    const TRecordData& r = w.inputRecord;
    EXPECT_EQ(r.name, "张三");
    EXPECT_EQ(r.date[1], 5);
    EXPECT_EQ(r.date[2], 1);
    EXPECT_EQ(r.date[3], 8);
    EXPECT_EQ(r.date[4], 5);
    EXPECT_EQ(r.bLunar, 0);
    EXPECT_EQ(r.bLeap, 1);
    EXPECT_EQ(r.bMale, 0);
    EXPECT_EQ(r.iPanShi, 1);
    EXPECT_EQ(r.iProv, 34);
}

TEST_F(MainWindowTest, CleanedNameIsNoticedAndPutBack) {
    TFrmMain& w = start();
    // A blank inside the name, an empty name and a 12-character name each change the name, so each
    // shows exactly one notice.
    for (const char* name : {"张 三", "", "一二三四五六七八九十百千"}) {
        fake->calls.clear();
        w.EdtName->setText(name);
        w.EdtYear->setText("1990");
        w.BtnpaiClick();
        ASSERT_EQ(fake->texts().size(), 1u) << name;
        EXPECT_EQ(fake->texts()[0], "姓名中包含：\"、*、<、>、?、\\、/、|、'、：等字符。已经处理为合适的文本！");
    }
    // The cleaned name is written back into the edit box, here cut to 10 characters.
    EXPECT_EQ(w.EdtName->text(), "一二三四五六七八九十");
}

TEST_F(MainWindowTest, NatalButtonWithoutAChartAsksForOne) {
    TFrmMain& w = start();
    // Year 0 is refused, so no chart exists when the natal button is pressed.
    w.EdtYear->setText("0");
    w.BtnpaiClick();
    fake->calls.clear();
    w.Button1Click();
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].text, "请先排一个本命盘");
    EXPECT_EQ(fake->calls[0].caption, "提示");
    EXPECT_EQ(fake->calls[0].icon, MsgIcon::Information);
}

TEST_F(MainWindowTest, HourStepWithoutAChartDoesNothing) {
    TFrmMain& w = start();
    int hour = w.CboH->currentIndex();
    // With no chart, stepping the hour changes neither the hour list nor the arrows' position, and
    // shows nothing.
    w.UpDownHour->click(TUpDown::Down);
    EXPECT_EQ(w.UpDownHour->position(), 0);  // the step never moves the arrows' position
    EXPECT_EQ(w.CboH->currentIndex(), hour);
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(MainWindowTest, QuickInputFillsOnlyWhatItGivesAndCasts) {
    TFrmMain& w = start();
    w.CboProv->setCurrentIndex(1);
    w.CboProvClick();
    w.RedtPingYu->setPlainText("旧评语");
    w.inputRecord.index[0] = 4;
    const int day = w.CboD->currentIndex(), hour = w.CboH->currentIndex();
    TMlInfo q;
    // -30000 marks every part the quick input does not give. Here only year, month, calendar, leap
    // and sex are given.
    for (int16_t& d : q.date) d = -30000;
    q.date[0] = -120;
    q.date[1] = 3;
    q.iProv = q.iCity = -30000;
    q.bLunar = 1;
    q.bLeap = 0;
    q.bMale = 0;
    // Day, hour and the chosen province keep their panel values. The name becomes 某人, the remark
    // pane is reset to its prompt, and the stored index is cleared.
    w.ApplyQuickInput(&q, true);
    EXPECT_EQ(w.EdtYear->text(), "-120");
    EXPECT_EQ(w.CboM->currentIndex(), 2);
    EXPECT_EQ(w.CboD->currentIndex(), day);
    EXPECT_EQ(w.CboH->currentIndex(), hour);
    EXPECT_TRUE(w.RdoNong->isChecked());
    EXPECT_TRUE(w.RdoWoman->isChecked());
    EXPECT_EQ(w.EdtName->text(), "某人");
    EXPECT_EQ(w.CboProv->currentText(), "北京市");
    EXPECT_EQ(w.RedtPingYu->toPlainText(), "输入自己的评语：");
    EXPECT_EQ(w.inputRecord.index[0], -1);
    // The cast read the panel.
    EXPECT_EQ(w.inputRecord.date[0], -119);
    EXPECT_EQ(w.inputRecord.bLunar, 1);
    EXPECT_EQ(w.UpYear->position(), -119);
}
