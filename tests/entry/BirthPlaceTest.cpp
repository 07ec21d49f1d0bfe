/*
 * Tests the birthplace picker dialog against a fixture address file written into a temporary app
 * directory. A selection is four indexes (province, city, county, town), with -1 meaning nothing
 * is chosen at that level. RestoreSelection and SaveSelection round-trip that index, and the hint
 * edit shows the chosen place's full name. BitBtn1Click accepts the dialog only for a complete
 * selection, copying the coordinates and the level names into public fields. Message boxes go to a
 * fake dialog service, installed in SetUp, so tests can assert that none or exactly one appeared.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QApplication>
#include <QKeyEvent>

#include "entry/BirthplaceWindow.h"
#include "platform/ModalRunner.h"
#include "platform/QtText.h"
#include "tests/entry/PlaceFixtures.h"
#include "tests/support/FakeUiDialogs.h"

namespace {

using Index = std::array<int, 4>;

// Each test starts from a fresh temporary directory holding the address fixture in GBK, and a
// fresh recording fake for message boxes.
class BirthPlace : public ::testing::Test {
protected:
    void SetUp() override {
        writeGbk(dir, "dat/AddrFull.ini", AddrFullFixture());
        setDialogs(fake);
    }
    // Installs an unrelated fake so the fixture's recorder, which tests inspect, does not stay
    // installed after the test.
    void TearDown() override { setDialogs(std::make_shared<FakeUiDialogs>()); }

    // Converts each row's text with ss so a list can be compared against a vector of literals.
    static std::vector<std::string> items(const QListWidget* l) {
        std::vector<std::string> out;
        for (int i = 0; i < l->count(); ++i) out.push_back(ss(l->item(i)->text()));
        return out;
    }
    static Index saved(const TFrmBirthPlace& w) {
        Index i;
        w.SaveSelection(i.data());
        return i;
    }
    static void restore(TFrmBirthPlace& w, Index i) { w.RestoreSelection(i.data()); }
    // sendEvent delivers both events synchronously, so the dialog's key handlers have run by the
    // time this returns.
    static void press(QWidget* w, Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(w, &up);
    }

    TempAppDir dir;
    std::shared_ptr<FakeUiDialogs> fake = std::make_shared<FakeUiDialogs>();
};

}  // namespace

TEST_F(BirthPlace, StartsEmptyWithTheHint) {
    TFrmBirthPlace w;
    EXPECT_EQ(w.windowTitle(), "出生详细地址");
    EXPECT_EQ(w.LstProv->count(), 0);
    EXPECT_EQ(w.EdtHint->text(), "选择详细地址，可以得到比较精确的经纬度，用于精确计算真太阳时。");
    EXPECT_TRUE(w.placeName.empty() && w.provName.empty() && w.cityName.empty() && w.countyName.empty());
}

TEST_F(BirthPlace, RestoringALeafCountyDisablesTheTowns) {
    TFrmBirthPlace w;
    // Province 0, city 0, county 1, no town: the fixture's 闽侯县 has no towns, so the town list
    // stays empty and disabled.
    restore(w, {0, 0, 1, -1});
    EXPECT_EQ(w.LstProv->count(), 34);
    EXPECT_EQ(items(w.LstCounty), (std::vector<std::string>{"鼓楼区", "闽侯县"}));
    EXPECT_TRUE(w.bLeafCounty);
    EXPECT_EQ(w.LstTown->count(), 0);
    EXPECT_FALSE(w.LstTown->isEnabled());
    EXPECT_EQ(w.EdtHint->text(), "福建省福州市闽侯县");
    EXPECT_EQ(saved(w), (Index{0, 0, 1, -1}));

    w.BitBtn1Click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The fixture's longitude is given as 119 degrees 8 minutes.
    EXPECT_NEAR(w.placeLong, 119 + 8 / 60.0, 1e-5);
    EXPECT_NEAR(w.placeLat, 26.15, 1e-5);
    EXPECT_EQ(w.placeName, "福建省福州市闽侯县");
    EXPECT_EQ(w.provName, "福建省");
    EXPECT_EQ(w.cityName, "福州市");
    EXPECT_EQ(w.countyName, "闽侯县");
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(BirthPlace, RestoringATownAndTheFullNameRule) {
    struct Case { Index index; const char* hint; };
    // A town index of -1 must leave the town list disabled, and any other index must enable it.
    const Case cases[] = {
        {{0, 0, 0, 1}, "福建省福州市鼓楼区鼓西街道"},
        {{1, 0, 0, 0}, "北京市东城区东华门街道"},  // the city level of 北京市 is left out
        {{9, 0, 0, -1}, "上海市黄浦区"},
    };
    for (const Case& c : cases) {
        TFrmBirthPlace w;
        restore(w, c.index);
        EXPECT_EQ(ss(w.EdtHint->text()), c.hint);
        EXPECT_EQ(saved(w), c.index);
        EXPECT_EQ(w.LstTown->isEnabled(), c.index[3] >= 0);
    }
}

TEST_F(BirthPlace, OutOfRangePositionsSelectNothingThere) {
    TFrmBirthPlace w;
    // An out-of-range city clears the city and every level below it, but keeps the province.
    restore(w, {0, 7, 0, 0});
    EXPECT_EQ(saved(w), (Index{0, -1, -1, -1}));
    // An out-of-range town clears only the town level.
    restore(w, {0, 0, 0, 9});
    EXPECT_EQ(saved(w), (Index{0, 0, 0, -1}));
    w.BitBtn1Click();  // a county with towns but no town: incomplete
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"请选择出生地！"});
}

// The picker opens on the panel's place, no deeper than the panel names it, and the heading says
// what is selected; 未知地 selects nothing and keeps the hint.
TEST_F(BirthPlace, LocateSelectsThePanelsPlaceAndNothingMore) {
    struct Case { const char *prov, *city; Index index; const char* hint; };
    // A partial city name such as 闽侯 can resolve to a county, and an unknown city keeps only the
    // province.
    const Case cases[] = {
        {"福建省", "厦门市", {0, 1, -1, -1}, "福建省厦门市"},
        {"福建省", "闽侯", {0, 0, 1, -1}, "福建省福州市闽侯县"},
        {"福建省", "无此地", {0, -1, -1, -1}, "福建省"},
        {"未知地", "未知地", {-1, -1, -1, -1}, "选择详细地址，可以得到比较精确的经纬度，用于精确计算真太阳时。"},
    };
    for (const Case& c : cases) {
        TFrmBirthPlace w;
        w.LocatePlace(c.prov, c.city);
        EXPECT_EQ(saved(w), c.index) << c.prov << c.city;
        EXPECT_EQ(ss(w.EdtHint->text()), c.hint) << c.prov << c.city;
        EXPECT_EQ(w.LstProv->count(), 34);
    }
}

TEST_F(BirthPlace, ChoosingInTheListsFollowsTheLevels) {
    TFrmBirthPlace w;
    restore(w, {0, 0, 1, -1});
    w.LstCity->setCurrentRow(1);  // as a click: the counties of 厦门市
    EXPECT_EQ(items(w.LstCounty), (std::vector<std::string>{"思明区", "福州区", "坏县"}));
    EXPECT_EQ(w.EdtHint->text(), "福建省厦门市");  // the heading follows every level
    EXPECT_EQ(w.LstTown->count(), 0);
    w.LstCounty->setCurrentRow(0);  // a county with towns enables and fills the town list
    EXPECT_TRUE(w.LstTown->isEnabled());
    EXPECT_EQ(items(w.LstTown), std::vector<std::string>{"厦港街道"});
    w.LstTown->setCurrentRow(0);
    EXPECT_EQ(w.EdtHint->text(), "福建省厦门市思明区厦港街道");
    w.LstCounty->setCurrentRow(1);  // a leaf county
    EXPECT_FALSE(w.LstTown->isEnabled());
    EXPECT_EQ(w.EdtHint->text(), "福建省厦门市福州区");
    // Choosing a province lists its cities without selecting one, so the counties empty and the
    // hint holds the province alone.
    w.LstProv->setCurrentRow(9);
    EXPECT_EQ(w.EdtHint->text(), "上海市");
    EXPECT_EQ(items(w.LstCity), std::vector<std::string>{"市辖区"});
    EXPECT_EQ(w.LstCounty->count(), 0);
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(BirthPlace, TheEditedHintIsTheNameGivenBack) {
    TFrmBirthPlace w;
    restore(w, {0, 0, 0, 0});
    // The hint edit's text, trimmed of surrounding spaces, becomes placeName, while the
    // coordinates still come from the selected town.
    w.EdtHint->setText("  福州鼓东  ");
    w.BitBtn1Click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.placeName, "福州鼓东");
    EXPECT_NEAR(w.placeLong, 119.3, 1e-5);  // the town's coordinates all the same
}

TEST_F(BirthPlace, ADamagedEntryIsReportedNotGuessed) {
    TFrmBirthPlace w;
    // The fixture entry at this position is damaged: restoring shows exactly one error box whose
    // text includes 11x, and later acceptance is refused.
    restore(w, {0, 1, 2, -1});
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].icon, MsgIcon::Error);
    EXPECT_NE(fake->calls[0].text.find("11x"), std::string::npos);
    w.BitBtn1Click();
    EXPECT_NE(w.result(), QDialog::Accepted);
}

TEST_F(BirthPlace, EnterSearchesWithSlackThenSays) {
    TFrmBirthPlace w;
    restore(w, {9, 0, 0, -1});
    w.show();
    w.EdtAddress->setFocus();
    // The search text is trimmed before matching.
    w.EdtAddress->setText(" 福州 ");
    press(w.EdtAddress, Qt::Key_Return);
    EXPECT_EQ(saved(w), (Index{0, 1, 1, -1}));  // 福州区 (a county) wins over 福州市
    EXPECT_EQ(w.EdtHint->text(), "福建省厦门市福州区");
    EXPECT_NE(w.result(), QDialog::Accepted);     // Enter does not press 选定

    // The keypad Enter key searches in the same way as Return.
    w.EdtAddress->setText("鼓西街道");
    press(w.EdtAddress, Qt::Key_Enter);
    EXPECT_EQ(saved(w), (Index{0, 0, 0, 1}));

    w.EdtAddress->setText("火星");
    press(w.EdtAddress, Qt::Key_Return);
    // A failed search shows one message and keeps the previous selection.
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"没有匹配的地名！"});
    EXPECT_EQ(saved(w), (Index{0, 0, 0, 1}));  // unchanged
    w.hide();
}

TEST_F(BirthPlace, RunsThroughTheModalRunner) {
    TFrmBirthPlace w;
    w.LocatePlace("上海市", "黄浦区");
    // The hook registered for FrmBirthPlace stands in for the user: it presses the accept button
    // and returns the result, so exec ends without input. clearHooks removes it afterwards.
    modal::setHook("FrmBirthPlace", [](QDialog* d) {
        static_cast<TFrmBirthPlace*>(d)->BitBtn1Click();
        return d->result();
    });
    EXPECT_EQ(modal::exec(&w), QDialog::Accepted);
    modal::clearHooks();
    EXPECT_EQ(w.placeName, "上海市黄浦区");
    EXPECT_NEAR(w.placeLat, 31 + 14 / 60.0, 1e-5);
}
