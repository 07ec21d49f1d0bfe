// Pictures of the settings dialog, the main window in every shipped skin and at the font steps, and
// the document viewer, for a person to look at:
// TERAV_SCREENSHOT_DIR=/tmp/shots app_test --gtest_filter=*Screenshots*
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/ChartSettingsDialog.h"
#include "app/DocumentViewer.h"
#include "app/FlowTimePicker.h"
#include "app/ReferenceWindows.h"
#include "cases/SearchDialogs.h"
#include "entry/PerpetualCalendar.h"
#include "app/Skin.h"
#include "platform/QtText.h"
#include "platform/TextTone.h"
#include "tests/app/MainWindowFixture.h"

namespace {
QString shotDir() {
    const char* out = std::getenv("TERAV_SCREENSHOT_DIR");
    return out && *out ? QString::fromLocal8Bit(out) + "/" : QString();
}
}  // namespace

TEST_F(MainWindowTest, Screenshots) {
    const QString folder = shotDir();
    if (folder.isEmpty()) GTEST_SKIP() << "TERAV_SCREENSHOT_DIR not set";
    const QString skins = qs(builtProgramDir() + "skins/");
    for (const QFileInfo& fi : QDir(skins).entryInfoList({"*.skn"}, QDir::Files))
        QFile::copy(fi.filePath(), qs(dir->path() + "skins/") + fi.fileName());
    QDir().mkpath(qs(dir->path() + "doc"));
    {
        IniFile z = zdinit();
        z.WriteInteger("window", "width", 1366);
        z.WriteInteger("window", "height", 740);
    }
    TFrmMain& w = start();
    w.EdtYear->setText("1988");
    w.CboM->setCurrentIndex(2);
    w.CboD->setCurrentIndex(14);
    w.BtnpaiClick();
    // The reading written while its tab is in front.
    w.PageMain->setCurrentIndex(1);
    w.CboD->setCurrentIndex(15);
    w.BtnpaiClick();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(folder + "reading_pane.png"));
    w.PageMain->setCurrentIndex(0);

    {
        TFrmSetcan d(&w);
        d.show();
        EXPECT_TRUE(d.grab().save(folder + "settings_dialog.png"));
        d.hide();
    }
    for (QAction* a : w.Opt_Skin->actions()) {
        if (a->isSeparator()) continue;
        w.SkinMenuClick(a);
        QApplication::processEvents();
        const QString name = a->property("skinTag").toInt() == 1 ? "system" : a->data().toString();
        EXPECT_TRUE(w.grab().save(folder + "skin_" + name + ".png"));
        TFrmSetcan d(&w);
        d.show();
        EXPECT_TRUE(d.grab().save(folder + "skin_" + name + "_settings.png"));
        d.hide();
        w.MenuOption->popup(w.mapToGlobal(QPoint(100, 20)));
        QApplication::processEvents();
        EXPECT_TRUE(w.MenuOption->grab().save(folder + "skin_" + name + "_menu.png"));
        w.MenuOption->hide();
        TFrmHtml v(&w);
        v.Navigate(builtProgramDir() + "doc/使用说明/2 排盘设置.html");
        v.resize(900, 600);
        v.show();
        EXPECT_TRUE(v.grab().save(folder + "skin_" + name + "_viewer.png"));
        v.hide();
        // The other windows with texts of their own colours.
        w.BtoSave->setText("存旧");
        text_tone::Set(w.BtoSave, text_tone::kBlue);
        EXPECT_TRUE(w.Panel2->grab().save(folder + "skin_" + name + "_panel_stored.png"));
        text_tone::Set(w.BtoSave, nullptr);
        auto grabWindow = [&](QWidget& win, const char* what) {
            win.show();
            QApplication::processEvents();
            EXPECT_TRUE(win.grab().save(folder + "skin_" + name + "_" + what + ".png"));
            win.hide();
        };
        TFrmWnl calendar;
        TYiDate day{1988, 3, 15, 10, 30};
        calendar.ShowDate(&day);
        grabWindow(calendar, "calendar");
        TFrmKnow lookUp;
        grabWindow(lookUp, "lookup");
        TFrmSearchEx search;
        grabWindow(search, "search");
        TFrmClickXian picker;
        grabWindow(picker, "flowpicker");
    }

    const QString docs = qs(builtProgramDir() + "doc");
    QDirIterator it(docs, QDir::Files, QDirIterator::Subdirectories);
    int n = 0;
    while (it.hasNext()) {
        const std::string path = ss(it.next());
        if (TFrmHtml::KindOf(path) == TFrmHtml::Kind::Other) continue;
        TFrmHtml v(&w);
        ASSERT_TRUE(v.Navigate(path));
        v.show();
        QApplication::processEvents();
        EXPECT_TRUE(v.grab().save(folder + QString("doc_%1.png").arg(++n)));
        v.hide();
    }
}

TEST_F(MainWindowTest, ScreenshotsAtFontSteps) {
    const QString folder = shotDir();
    if (folder.isEmpty()) GTEST_SKIP() << "TERAV_SCREENSHOT_DIR not set";
    for (int step : {-3, 0, 6}) {
        {
            IniFile s(dir->dat("set.ini"));
            s.WriteInteger("set", "iFontSizeVar", step);
            IniFile z = zdinit();
            z.WriteInteger("window", "width", 1366);
            z.WriteInteger("window", "height", 740);
        }
        TFrmMain& w = start();
        w.EdtYear->setText("1988");
        w.BtnpaiClick();
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(folder + QString("main_step%1.png").arg(step)));
        w.MenuOption->popup(w.mapToGlobal(QPoint(100, 20)));
        QApplication::processEvents();
        EXPECT_TRUE(w.MenuOption->grab().save(folder + QString("menu_step%1.png").arg(step)));
        w.MenuOption->hide();
        w.CboMinute->showPopup();
        QApplication::processEvents();
        w.CboMinute->hidePopup();
        EXPECT_TRUE(w.Panel2->grab().save(folder + QString("panel_step%1.png").arg(step)));
        stop();
    }
}
