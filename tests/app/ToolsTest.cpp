// The tool and option commands of the main window: the chart-settings dialog and its recast, the
// reading pane's defaults, font and colour, the knowledge file, the coordinates editor and the
// knowledge documents with their viewer.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QTimer>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTextBrowser>
#include <QTextEdit>

#include <functional>

#include "app/ChartSettingsDialog.h"
#include "platform/FontSetup.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/QtUiDialogs.h"
#include "platform/RadioGroup.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "tests/app/MainWindowFixture.h"
#include "viewer/DocumentViewer.h"

namespace {

QAction* docItem(TFrmMain& w, const QString& folder, const QString& file) {
    for (QAction* a : w.MenuKnow->actions())
        if (a->menu() && a->text() == folder)
            for (QAction* item : a->menu()->actions())
                if (item->text() == file) return item;
    return nullptr;
}

void writePdf(const std::string& path, const QString& line) {
    QPdfWriter pdf(qs(path));
    QPainter p(&pdf);
    p.setFont(QFont("宋体", 24));
    p.drawText(QPointF(200, 400), line);
}

// The fake's boxes, the real font dialog.
struct RealFontDialog : FakeUiDialogs {
    std::optional<FontSpec> chooseFont(const FontSpec& initial) override { return real.chooseFont(initial); }
    QtUiDialogs real;
};

class ToolsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        shell::setOpener([this](const std::string& path) {
            opened.push_back(path);
            return openerWorks;
        });
    }
    void TearDown() override {
        shell::setOpener(nullptr);
        MainWindowTest::TearDown();
    }
    void castSomeone(TFrmMain& w) {
        w.EdtYear->setText("1988");  // a 戊 year: 戊 transforms 右弼 or 太阳 by the option
        w.CboM->setCurrentIndex(2);
        w.CboD->setCurrentIndex(14);
        w.BtnpaiClick();
        ASSERT_TRUE(w.bChartValid);
    }

    std::vector<std::string> opened;
    bool openerWorks = true;
};

}  // namespace

TEST_F(ToolsTest, ConfirmedSettingsRecastTheShownChartAndCancelDoesNot) {
    TFrmMain& w = start();
    castSomeone(w);
    TChartOptions before;
    TeravEx->ExportOptions(&before);
    ASSERT_EQ(before.tg5, 0);

    modal::setHook("FrmSetcan", [](QDialog* dlg) {
        auto* d = static_cast<TFrmSetcan*>(dlg);
        d->Rdoterav_5->setItemIndex(1);
        d->ChkZiHua->setChecked(false);
        return d->BitBtn1Click() ? QDialog::Accepted : QDialog::Rejected;
    });
    w.Omnusetcan->trigger();
    TChartOptions after;
    TeravEx->ExportOptions(&after);
    EXPECT_EQ(after.tg5, 1);
    EXPECT_EQ(after.bZiHua, 0);
    EXPECT_TRUE(w.bChartValid);

    // A change written elsewhere counts only from the next cast: 取消 does not recast.
    IniFile(dir->dat("set.ini")).WriteInteger("terav", "tg9", 1);
    modal::setHook("FrmSetcan", [](QDialog*) { return QDialog::Rejected; });
    w.Omnusetcan->trigger();
    TeravEx->ExportOptions(&after);
    EXPECT_EQ(after.tg9, 0);
    EXPECT_TRUE(fake->texts().empty());
}

TEST_F(ToolsTest, ReadingPaneDefaultsFontAndBackground) {
    TFrmMain& w = start();
    w.Osetmo->trigger();
    EXPECT_EQ(w.Redt->font().family(), "宋体");
    EXPECT_EQ(w.Redt->font().pointSize(), 10);
    EXPECT_EQ(w.Redt->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(TeravEx->fontSize, 11);
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"设置成功，请重新排盘！"});

    fake->calls.clear();
    FontSpec chosen;
    chosen.name = "黑体";
    chosen.size = 14;
    chosen.bold = true;
    fake->fontAnswers = {chosen, std::nullopt};
    w.Omnusetfont->trigger();
    EXPECT_EQ(w.Redt->font().family(), "黑体");
    EXPECT_EQ(w.Redt->font().pointSize(), 14);
    EXPECT_EQ(w.RedtParser->font(), w.Redt->font());  // the script output follows
    EXPECT_FALSE(w.Redt->font().bold());  // face and size only
    w.Omnusetfont->trigger();               // cancelled: nothing changes, nothing is said
    EXPECT_EQ(w.Redt->font().pointSize(), 14);

    fake->colorAnswers = {0x0000FFu, std::nullopt};
    w.Omnusetcolor->trigger();
    EXPECT_EQ(w.Redt->palette().color(QPalette::Base), QColor(255, 0, 0));
    w.Omnusetcolor->trigger();
    EXPECT_EQ(fake->texts(), (std::vector<std::string>{"设置完成", "设置完成"}));
}

