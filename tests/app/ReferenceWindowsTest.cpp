// The reference windows: the star and transformation look-up, its scaling, and the help window.
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "app/ReferenceWindows.h"
#include "app/UiFontScaler.h"
#include "interpret/ReportTexts.h"
#include "platform/RadioGroup.h"
#include "tests/app/MainWindowFixture.h"

namespace {

using ReferenceWindowsTest = MainWindowTest;

TEST_F(ReferenceWindowsTest, LookupTextsAndNotices) {
    const std::string noNature = "暂时没有这颗星的解释！", noHua = "暂时没有这颗星的四化解释！";
    struct { int star, choice; const char* starts; } rows[] = {
        {30, 0, "暂时没有这颗星的解释！"},  // 天姚's section is empty
        {1, 1, "暂时没有这颗星的四化解释！"},  // 紫微 has no 化禄
        {40, 2, "暂时没有这颗星的四化解释！"},  // no transformations above 28
        {22, 1, "暂时没有这颗星的四化解释！"},
        {22, 3, "文昌化科\r\n\r\n1、本宫："},
        {22, 4, "文昌化忌\r\n\r\n1、本宫："},
        {6, 1, "廉贞化禄\r\n"},
        {31, 0, "天哭"},
    };
    // rfind with a start position of 0 can only match at the beginning, so it returns 0 exactly
    // when the looked-up text starts with the expected prefix, and npos otherwise.
    for (const auto& r : rows)
        EXPECT_EQ(TFrmKnow::LookupText(r.star, r.choice).rfind(r.starts, 0), 0u) << r.star << " " << r.choice;
    // For choice 0 the whole text, not only its start, must equal numbered text 701.
    EXPECT_EQ(TFrmKnow::LookupText(1, 0), NumberedText(701));
}

TEST_F(ReferenceWindowsTest, LookupWindowStartsAtZiWeiAndShowsTheTextAsItIs) {
    TFrmMain& w = start();
    w.N15Click();
    TFrmKnow* know = w.FrmKnow;
    ASSERT_NE(know, nullptr);
    // List rows are star numbers less one: row 0 is star 1 (紫微) and row 29 is star 30 (天姚).
    ASSERT_EQ(know->LstStar->count(), 53);
    EXPECT_EQ(know->LstStar->item(29)->text(), "天姚");
    EXPECT_TRUE(know->MeoShow->toPlainText().isEmpty());
    // A radio item before any star: 紫微.
    know->RdoSel->setItemIndex(2);
    know->RdoSelClick();
    EXPECT_EQ(know->LstStar->currentRow(), 0);
    QString want = QString::fromStdString(TFrmKnow::LookupText(1, 2));
    // The memo holds plain LF line ends, so the expected text has its CRLF pairs turned to LF
    // before the comparison.
    want.replace("\r\n", "\n");
    EXPECT_EQ(know->MeoShow->toPlainText(), want);
    EXPECT_FALSE(want.contains("\n\n2、"));  // no empty lines added between paragraphs
    know->LstStar->setCurrentRow(29);
    know->RdoSel->setItemIndex(0);
    know->RdoSelClick();
    EXPECT_EQ(know->MeoShow->toPlainText(), "暂时没有这颗星的解释！");
    // Shown again: the same window with its choice and text.
    know->hide();
    w.N15Click();
    // The same pointer shows the window is kept and shown again rather than built anew, so its
    // star row and text survive the hide.
    EXPECT_EQ(w.FrmKnow, know);
    EXPECT_EQ(know->LstStar->currentRow(), 29);
    EXPECT_EQ(know->MeoShow->toPlainText(), "暂时没有这颗星的解释！");
}

TEST_F(ReferenceWindowsTest, KeptLookupWindowIsScaledOnce) {
    TFrmMain& w = start();
    ASSERT_NE(UiFont, nullptr);
    UiFont->sizeStep = 3;
    w.N15Click();
    const QSize size = w.FrmKnow->size();
    // Qt reports a pixel size of -1 when the font is set in points, so whichever unit is set is
    // read.
    const int font = w.FrmKnow->MeoShow->font().pixelSize() > 0 ? w.FrmKnow->MeoShow->font().pixelSize()
                                                               : w.FrmKnow->MeoShow->font().pointSize();
    EXPECT_NE(size, QSize(415, 162));
    // Two further hide-and-show rounds at the same step must leave both the size and the font as
    // the first scaling made them.
    for (int i = 0; i < 2; ++i) {
        w.FrmKnow->hide();
        w.N15Click();
    }
    EXPECT_EQ(w.FrmKnow->size(), size);
    const int after = w.FrmKnow->MeoShow->font().pixelSize() > 0 ? w.FrmKnow->MeoShow->font().pixelSize()
                                                                : w.FrmKnow->MeoShow->font().pointSize();
    EXPECT_EQ(after, font);
    // The scaler's step is put back to 0 so that step 3 does not stay in effect.
    UiFont->sizeStep = 0;
}

TEST_F(ReferenceWindowsTest, HelpWindowHasItsTwoTabs) {
    TFrmMain& w = start();
    QStringList tabs;
    QString usage, history;
    int current = -1;
    // The hook reads the tabs and both memos while the dialog runs, then accepts it, so the test
    // needs no user.
    modal::setHook("FrmTxtHelp", [&](QDialog* d) {
        auto* h = static_cast<TFrmTxtHelp*>(d);
        for (int i = 0; i < h->PageControl1->count(); ++i) tabs << h->PageControl1->tabText(i);
        current = h->PageControl1->currentIndex();
        usage = h->Memo2->toPlainText();
        history = h->Memo4->toPlainText();
        return int(QDialog::Accepted);
    });
    w.mnuH_helpClick();
    EXPECT_EQ(tabs, (QStringList{"使用说明", "升级改进历史"}));
    EXPECT_EQ(current, 0);
    EXPECT_TRUE(usage.contains("Linux"));
    EXPECT_TRUE(usage.contains("流年"));
    // Newest release first, releases parted by "=" lines, each heading with its version and 改进.
    const QStringList lines = history.split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].contains("版本") && lines[0].endsWith("改进"));
    EXPECT_TRUE(history.contains("\n====="));
}

}  // namespace
