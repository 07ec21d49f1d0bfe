/*
 * Drives the coordinates window (TFrmDiLi) against a GBK-encoded dat/address.ini in a temporary
 * app directory, with a fake dialog object recording every message box. Each test builds the
 * window, sets its combo boxes and line edits directly, and calls the click handlers by hand. It
 * then reads the file back through places::ReadPlaceKeys and ReadPlaceValue for province index 0.
 * A stored value is written as LedtJingDu:LedtJingFen*LedtWeiDu:LedtWeiFen. The fake is installed
 * in SetUp before any window exists and replaced with a fresh one in TearDown.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <filesystem>

#include "entry/PlaceFiles.h"
#include "entry/CoordinatesWindow.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "tests/entry/PlaceFixtures.h"
#include "tests/support/FakeUiDialogs.h"

namespace {

class CoordinatesEditor : public ::testing::Test {
protected:
    void SetUp() override {
        // The file must exist before the window is built, because TFrmDiLi fills its combo boxes
        // during construction.
        writeGbk(dir, "dat/address.ini", AddressFixture());
        setDialogs(fake);
    }
    void TearDown() override { setDialogs(std::make_shared<FakeUiDialogs>()); }

    // Collects the combo entries as std::string so whole lists compare with one EXPECT_EQ.
    std::vector<std::string> items(const QComboBox* c) const {
        std::vector<std::string> out;
        for (int i = 0; i < c->count(); ++i) out.push_back(ss(c->itemText(i)));
        return out;
    }
    // Opens the file again on each call, so the checks see what the window wrote to disk.
    std::vector<std::string> keys() const { return places::ReadPlaceKeys(IniFile(places::AddressIniPath()), 0); }
    std::string value(const std::string& key) const {
        return places::ReadPlaceValue(IniFile(places::AddressIniPath()), 0, key);
    }
    void setNumbers(TFrmDiLi& w, const char* jd, const char* jf, const char* wd, const char* wf) {
        w.LedtJingDu->setText(jd);
        w.LedtJingFen->setText(jf);
        w.LedtWeiDu->setText(wd);
        w.LedtWeiFen->setText(wf);
    }

    TempAppDir dir;
    std::shared_ptr<FakeUiDialogs> fake = std::make_shared<FakeUiDialogs>();
};

}  // namespace

TEST_F(CoordinatesEditor, ShowsTheFirstProvinceAndItsFirstPlaceAsTyped) {
    TFrmDiLi w;
    EXPECT_EQ(w.windowTitle(), "经纬度设置");
    ASSERT_EQ(w.CboSheng->count(), 34);
    EXPECT_EQ(w.CboSheng->currentText(), "福建省");
    EXPECT_EQ(items(w.CboShi), (std::vector<std::string>{"福州市", "厦门市", "泉州市", "Abc", "坏地"}));
    EXPECT_EQ(w.LedtJingDu->text(), "119");
    EXPECT_EQ(w.LedtJingFen->text(), "18");
    EXPECT_EQ(w.LedtWeiDu->text(), "26");
    EXPECT_EQ(w.LedtWeiFen->text(), "5");
    EXPECT_EQ(w.LedtShiName->text(), "市县名");

    w.CboShi->setCurrentIndex(4);  // a damaged value shows as far as it splits, without a message
    w.CboShiClick();
    EXPECT_EQ(w.LedtJingDu->text(), "abc");
    EXPECT_EQ(w.LedtWeiDu->text(), "");
    w.CboSheng->setCurrentIndex(2);  // 天津市: no places, the numbers stay
    w.CboShengClick();
    EXPECT_EQ(w.CboShi->count(), 0);
    EXPECT_EQ(w.LedtJingDu->text(), "abc");
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(CoordinatesEditor, ChangeWritesInPlaceFromTheIntegers) {
    TFrmDiLi w;
    w.CboShi->setCurrentIndex(1);
    w.CboShiClick();
    // The texts are read as integers and written back normalized: "+5", "05", "-8", "7" becomes
    // "5:5*-8:7", not a copy of the typed text.
    setNumbers(w, "+5", "05", "-8", "7");
    w.BtoEditClick();
    EXPECT_EQ(value("厦门市"), "5:5*-8:7");
    // Changing a place keeps its key where it was in the list.
    EXPECT_EQ(keys()[1], "厦门市");
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"完成"});

    fake->calls.clear();  // a damaged value is written anew
    // BtoEditClick writes to whatever CboShi has selected, here 坏地, even though CboShiClick was
    // not called for it.
    w.CboShi->setCurrentIndex(4);
    setNumbers(w, "100", "1", "20", "2");
    w.BtoEditClick();
    EXPECT_EQ(value("坏地"), "100:1*20:2");
}

TEST_F(CoordinatesEditor, RefusedNumbersWriteNothing) {
    TFrmDiLi w;
    struct Case { const char *jd, *jf, *wd, *wf, *message; };
    // Each case is refused with the same message by both BtoEditClick and BtoAddClick: longitude
    // 180, an empty LedtJingFen, and 60 in LedtWeiFen.
    const Case cases[] = {{"180", "0", "30", "0", places::LongitudeRangeMessage},
                          {"120", "", "30", "0", places::LongitudeRangeMessage},
                          {"120", "0", "30", "60", places::LatitudeRangeMessage}};
    for (const Case& c : cases) {
        fake->calls.clear();
        setNumbers(w, c.jd, c.jf, c.wd, c.wf);
        w.BtoEditClick();
        w.LedtShiName->setText("新地");
        w.BtoAddClick();
        ASSERT_EQ(fake->calls.size(), 2u);
        for (const auto& call : fake->calls) {
            EXPECT_EQ(call.text, c.message);
            EXPECT_EQ(call.caption, "输入错误");
            EXPECT_EQ(call.icon, MsgIcon::Error);
        }
        // The initially selected 福州市 keeps its fixture value, and no new key is appended.
        EXPECT_EQ(value("福州市"), "119:18*26:5");
        EXPECT_EQ(keys().size(), 5u);
    }
}

TEST_F(CoordinatesEditor, AddAppendsANewPlaceAndAsksBeforeOverwriting) {
    TFrmDiLi w;
    w.CboShi->setCurrentIndex(1);
    w.BtoAddClick();  // the untouched name adds a place called 市县名
    EXPECT_EQ(keys().back(), "市县名");
    EXPECT_EQ(items(w.CboShi).back(), "市县名");
    EXPECT_EQ(w.CboShi->currentIndex(), 1);  // the selection does not move

    fake->calls.clear();
    w.LedtShiName->setText("abc");  // names compare without regard to case
    setNumbers(w, "1", "1", "1", "1");
    // The queued No declines the overwrite prompt, so Abc keeps its fixture value below.
    fake->messageAnswers.push_back(MsgResult::No);
    w.BtoAddClick();
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].text, "已有这个地方的地理数据，要覆盖吗？");
    EXPECT_EQ(fake->calls[0].caption, "注意");
    EXPECT_EQ(fake->calls[0].icon, MsgIcon::Warning);
    EXPECT_EQ(fake->calls[0].defaultButton, MsgResult::Yes);
    EXPECT_EQ(value("Abc"), "1:2*3:4");

    fake->calls.clear();
    w.BtoAddClick();  // Yes, the default
    EXPECT_EQ(value("Abc"), "1:1*1:1");
    // Overwriting keeps the stored spelling "Abc" and its position; only 市县名 was appended.
    EXPECT_EQ(keys(), (std::vector<std::string>{"福州市", "厦门市", "泉州市", "Abc", "坏地", "市县名"}));
    EXPECT_EQ(w.CboShi->count(), 6);
    EXPECT_EQ(fake->texts().back(), "完成");

    w.LedtShiName->clear();  // an empty name does nothing
    fake->calls.clear();
    w.BtoAddClick();
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(CoordinatesEditor, DeleteAsksThenShiftsTheLaterPlaces) {
    TFrmDiLi w;
    w.CboShi->setCurrentIndex(1);
    // The prompt names the province and the place together, with Yes as the default button.
    fake->messageAnswers.push_back(MsgResult::No);
    w.BtoDelClick();
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].text, "确定要删除\"福建省厦门市\"吗？");
    EXPECT_EQ(fake->calls[0].defaultButton, MsgResult::Yes);
    EXPECT_EQ(keys().size(), 5u);

    w.BtoDelClick();
    EXPECT_EQ(keys(), (std::vector<std::string>{"福州市", "泉州市", "Abc", "坏地"}));  // 泉州市 is now city 1
    // After a deletion nothing is selected, which is why the edit and delete calls that follow do
    // nothing.
    EXPECT_EQ(w.CboShi->currentIndex(), -1);
    EXPECT_EQ(w.CboShi->count(), 4);
    EXPECT_EQ(fake->texts().back(), "完成");

    fake->calls.clear();  // nothing chosen: change and delete do nothing
    w.BtoEditClick();
    w.BtoDelClick();
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(CoordinatesEditor, MissingFileListsNothingAndAddingCreatesIt) {
    std::filesystem::remove(dir.dat("address.ini"));
    TFrmDiLi w;
    EXPECT_EQ(w.CboShi->count(), 0);
    // With no place to load, the edits keep their initial numbers, such as "120".
    EXPECT_EQ(w.LedtJingDu->text(), "120");
    w.LedtShiName->setText("新地");
    setNumbers(w, "120", "0", "30", "0");
    w.BtoAddClick();
    EXPECT_EQ(keys(), std::vector<std::string>{"新地"});
    // Adding a place does not select it; nothing was selected before the add either.
    EXPECT_EQ(w.CboShi->currentIndex(), -1);
}

TEST_F(CoordinatesEditor, AFailedWriteIsNotReportedAsDone) {
    std::filesystem::remove(dir.dat("address.ini"));
    // A directory at the file's path makes the write fail.
    std::filesystem::create_directory(dir.dat("address.ini"));
    TFrmDiLi w;
    w.LedtShiName->setText("新地");
    setNumbers(w, "120", "0", "30", "0");
    w.BtoAddClick();
    // The only message is the error: no "完成" follows, and the combo is not refilled.
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].icon, MsgIcon::Error);
    EXPECT_NE(fake->calls[0].text.find("无法写入"), std::string::npos);
    EXPECT_EQ(w.CboShi->count(), 0);
}
