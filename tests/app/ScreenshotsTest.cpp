// Pictures of the settings dialog, the main window in every shipped skin and at the font steps, and
// the document viewer, for a person to look at:
// TERAV_SCREENSHOT_DIR=/tmp/shots app_test --gtest_filter=*Screenshots*
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <QTreeWidget>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/ChartSettingsDialog.h"
#include "app/FlowTimePicker.h"
#include "app/ReferenceWindows.h"
#include "app/Skin.h"
#include "app/TextPanes.h"
#include "cases/SearchDialogs.h"
#include "chart/ChartEngine.h"
#include "entry/PerpetualCalendar.h"
#include "platform/QtText.h"
#include "platform/QtUiDialogs.h"
#include "platform/TextTone.h"
#include "tests/app/MainWindowFixture.h"
#include "viewer/DocumentViewer.h"

namespace {
// The window under a grey bar with its caption, as a title bar shows it.
QImage captioned(QWidget* w) {
    QImage shot(w->width(), w->height() + 30, QImage::Format_RGB32);
    shot.fill(Qt::darkGray);
    QPainter p(&shot);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, shot.width(), 30), Qt::AlignCenter, w->windowTitle());
    p.drawImage(0, 30, w->grab().toImage());
    return shot;
}

QString shotDir() {
    const char* out = std::getenv("TERAV_SCREENSHOT_DIR");
    return out && *out ? QString::fromLocal8Bit(out) + "/" : QString();
}
}  // namespace

