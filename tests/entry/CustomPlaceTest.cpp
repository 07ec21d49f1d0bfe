/*
 * Exercises the custom-place dialog TFrmCustomAddress, which edits the global AppTools place and
 * the CommAddr section of a settings file. BitBtn1Click checks the three edits and, only if all
 * pass, copies them into AppTools. Button1Click saves the typed texts to CommAddr without touching
 * AppTools, and BtoCommonlyClick fills the edits back from CommAddr. AppTools is shared by the
 * whole process, so the fixture resets it with SetPlace({}) before and after each test; that gives
 * 未知地 at 120 0 and 30 0. Every message box goes to the recording fake.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "entry/CustomPlaceWindow.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "tests/support/FakeUiDialogs.h"
#include "tests/support/TempAppDir.h"

namespace {

class CustomPlace : public ::testing::Test {
protected:
    void SetUp() override {
        setDialogs(fake);
        AppTools.SetPlace({});
    }
    void TearDown() override {
        setDialogs(std::make_shared<FakeUiDialogs>());
        AppTools.SetPlace({});
    }
    void type(TFrmCustomAddress& w, const char* name, const char* lon, const char* lat) {
        w.EdtAddress->setText(name);
        w.EdtLong->setText(lon);
        w.EdtLat->setText(lat);
    }

    TempAppDir dir;
    // This is the same dat/zdinit.ini that the no-argument constructor uses.
    IniFile zdinit{dir.dat("zdinit.ini")};
    std::shared_ptr<FakeUiDialogs> fake = std::make_shared<FakeUiDialogs>();
};

}  // namespace

TEST_F(CustomPlace, ShowsTheCommonPlace) {
    TFrmCustomAddress w(nullptr, &zdinit);
    EXPECT_EQ(w.windowTitle(), "自定义地点、经纬度");
    w.show();
    EXPECT_EQ(w.EdtAddress->text(), "未知地");
    // A coordinate is shown as its integer part and its minutes separated by a blank.
    EXPECT_EQ(w.EdtLong->text(), "120 0");
    EXPECT_EQ(w.EdtLat->text(), "30 0");
    w.hide();
    AppTools.fLong = -0.5f;
    // FormShow refreshes the edits from AppTools; -0.5 shows as "-0 30", with the sign kept on a
    // zero integer part.
    w.FormShow();
    EXPECT_EQ(w.EdtLong->text(), "-0 30");
}

TEST_F(CustomPlace, ConfirmReplacesTheCommonPlace) {
    TFrmCustomAddress w(nullptr, &zdinit);
    // 149 one-byte characters plus two 2-byte GBK characters make 153 bytes once the blanks are
    // trimmed.
    std::string longName = "  " + std::string(149, 'a') + "长长  ";  // 153 bytes once trimmed
    type(w, longName.c_str(), " -0 30 ", "39.54");
    w.BitBtn1Click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The name is cut on a character boundary: dropping the second 长 leaves 151 GBK bytes.
    EXPECT_EQ(AppTools.name, std::string(149, 'a') + "长");
    EXPECT_EQ(text::gbkLength(AppTools.name), 151);
    // " -0 30 " reads as -(0 + 30/60) = -0.5; the sign applies even though the integer part is
    // zero.
    EXPECT_EQ(AppTools.fLong, -0.5f);
    // "39.54" reads as 39 + 54/60 = 39.9, with the dot separating the parts like a blank.
    EXPECT_FLOAT_EQ(AppTools.fLat, 39.9f);
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(CustomPlace, RefusalsSayWhyAndChangeNothing) {
    struct Case { const char *name, *lon, *lat, *message; int field; };
    const Case cases[] = {
        {"   ", "120 0", "30 0", "请输入地名！", 0},
        {"某地", "180 0", "30 0", "经度数据在-180到180之间！", 1},
        {"某地", "-180 0", "30 0", "经度数据在-180到180之间！", 1},
        {"某地", "179 59", "90", "纬度数据在-90到90之间！", 2},
    };
    for (const Case& c : cases) {
        TFrmCustomAddress w(nullptr, &zdinit);
        fake->calls.clear();
        type(w, c.name, c.lon, c.lat);
        w.BitBtn1Click();
        EXPECT_NE(w.result(), QDialog::Accepted) << c.message;
        ASSERT_EQ(fake->texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(fake->calls[0].kind, "showMessage");
        QLineEdit* edits[3] = {w.EdtAddress, w.EdtLong, w.EdtLat};
        // Focus moves to the field at fault: index 0 is the name, 1 the longitude, 2 the latitude.
        EXPECT_EQ(w.focusWidget(), edits[c.field]) << c.message;
        EXPECT_EQ(AppTools.name, "未知地");
        EXPECT_EQ(AppTools.fLong, 120.0f);
    }
    TFrmCustomAddress w(nullptr, &zdinit);
    type(w, "某地", "179 59", "abc");  // no integer reads as 0, which is accepted
    w.BitBtn1Click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // 179 + 59/60 ≈ 179.98333.
    EXPECT_NEAR(AppTools.fLong, 179.98333, 1e-4);
    EXPECT_EQ(AppTools.fLat, 0.0f);
}

TEST_F(CustomPlace, SaveKeepsTheTypedTextsButNotTheCommonPlace) {
    {
        TFrmCustomAddress w(nullptr, &zdinit);
        std::string longName(160, 'b');
        // The texts are stored trimmed but otherwise as typed, including the comma in "30,5" and
        // the full 160-byte name.
        type(w, (" " + longName).c_str(), "120.30 ", " 30,5");
        w.Button1Click();
        EXPECT_EQ(fake->texts(), std::vector<std::string>{"已保存！"});
        EXPECT_EQ(zdinit.ReadString("CommAddr", "name", ""), longName);  // in full
        EXPECT_EQ(zdinit.ReadString("CommAddr", "long", ""), "120.30");
        EXPECT_EQ(zdinit.ReadString("CommAddr", "lat", ""), "30,5");
        w.BitBtn2->click();  // 取消
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_EQ(AppTools.name, "未知地");
    MAppSpace::TPlaceInfo next;  // what the next start loads
    ASSERT_TRUE(MAppSpace::ReadCommAddr(zdinit, next));
    // ReadCommAddr parses "120.30" as 120 + 30/60 = 120.5 and cuts the name to 151 GBK bytes on
    // load.
    EXPECT_EQ(next.fLong, 120.5f);
    EXPECT_EQ(text::gbkLength(next.name), 151);

    TFrmCustomAddress w(nullptr, &zdinit);  // a refused place is not saved
    fake->calls.clear();
    type(w, "某地", "200 0", "30 0");
    // The longitude 200 is refused before any write, so CommAddr keeps the earlier "120.30".
    w.Button1Click();
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"经度数据在-180到180之间！"});
    EXPECT_EQ(zdinit.ReadString("CommAddr", "long", ""), "120.30");
}

TEST_F(CustomPlace, RestoreFillsTheEditsFromTheSavedPlace) {
    TFrmCustomAddress w(nullptr, &zdinit);
    type(w, "甲", "1 0", "2 0");
    // With no CommAddr name stored, the handler only shows a message and leaves the edits
    // untouched.
    w.BtoCommonlyClick();
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"没有常用地数据！"});
    EXPECT_EQ(w.EdtAddress->text(), "甲");

    // Only the name is stored, yet the coordinate edits still get "120 0" and "30 0".
    zdinit.WriteString("CommAddr", "name", "乙地");
    w.BtoCommonlyClick();
    EXPECT_EQ(w.EdtAddress->text(), "乙地");
    EXPECT_EQ(w.EdtLong->text(), "120 0");
    EXPECT_EQ(w.EdtLat->text(), "30 0");
    EXPECT_EQ(AppTools.name, "未知地");  // nothing applied until 确定
}

TEST_F(CustomPlace, WithoutASettingsObjectItUsesZdinit) {
    // Without a settings object, the dialog writes to zdinit.ini inside the temporary app
    // directory.
    TFrmCustomAddress w;
    type(w, "丙地", "100 0", "20 0");
    w.Button1Click();
    EXPECT_EQ(zdinit.ReadString("CommAddr", "name", ""), "丙地");
}