// Without the knowledge file the item is greyed and its tooltip names the file; a file put there
// while the program runs enables it the next time the menu opens.
TEST_F(ToolsTest, KnowledgeItemGreyedWhileItsFileIsMissing) {
    TFrmMain& w = start();
    EXPECT_FALSE(w.mnu_zs_guan->isEnabled());
    EXPECT_TRUE(w.mnu_zs_guan->toolTip().contains("dat/zdzs.chm"));
    EXPECT_TRUE(w.MenuKnow->toolTipsVisible());
    w.mnu_zs_guan->trigger();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(fake->calls.empty());

    dir->writeFile("dat/zdzs.chm", "x");
    emit w.MenuKnow->aboutToShow();
    ASSERT_TRUE(w.mnu_zs_guan->isEnabled());
    EXPECT_TRUE(w.mnu_zs_guan->toolTip().contains("dat/zdzs.chm"));
    openerWorks = false;
    w.mnu_zs_guan->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{dir->dat("zdzs.chm")});
    ASSERT_EQ(fake->texts().size(), 1u);  // the failure to start a viewer is told

    std::remove(dir->dat("zdzs.chm").c_str());
    emit w.MenuKnow->aboutToShow();
    EXPECT_FALSE(w.mnu_zs_guan->isEnabled());
}

// The editor opens on the panel's place, with its coordinates; a place it cannot show (未知地, a city
// no longer in the file) leaves it on its first province or city.
TEST_F(ToolsTest, CoordinatesCommandOpensTheEditorOnThePanelsPlace) {
    IniFile a(dir->dat("address.ini"));
    a.WriteString("福建省", "泉州", "118:35*24:54");
    TFrmMain& w = start();
    struct {
        const char* province;
        const char* city;
        const char* shownProvince;
        const char* shownCity;
        const char* longitude;
    } rows[] = {
        {"北京市", "海淀区", "北京市", "海淀区", "116"},
        {"福建省", "泉州", "福建省", "泉州", "118"},
        {"未知地", "", "福建省", "福州", "119"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.province);
        w.SelectPlaceByNames(r.province, r.city, "");
        if (std::string(r.province) == "未知地") w.CboProv->setCurrentIndex(w.CboProv->count() - 1);
        std::string caption, province, city, longitude;
        modal::setHook("FrmDiLi", [&](QDialog* d) {
            caption = ss(d->windowTitle());
            province = ss(d->findChild<QComboBox*>("CboSheng")->currentText());
            city = ss(d->findChild<QComboBox*>("CboShi")->currentText());
            longitude = ss(d->findChild<QLineEdit*>("LedtJingDu")->text());
            return QDialog::Rejected;
        });
        w.mnuT_dili->trigger();
        EXPECT_EQ(caption, "经纬度设置");
        EXPECT_EQ(province, r.shownProvince);
        EXPECT_EQ(city, r.shownCity);
        EXPECT_EQ(longitude, r.longitude);
    }
}