TEST_F(MainWindowTest, Screenshots) {
    const QString folder = shotDir();
    if (folder.isEmpty()) GTEST_SKIP() << "TERAV_SCREENSHOT_DIR not set";
    // Every .skn file shipped next to the built program is copied into the test's own skins
    // folder, so the Opt_Skin menu below has those skins to offer; QFile::copy leaves a file alone
    // if one of that name is already there.
    const QString skins = qs(builtProgramDir() + "skins/");
    for (const QFileInfo& fi : QDir(skins).entryInfoList({"*.skn"}, QDir::Files))
        QFile::copy(fi.filePath(), qs(dir->path() + "skins/") + fi.fileName());
    QDir().mkpath(qs(dir->path() + "doc"));
    {
        // The inner block ends the life of z before start() runs, so the 1366 by 740 window size
        // is written before the main window reads it.
        IniFile z = zdinit();
        z.WriteInteger("window", "width", 1366);
        z.WriteInteger("window", "height", 740);
    }
    TFrmMain& w = start();
    w.EdtYear->setText("1988");
    w.CboM->setCurrentIndex(2);
    w.CboD->setCurrentIndex(14);
    // The first cast runs while tab 0 is in front; the second, on the next CboD index, runs with
    // tab 1 in front, so the grab shows the reading pane filled while it is visible.
    w.BtnpaiClick();
    // The reading written while its tab is in front.
    w.PageMain->setCurrentIndex(1);
    w.CboD->setCurrentIndex(15);
    w.BtnpaiClick();
    // Pending paint and layout events are handled here so the grab shows the new state and not the
    // previous one.
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(folder + "reading_pane.png"));
    w.PageMain->setCurrentIndex(0);

    {
        // The dialog lives only inside this block, so it is destroyed before the skin loop builds
        // one of its own for each skin.
        TFrmSetcan d(&w);
        d.show();
        EXPECT_TRUE(d.grab().save(folder + "settings_dialog.png"));
        d.hide();
    }
    // Each action of the skin menu except separators is applied in turn, and every grab in this
    // loop body is taken under that skin.
    for (QAction* a : w.Opt_Skin->actions()) {
        if (a->isSeparator()) continue;
        w.SkinMenuClick(a);
        QApplication::processEvents();
        // The action whose skinTag property is 1 gets the file tag "system"; every other action
        // uses its data string, so a skin whose data is "x" gives skin_x.png, skin_x_settings.png
        // and so on.
        const QString name = a->property("skinTag").toInt() == 1 ? "system" : a->data().toString();
        EXPECT_TRUE(w.grab().save(folder + "skin_" + name + ".png"));
        TFrmSetcan d(&w);
        d.show();
        EXPECT_TRUE(d.grab().save(folder + "skin_" + name + "_settings.png"));
        d.hide();
        // The option menu pops up at (100, 20) in window coordinates, mapped to the screen. It is
        // grabbed and then hidden, so it is not still open when the next skin is applied.
        w.MenuOption->popup(w.mapToGlobal(QPoint(100, 20)));
        QApplication::processEvents();
        EXPECT_TRUE(w.MenuOption->grab().save(folder + "skin_" + name + "_menu.png"));
        w.MenuOption->hide();
        TFrmHtml v(&w, UiFont);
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
        // Shows a window, lets it paint, saves it under the current skin's tag with the given
        // label, and hides it again.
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

    // All files under the doc folder, subfolders included, are walked; files whose kind is Other
    // are skipped, and n counts only the pages shown, so the files are doc_1.png, doc_2.png, and
    // so on, in iterator order.
    const QString docs = qs(builtProgramDir() + "doc");
    QDirIterator it(docs, QDir::Files, QDirIterator::Subdirectories);
    int n = 0;
    while (it.hasNext()) {
        const std::string path = ss(it.next());
        if (TFrmHtml::KindOf(path) == TFrmHtml::Kind::Other) continue;
        TFrmHtml v(&w, UiFont);
        // ASSERT ends the test at the first page that fails to load, so later pages get no shots.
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
    // Each step, -3, 0 and 6, gets a fresh main window: the settings are written, start() builds
    // the window, and stop() closes it at the end of the pass before the next start().
    for (int step : {-3, 0, 6}) {
        {
            // Both IniFiles go out of scope before start(), so the font step and the window size
            // are written before the window reads them.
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
        // The minute popup is opened and closed before the panel is grabbed, so the shot shows the
        // panel after that popup has been used.
        w.CboMinute->hidePopup();
        EXPECT_TRUE(w.Panel2->grab().save(folder + QString("panel_step%1.png").arg(step)));
        stop();
    }
}

// The dialogs and states a user meets around casting, printing and places, for a look:
// TERAV_SCREENSHOT_DIR=/tmp/shots app_test --gtest_filter=*ScreenshotsOfDialogsAndStates*
TEST_F(MainWindowTest, ScreenshotsOfDialogsAndStates) {
    const QString folder = shotDir();
    if (folder.isEmpty()) GTEST_SKIP() << "TERAV_SCREENSHOT_DIR not set";
    {
        IniFile z = zdinit();
        z.WriteInteger("window", "width", 1200);
        z.WriteInteger("window", "height", 700);
        z.WriteInteger("window", "state", 0);
    }
    // Three cases are seeded, and case 2 is picked from the tree further down.
    seedCases(3);
    TFrmMain& w = castWorked();
    // The real font dialog of 星盘字体, shown on the face the chart is drawn in.
    struct RealFontDialog : FakeUiDialogs {
        std::optional<FontSpec> chooseFont(const FontSpec& initial) override { return real.chooseFont(initial); }
        QtUiDialogs real;
    };
    setDialogs(std::make_shared<RealFontDialog>());
    // A zero-delay timer fires only once an event loop runs, which here is the loop of the modal
    // font dialog opened by N13Click; it grabs that dialog and rejects it, so N13Click can return.
    QTimer::singleShot(0, [&] {
        auto* outer = static_cast<QDialog*>(QApplication::activeModalWidget());
        outer->grab().save(folder + "chart_font_dialog.png");
        outer->reject();
    });
    w.N13Click();
    // The fake dialogs are put back, so no later step opens a real font dialog.
    setDialogs(fake);

    // A refused cast: the earlier chart greyed.
    w.EdtYear->setText("2023");
    w.CboM->setCurrentIndex(1);
    w.CboD->setCurrentIndex(28);
    w.BtnpaiClick();
    QApplication::processEvents();
    w.grab().save(folder + "refused_cast.png");

    // The tree after an opened case and a pasted other person.
    w.Tree->expandAll();
    w.Tree->setCurrentItem(w.FindCaseNode(2));
    w.pop_ming_paiClick();
    QApplication::processEvents();
    w.grab().save(folder + "case_opened.png");
    // This clipboard text is what N26Click reads for the other person before the cast.
    QGuiApplication::clipboard()->setText("orvane_mingli_data#1990 6 7 8 9 1#0#李四#0 1");
    w.N26Click();
    w.BtnpaiClick();
    QApplication::processEvents();
    w.grab().save(folder + "other_person_pasted.png");

    // Boxes as the real dialogs show them.
    auto box = [&](const std::string& text, const std::string& caption, const QString& file,
                   MsgIcon icon = MsgIcon::None) {
        QMessageBox b(&w);
        QtUiDialogs::SetUpMessageBox(b, text, caption, MsgButtons::Ok, icon, MsgResult::Ok);
        b.show();
        QApplication::processEvents();
        b.grab().save(folder + file);
    };
    box("已打印到文件：" + dir->path() + "print.pdf", "OrvaneTerav", "printed_to_file.png");
    box("打印错误，请检查打印设备！\n无法写入文件：" + dir->path() + "no/such/folder/print.pdf（文件夹不存在）", "打印错误",
        "print_failed.png", MsgIcon::Error);
    box("成功备份，已保存到/home/someone/Documents/\u2060O\u2060r\u2060v\u2060a\u2060n\u2060e\u2060T\u2060e\u2060r\u2060a\u2060v"
        "\u2060_\u2060备\u2060份\u2060_\u20602\u20600\u20602\u20604\u2060年\u20601\u20602\u2060月\u20603\u20601\u2060日\u2060"
        "1\u20600\u2060时\u20603\u20600\u2060分\u20601\u20601\u2060秒/目录下",
        "OrvaneTerav", "backup_done.png");

    // 经纬度设置 on the panel's place.
    w.SelectPlaceByNames("北京市", "海淀区", "");
    // The hook gets the dialog itself, shows it and grabs it, then returns Rejected as an int.
    modal::setHook("FrmDiLi", [&](QDialog* d) {
        d->show();
        QApplication::processEvents();
        d->grab().save(folder + "coordinates_on_panel_place.png");
        return int(QDialog::Rejected);
    });
    w.mnuT_diliClick();

    // The star text of 紫微, its name in the caption.
    modal::setHook("FrmStarText", [&](QDialog* d) {
        d->show();
        QApplication::processEvents();
        captioned(d).save(folder + "star_text.png");
        return int(QDialog::Accepted);
    });
    w.CboPanStyle->setCurrentIndex(0);
    castWorked(w);
    int cx, cy;
    // The click point comes from the life branch cell's origin. For example, with cx = 100,
    // cellWidth = 120, columnStep = 20, cy = 50 and marginY = 8, the click lands at (100 + 60 - 20
    // + 2, 50 + 8 + 2) = (142, 60).
    TeravEx->CellOrigin(TeravEx->LifeBranch(), &cx, &cy);
    w.ImgMouseDown(Qt::LeftButton, cx + TeravEx->cellWidth / 2 - TeravEx->columnStep + 2, cy + TeravEx->marginY + 2);
    // The hooks are cleared so that modal dialogs opened later are not caught by them.
    modal::clearHooks();

    // 另存为 of the chart in the real file dialog: its title and the folder it starts in.
    struct RealSaveDialog : FakeUiDialogs {
        std::optional<FileChoice> saveFile(const std::string& t, const std::string& f, const std::string& d,
                                           const std::string& n, int i) override {
            return real.saveFile(t, f, d, n, i);
        }
        QtUiDialogs real;
    };
    setDialogs(std::make_shared<RealSaveDialog>());
    // The dialog is resized to 760 by 460 before captioned adds its 30-pixel bar, which gives a
    // 760 by 490 image.
    QTimer::singleShot(0, [&] {
        auto* dlg = static_cast<QDialog*>(QApplication::activeModalWidget());
        dlg->resize(760, 460);
        QApplication::processEvents();
        captioned(dlg).save(folder + "save_picture_dialog.png");
        dlg->reject();
    });
    w.pimgsaveClick();
    setDialogs(fake);

    // The chart and the reading printed to PDF files, to be looked at with a PDF viewer.
    fake->printAnswer = true;
    std::string pdf = ss(folder) + "chart.pdf";
    fake->printChoice = [&pdf](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(qs(pdf));
    };
    w.pimgprtClick();
    pdf = ss(folder) + "reading.pdf";
    text_panes::PrintDirect(w.Redt);
    // The last message the fake recorded must name the reading's PDF path, which shows the second
    // print went to the new file name.
    EXPECT_EQ(fake->texts().back(), "已打印到文件：" + pdf);
}
