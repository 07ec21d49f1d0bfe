// The main window's tool and option commands: the chart-settings dialog, the reading pane's font and
// background, the knowledge file and documents, and the coordinates editor.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QTextEdit>

#include "app/ChartSettingsDialog.h"
#include "app/DocumentProcess.h"
#include "app/MainWindow.h"
#include "app/Skin.h"
#include "app/UiFontScaler.h"
#include "entry/CoordinatesWindow.h"
#include "platform/ModalRunner.h"
#include "platform/QtText.h"
#include "platform/Shell.h"
#include "platform/UiDialogs.h"
#include "viewer/DocumentViewer.h"

namespace {
const char* const kKnowledgeFile = "dat/zdzs.chm";
}  // namespace

void TFrmMain::connectToolCommands() {
    auto on = [this](QAction* a, void (TFrmMain::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    on(Omnusetcan, &TFrmMain::OmnusetcanClick);
    on(Osetmo, &TFrmMain::OsetmoClick);
    on(Omnusetfont, &TFrmMain::OmnusetfontClick);
    on(Omnusetcolor, &TFrmMain::OmnusetcolorClick);
    on(mnu_zs_guan, &TFrmMain::mnu_zs_guanClick);
    on(mnuT_dili, &TFrmMain::mnuT_diliClick);
    on(N15, &TFrmMain::N15Click);
    on(mnuH_help, &TFrmMain::mnuH_helpClick);
    // The knowledge file may be put in the folder while the program runs.
    MenuKnow->setToolTipsVisible(true);
    connect(MenuKnow, &QMenu::aboutToShow, this, [this] { UpdateKnowledgeItem(); });
}

void TFrmMain::UpdateKnowledgeItem() {
    // No knowledge file ships: the item says which file it needs rather than failing when pressed.
    const bool present = QFileInfo::exists(qs(AppDir + kKnowledgeFile));
    mnu_zs_guan->setEnabled(present);
    mnu_zs_guan->setToolTip(present ? QString("用桌面的查看程序打开 %1").arg(kKnowledgeFile)
                                    : QString("打开 %1：程序文件夹里还没有这个文件").arg(kKnowledgeFile));
}

void TFrmMain::OmnusetcanClick() {
    TFrmSetcan dlg(this);
    if (modal::exec(&dlg) != QDialog::Accepted || !bChartValid || !TeravEx) return;
    // The engine reads the options at every cast: cast the shown chart again so the change shows.
    if (!TeravEx->Cast(&inputRecord)) {
        CastRefused();
        dialogs().message(TeravEx->lastError, "错误", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    AfterCast();
}

void TFrmMain::OsetmoClick() {
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(10);
    SetTextFont(f);
    QPalette pal = Redt->palette();
    pal.setColor(QPalette::Base, Qt::white);
    Redt->setPalette(pal);
    if (TeravEx && TeravEx->SetFontSize(11, "宋体")) {
        chartSizeChosen = true;
        dialogs().showMessage("设置成功，请重新排盘！");
    } else dialogs().showMessage("字体设置失败：字体过大或者过小、画板无法绘制！");
}

void TFrmMain::OmnusetfontClick() {
    FontSpec current;
    current.name = ss(Redt->font().family());
    current.size = Redt->font().pointSize() > 0 ? Redt->font().pointSize() : 10;
    std::optional<FontSpec> chosen = dialogs().chooseFont(current);
    if (!chosen) return;
    // Face and size only: the dialog's colour and style are not taken.
    QFont f = Redt->font();
    f.setFamily(qs(chosen->name));
    if (chosen->size > 0) f.setPointSize(chosen->size);
    SetTextFont(f);
    dialogs().showMessage("设置完成");
}

void TFrmMain::SetTextFont(const QFont& f) {
    Redt->setFont(f);
    RedtParser->setFont(f);
}

void TFrmMain::OmnusetcolorClick() {
    std::optional<uint32_t> chosen = dialogs().chooseColor(colorToBgr(Redt->palette().color(QPalette::Base)));
    if (!chosen) return;
    QPalette pal = Redt->palette();
    pal.setColor(QPalette::Base, bgrToColor(*chosen));
    Redt->setPalette(pal);
    dialogs().showMessage("设置完成");
}

void TFrmMain::mnu_zs_guanClick() {
    const std::string path = AppDir + kKnowledgeFile;
    // Said rather than silent: no knowledge file ships with the program, and a user pressing the
    // item should learn why nothing opens.
    if (!QFileInfo::exists(qs(path))) {
        dialogs().message("文件丢失，无法显示！", "文件丢失", MsgButtons::Ok, MsgIcon::None);
        return;
    }
    if (!shell::openPath(path)) dialogs().showMessage("无法启动查看程序，没能打开：" + path);
}

void TFrmMain::mnuT_diliClick() {
    // The panel's city list is not refreshed: new coordinates count once a province is chosen again.
    TFrmDiLi dlg(this, UiFont);
    dlg.ShowPlace(CboProv->currentIndex(), ss(CboCity->currentText()));
    modal::exec(&dlg);
}

void TFrmMain::DocMenuClick(QAction* item) {
    if (!item) return;
    auto* folder = qobject_cast<QMenu*>(item->parent());
    if (!folder) return;
    const std::string name = ss(item->data().toString());
    const std::string path = AppDir + "doc/" + ss(folder->property("docFolder").toString()) + "/" + name;
    if (!QFileInfo::exists(qs(path))) {
        dialogs().message("文件丢失，无法显示！", "文件丢失", MsgButtons::Ok, MsgIcon::None);
        return;
    }
    if (TFrmHtml::KindOf(path) == TFrmHtml::Kind::Other) {
        // Kinds this program cannot show go to the desktop's own application for them.
        if (!shell::openPath(path)) dialogs().showMessage("没有找到能打开这个文件的程序：" + name);
        return;
    }
    DocumentProcess::Look look;
    if (UiFont) {
        look.fontStep = UiFont->sizeStep;
        look.menuFont = UiFont->changeMenuFont;
    }
    if (SkinData && SkinData->Active()) look.skin = SkinData->Path();
    Documents->Show(path, look);
}