// 星盘字体 and 文本字体 start the font dialog on the face the chart and the reading are drawn in (宋体 is
// drawn in the serif), and OK after only a new size keeps that face.
TEST_F(ToolsTest, FontDialogsStartOnTheDrawnFaceAndKeepIt) {
    auto dialogs = std::make_shared<RealFontDialog>();
    setDialogs(dialogs);
    TFrmMain& w = castWorked();
    const QString serif = fonts::serifFamily();
    struct {
        const char* command;
        std::function<std::pair<std::string, int>()> drawn;  // the face's name and size in points
    } rows[] = {
        {"N13", [] { return std::pair(TeravEx->fontName, TeravEx->fontSize); }},
        {"Omnusetfont", [&] { return std::pair(ss(w.Redt->font().family()), w.Redt->font().pointSize()); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.command);
        const auto [name, size] = r.drawn();
        ASSERT_EQ(QFontInfo(QFont(qs(name))).family(), serif) << name;
        QString preselected;
        QTimer::singleShot(0, [&] {
            QWidget* outer = QApplication::activeModalWidget();
            ASSERT_NE(outer, nullptr);
            auto* fd = outer->findChild<QFontDialog*>();
            ASSERT_NE(fd, nullptr);
            preselected = fd->currentFont().family();
            QFont bigger = fd->currentFont();
            bigger.setPointSize(size + 2);
            fd->setCurrentFont(bigger);
            static_cast<QDialog*>(outer)->accept();
        });
        w.findChild<QAction*>(r.command)->trigger();
        EXPECT_EQ(preselected, serif);
        const auto [nameAfter, sizeAfter] = r.drawn();
        EXPECT_EQ(nameAfter, name);
        EXPECT_EQ(QFontInfo(QFont(qs(nameAfter))).family(), serif);
        EXPECT_EQ(sizeAfter, size + 2);
    }
}

// Escape in the font dialog of 星盘字体 or 文本字体 cancels the whole dialog: it closes, nothing changes and nothing is said.
TEST_F(ToolsTest, EscapeInTheFontDialogsCancelsThem) {
    auto dialogs = std::make_shared<RealFontDialog>();
    fake = dialogs;
    setDialogs(dialogs);
    TFrmMain& w = castWorked();
    struct {
        const char* command;
        std::function<std::pair<std::string, int>()> drawn;
    } rows[] = {
        {"N13", [] { return std::pair(TeravEx->fontName, TeravEx->fontSize); }},
        {"Omnusetfont", [&] { return std::pair(ss(w.Redt->font().family()), w.Redt->font().pointSize()); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.command);
        const auto before = r.drawn();
        bool stillOpen = false;
        QTimer::singleShot(0, [&] {
            auto* outer = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(outer, nullptr);
            auto* fd = outer->findChild<QFontDialog*>();
            // A size other than the drawn one, which Escape must not keep.
            QFont bigger = fd->currentFont();
            bigger.setPointSize(before.second + 3);
            fd->setCurrentFont(bigger);
            // Escape where the focus lies: the list of faces.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(fd->findChild<QListView*>(), &press);
            // A window left open (emptied) is closed here so the test goes on.
            stillOpen = outer->isVisible();
            if (stillOpen) outer->reject();
        });
        w.findChild<QAction*>(r.command)->trigger();
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(r.drawn(), before);
        EXPECT_TRUE(fake->texts().empty());
    }
}

// Each document the viewer shows opens in the viewer's own program on its file; a damaged one is told,
// never shown empty; other kinds go to the desktop's application.
TEST_F(ToolsTest, DocumentsOpenByKindAndAMissingOneIsTold) {
    dir->writeFile("doc/命理/a.HTM",
                   text::utf8ToGbk("<html><head><meta charset=\"gb2312\"></head><body><h1>星曜</h1><p>紫微</p></body></html>"));
    dir->writeFile("doc/命理/b.txt", text::utf8ToGbk("天府守命\r\n"));
    dir->writeFile("doc/命理/c.DOC", "x");
    writePdf(dir->path() + "doc/命理/d.pdf", "PDF");
    dir->writeFile("doc/命理/e.pdf", "not a pdf");
    dir->writeFile("doc/命理/gone.html", "<p>x</p>");
    TFrmMain& w = start();

    for (const char* name : {"a.HTM", "b.txt", "d.pdf"}) {
        SCOPED_TRACE(name);
        docItem(w, "命理", name)->trigger();
        EXPECT_TRUE(waitForViewer(*w.Documents));
        EXPECT_EQ(w.Documents->Path(), dir->path() + "doc/命理/" + name);
        w.Documents->End();
    }
    EXPECT_TRUE(fake->texts().empty());

    // A damaged document is told, never shown empty.
    docItem(w, "命理", "e.pdf")->trigger();
    EXPECT_FALSE(waitForViewer(*w.Documents));
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"无法显示e.pdf：PDF 文件无法读取"});

    // Other kinds go to the desktop's application; when there is none, that is said.
    fake->calls.clear();
    docItem(w, "命理", "c.DOC")->trigger();
    EXPECT_FALSE(w.Documents->Up());
    EXPECT_EQ(opened, std::vector<std::string>{dir->path() + "doc/命理/c.DOC"});
    EXPECT_TRUE(fake->texts().empty());
    openerWorks = false;
    docItem(w, "命理", "c.DOC")->trigger();
    EXPECT_EQ(fake->texts().size(), 1u);

    fake->calls.clear();
    std::remove((dir->path() + "doc/命理/gone.html").c_str());
    docItem(w, "命理", "gone.html")->trigger();
    EXPECT_FALSE(w.Documents->Up());
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].text, "文件丢失，无法显示！");
    EXPECT_EQ(fake->calls[0].caption, "文件丢失");
    EXPECT_EQ(fake->calls[0].buttons, MsgButtons::Ok);
}

TEST_F(ToolsTest, FontStepsKeepDateListsReadableAndTheMenuBarWithItsMenus) {
    struct Case {
        int step;
        bool menus;
    };
    for (const Case c : {Case{-3, false}, Case{6, false}, Case{6, true}}) {
        SCOPED_TRACE(c.step * 10 + c.menus);
        {
            IniFile s(dir->dat("set.ini"));
            s.WriteInteger("set", "iFontSizeVar", c.step);
            s.WriteBool("set", "bChangeMenuSize", c.menus);
        }
        const QFont menuBefore = QApplication::font("QMenu");
        TFrmMain& w = start();
        QApplication::processEvents();
        // Each date list shows its widest item whole.
        for (QComboBox* list : {w.CboM, w.CboD, w.CboH, w.CboMinute}) {
            QStyleOptionComboBox opt;
            opt.initFrom(list);
            const int room = list->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list).width();
            QFontMetrics fm(list->font());
            for (int i = 0; i < list->count(); ++i)
                ASSERT_GE(room, fm.horizontalAdvance(list->itemText(i))) << ss(list->itemText(i));
        }
        // The bar and its drop-down menus share one font: the menu font, or the scaled one on request.
        const QFont bar = w.menuBar()->font(), menu = w.MenuOption->font();
        EXPECT_EQ(QFontInfo(bar).pixelSize(), QFontInfo(menu).pixelSize());
        if (!c.menus) {
            EXPECT_EQ(QFontInfo(menu).pixelSize(), QFontInfo(menuBefore).pixelSize());
        }
        stop();
        QApplication::setFont(menuBefore, "QMenu");
        QApplication::setFont(menuBefore, "QMenuBar");
    }
}
