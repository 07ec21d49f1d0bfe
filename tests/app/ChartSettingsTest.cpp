// The chart-settings dialog over dat/set.ini.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "app/ChartSettingsDialog.h"
#include "platform/IniFile.h"
#include "platform/RadioGroup.h"
#include "tests/support/FakeUiDialogs.h"
#include "tests/support/TempAppDir.h"

namespace {

// Each test gets its own TempAppDir and installs a FakeUiDialogs, so any message the dialog shows
// is recorded in fake->calls instead of appearing on screen.
class ChartSettingsTest : public ::testing::Test {
protected:
    // The fake must be installed before any TFrmSetcan is built, because the dialog can show
    // messages while it loads or confirms.
    void SetUp() override {
        fake = std::make_shared<FakeUiDialogs>();
        setDialogs(fake);
    }
    // A new fake replaces this test's recorder, so later code does not write into the object this
    // test inspects.
    void TearDown() override { setDialogs(std::make_shared<FakeUiDialogs>()); }
    // Each call opens dat/set.ini again, so a read after BitBtn1Click sees what the dialog wrote.
    // Tests scope their writer in braces so it is gone before the dialog reads the file.
    IniFile set() { return IniFile(dir.dat("set.ini")); }
    // This only checks that the file is present and never creates it, so it can show that a
    // refused or default-only dialog wrote nothing.
    bool setExists() const { return QFileInfo::exists(QString::fromStdString(dir.dat("set.ini"))); }

    TempAppDir dir;
    std::shared_ptr<FakeUiDialogs> fake;
};

// These are the eight radio groups whose defaults and stored indices the tests check in one loop.
std::vector<RadioGroup*> radioGroups(const TFrmSetcan& d) {
    return {d.Rdoterav_5, d.Rdoterav_7, d.Rdoterav_9, d.Rdoterav_tm, d.Rdoterav_run, d.RdoMiaoXian, d.RdoYunDate, d.RdoMiao};
}

}  // namespace

TEST_F(ChartSettingsTest, MissingFileShowsEveryDefault) {
    TFrmSetcan d;
    // With no set.ini, every group starts on its first item.
    for (RadioGroup* g : radioGroups(d)) EXPECT_EQ(g->itemIndex(), 0) << g->objectName().toStdString();
    EXPECT_EQ(d.CboSelDate->currentIndex(), 0);
    EXPECT_EQ(d.CboZiShi->currentIndex(), 0);
    EXPECT_TRUE(d.ChkShowFu->isChecked());
    EXPECT_TRUE(d.ChkShowXiao->isChecked());
    EXPECT_TRUE(d.ChkZiHua->isChecked());
    EXPECT_TRUE(d.ChkCellColor->isChecked());
    EXPECT_FALSE(d.ChkSave->isChecked());
    EXPECT_FALSE(d.ChkMenuSize->isChecked());
    EXPECT_EQ(d.LedtLeft->text(), "0");
    // The list holds steps +10 down to -10, and item i is step 10 - i. So 21 items, with step 0 at
    // index 10 carrying both labels.
    EXPECT_EQ(d.CboUiSize->currentText(), "0(默认)(推荐)");  // no scaler here: the recommended step is 0
    EXPECT_EQ(d.CboUiSize->count(), 21);
    EXPECT_FALSE(setExists());
}

TEST_F(ChartSettingsTest, ResetThenConfirmWritesTheResetValues) {
    {
        IniFile ini = set();
        for (const char* key : {"tg5", "tg7", "tg9", "tm", "run", "idate", "miaoxian", "zishi", "iYunLi", "iMiaoSymbol"})
            ini.WriteInteger("terav", key, 1);
        ini.WriteInteger("terav", "ileft", 24);
        ini.WriteInteger("terav", "save", 1);
        ini.WriteInteger("terav", "showfu", 0);
        ini.WriteInteger("terav", "showxiao", 0);
        ini.WriteInteger("terav", "bZiHua", 1);
        // bPreSymbol has no control, so neither reset nor confirm may change it.
        ini.WriteInteger("terav", "bPreSymbol", 0);  // a key no window shows stays as it is
        ini.WriteInteger("set", "iFontSizeVar", 4);
        ini.WriteInteger("set", "bChangeMenuSize", 1);
        ini.WriteInteger("set", "bCellColor", 0);
    }
    TFrmSetcan d;
    EXPECT_EQ(d.Rdoterav_7->itemIndex(), 1);
    EXPECT_EQ(d.CboUiSize->currentText(), "+4");
    // Reset only changes the controls, and the file still holds the old values until BitBtn1Click.
    d.BtoteravClick();
    EXPECT_EQ(set().ReadInteger("terav", "tg7", -9), 1);  // nothing written before 确认
    // BitBtn1Click returns true when the values are saved, and the dialog is then accepted.
    ASSERT_TRUE(d.BitBtn1Click());
    EXPECT_EQ(d.result(), QDialog::Accepted);

    IniFile ini = set();
    // After reset these keys are written as 0, while showfu, showxiao and bCellColor are written
    // as 1.
    for (const char* key : {"tg5", "tg7", "tg9", "tm", "run", "ileft", "save", "idate", "miaoxian", "zishi", "iYunLi",
                            "bZiHua", "iMiaoSymbol"})
        EXPECT_EQ(ini.ReadString("terav", key, "missing"), "0") << key;
    EXPECT_EQ(ini.ReadString("terav", "showfu", ""), "1");
    EXPECT_EQ(ini.ReadString("terav", "showxiao", ""), "1");
    EXPECT_EQ(ini.ReadString("terav", "bPreSymbol", ""), "0");
    EXPECT_EQ(ini.ReadString("set", "iFontSizeVar", ""), "0");
    EXPECT_EQ(ini.ReadString("set", "bChangeMenuSize", ""), "0");
    EXPECT_EQ(ini.ReadString("set", "bCellColor", ""), "1");
}

TEST_F(ChartSettingsTest, UiSizeListMarksTheRecommendedStepAndFindsTheStoredOne) {
    struct Case {
        int stored, recommended;
        int recommendedItem;       // index of the "(推荐)" item
        QString recommendedText;
        int selected;
        QString selectedText;
    };
    // Recommended step 2 labels item 10 - 2 = 8 as "+2(推荐)", while stored 0 selects item 10. A
    // step outside ±10, such as 12, 15 or -11, is appended as item 21 after "-10".
    const Case cases[] = {
        {0, 0, 10, "0(默认)(推荐)", 10, "0(默认)(推荐)"},
        {0, 2, 8, "+2(推荐)", 10, "0(默认)"},
        {-3, -3, 13, "-3(推荐)", 13, "-3(推荐)"},
        {0, 12, 21, "12(推荐)", 10, "0(默认)"},
        {12, 12, 21, "12(推荐)", 21, "12(推荐)"},
        {15, 0, 10, "0(默认)(推荐)", 21, "15"},
        {-11, -2, 12, "-2(推荐)", 21, "-11"},
    };
    for (const Case& c : cases) {
        set().WriteInteger("set", "iFontSizeVar", c.stored);
        TFrmSetcan d;
        d.FillUiSizeList(c.recommended);
        // Each case is traced by stored * 100 + recommended, e.g. stored -11 with recommended -2
        // gives -1102.
        SCOPED_TRACE(c.stored * 100 + c.recommended);
        EXPECT_EQ(d.CboUiSize->itemText(c.recommendedItem), c.recommendedText);
        EXPECT_EQ(d.CboUiSize->itemText(20), "-10");
        EXPECT_EQ(d.CboUiSize->currentIndex(), c.selected);
        EXPECT_EQ(d.CboUiSize->currentText(), c.selectedText);
    }
}

TEST_F(ChartSettingsTest, UiSizeTextsReadAsSteps) {
    // UiSizeValue reads a leading signed integer, ignoring surrounding spaces and any label after
    // it. Text that does not start with a number, like "abc" or "(5)", reads as 0.
    const std::pair<QString, int> cases[] = {{"+3", 3},    {"+2(推荐)", 2}, {"0(默认)(推荐)", 0}, {"-4", -4},
                                             {" -4 ", -4}, {"abc", 0},      {"(5)", 0},         {"", 0}};
    for (const auto& [text, step] : cases) EXPECT_EQ(TFrmSetcan::UiSizeValue(text), step) << text.toStdString();

    // What the user chose or typed is what is stored.
    for (const auto& [typed, step] : std::vector<std::pair<QString, int>>{{"+2(推荐)", 2}, {"letters", 0}, {"-4", -4}}) {
        TFrmSetcan d;
        d.FillUiSizeList(2);
        d.CboUiSize->setEditText(typed);
        ASSERT_TRUE(d.BitBtn1Click());
        EXPECT_EQ(set().ReadInteger("set", "iFontSizeVar", 99), step) << typed.toStdString();
    }
}

TEST_F(ChartSettingsTest, ValuesOutsideTheControlsShowAsTheyCanAndAreWrittenBack) {
    {
        IniFile ini = set();
        ini.WriteInteger("terav", "showfu", 2);
        ini.WriteInteger("terav", "bZiHua", 2);
        ini.WriteInteger("terav", "tg7", 9);      // past the end: the last item
        ini.WriteInteger("terav", "tm", -1);      // negative: no item
        ini.WriteInteger("terav", "zishi", 7);    // a list shows no item
        ini.WriteString("terav", "iYunLi", "x");  // not a number: the default
    }
    TFrmSetcan d;
    EXPECT_FALSE(d.ChkShowFu->isChecked());  // only exactly 1 ticks it
    EXPECT_TRUE(d.ChkZiHua->isChecked());    // any non-zero boolean is true
    EXPECT_EQ(d.Rdoterav_7->itemIndex(), 2);
    EXPECT_EQ(d.Rdoterav_tm->itemIndex(), -1);
    EXPECT_EQ(d.CboZiShi->currentIndex(), -1);
    EXPECT_EQ(d.RdoYunDate->itemIndex(), 0);
    ASSERT_TRUE(d.BitBtn1Click());
    IniFile ini = set();
    // What the controls show is what gets written: the unticked showfu becomes 0, tg7 becomes the
    // last item 2, and lists with no item write -1.
    EXPECT_EQ(ini.ReadInteger("terav", "showfu", 9), 0);
    EXPECT_EQ(ini.ReadInteger("terav", "tg7", 9), 2);
    EXPECT_EQ(ini.ReadInteger("terav", "tm", 9), -1);
    EXPECT_EQ(ini.ReadInteger("terav", "zishi", 9), -1);
}

TEST_F(ChartSettingsTest, MarginMustBeAWholeNumberNotBelowZero) {
    // Every bad margin gets the same message. The dialog is not accepted, and no file is created.
    for (const char* bad : {"-5", "", "abc", "1.5"}) {
        TFrmSetcan d;
        d.LedtLeft->setText(bad);
        fake->calls.clear();
        EXPECT_FALSE(d.BitBtn1Click()) << bad;
        ASSERT_EQ(fake->texts(), std::vector<std::string>{"文本左边距离在0－1000之间。"});
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_FALSE(setExists());
    }
    TFrmSetcan d;
    // The edit accepts at most three characters, so "9999" becomes "999", which lies inside 0–1000
    // and is saved.
    d.LedtLeft->setText("9999");
    EXPECT_EQ(d.LedtLeft->text(), "999");  // three characters at most
    EXPECT_TRUE(d.BitBtn1Click());
    EXPECT_EQ(set().ReadInteger("terav", "ileft", 0), 999);
}

TEST_F(ChartSettingsTest, CancelLeavesTheFileUntouched) {
    set().WriteInteger("terav", "tg5", 1);
    // The raw file text is kept so the test can compare it exactly after cancelling.
    const std::string before = dir.readFile("dat/set.ini");
    TFrmSetcan d;
    d.BtoteravClick();
    d.Rdoterav_9->setItemIndex(1);
    // Cancelling after a reset and a change still rejects the dialog and writes nothing.
    d.BitBtn2->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(dir.readFile("dat/set.ini"), before);
}

TEST_F(ChartSettingsTest, AFailedWriteIsReportedAndTheDialogStays) {
    // Without dat/, the write fails. BitBtn1Click then returns false, shows one message containing
    // "设置没有保存", and leaves the dialog unaccepted.
    QDir(QString::fromStdString(dir.dat())).removeRecursively();  // the program never creates dat/
    TFrmSetcan d;
    EXPECT_FALSE(d.BitBtn1Click());
    ASSERT_EQ(fake->texts().size(), 1u);
    EXPECT_NE(fake->texts()[0].find("设置没有保存"), std::string::npos);
    EXPECT_NE(d.result(), QDialog::Accepted);
}
