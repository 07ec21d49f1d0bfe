// The main window's text-pane popups (PopTerav, PopPingYu, PEdtScript), the reading pane's heading
// submenus, its print commands through the print window, and the modeless find and replace.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include "app/MainWindow.h"
#include "app/PrintPreview.h"
#include "app/TextPanes.h"
#include "platform/EmptySubmenus.h"
#include "platform/ModalRunner.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/UiDialogs.h"

namespace {

// Topic captions of the 本命断语 submenu; each caption is also the text HeadingMenuClick looks for in
// the reading pane.
const char* const kNatalTopicNames[10] = {"格局分析", "性格特征", "经济财富", "职业地位", "婚姻择偶",
                                          "体质健康", "祖业房产", "父母家人", "子女后代", "人际交往"};

// Object names of each pane's items, as the old forms named them: undo, copy, paste, cut, delete,
// select all, font of the selection, save as, and print.
struct PaneItemNames {
    const char* undo;
    const char* copy;
    const char* paste;
    const char* cut;
    const char* del;
    const char* all;
    const char* font;
    const char* save;
    const char* print;
};
const PaneItemNames kReadingItems = {"psendundo", "psendcopy", "psendpaste", "psendcut", "psenddel",
                                     "pRdtselall", "psend_setF", "psend_save", "psend_prt"};
const PaneItemNames kCommentItems = {"MenuItem21", "MenuItem3", "MenuItem4",  "MenuItem25", "MenuItem26",
                                     "MenuItem27", "MenuItem29", "MenuItem32", "MenuItem33"};
const PaneItemNames kScriptItems = {"MenuItem12", "MenuItem14", "MenuItem15", "MenuItem16", "MenuItem18",
                                    "MenuItem19", "MenuItem24", "MenuItem34", "MenuItem35"};

QAction* item(QMenu* m, const char* name, const QString& caption) {
    QAction* a = m->addAction(caption);
    a->setObjectName(name);
    return a;
}

}  // namespace

QMenu* TFrmMain::buildEditPopup(QTextEdit* pane, const QString& objectName, bool reading) {
    // The flag picks the reading names; otherwise only the name PopPingYu gets the comment names,
    // and any other name gets the script names.
    const PaneItemNames& n = reading ? kReadingItems : objectName == "PopPingYu" ? kCommentItems : kScriptItems;
    // Each handler runs inside guarded; f is captured by value, so the lambdas given below outlive
    // this call.
    auto on = [this](QAction* a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [this, f] { guarded(f); });
    };
    auto* m = new QMenu(this);
    m->setObjectName(objectName);
    if (reading) {
        // These members are set only here, and BuildNatalHeadingMenu and BuildDecadeHeadingMenu
        // use them, so the reading popup must be built before either runs.
        Menu_BenExplain = m->addMenu("本命断语");
        Menu_BenExplain->setObjectName("Menu_BenExplain");
        Menu_LiuExplain = m->addMenu("流年断语");
        Menu_LiuExplain->setObjectName("Menu_LiuExplain");
        // 流年断语 lists nothing until the first cast.
        empty_submenus::GreyWhileEmpty(Menu_BenExplain);
        empty_submenus::GreyWhileEmpty(Menu_LiuExplain);
        m->addSeparator();
        on(item(m, "N33", "查找"), [this] { N33Click(); });
        on(item(m, "N34", "替换"), [this] { N34Click(); });
        m->addSeparator();
    }
    on(item(m, n.undo, "撤销"), [pane] { pane->undo(); });
    if (!reading) m->addSeparator();
    on(item(m, n.copy, "复制"), [pane] { pane->copy(); });
    on(item(m, n.paste, "粘帖"), [pane] { pane->paste(); });
    on(item(m, n.cut, "剪切"), [pane] { pane->cut(); });
    // With no selection this deletes nothing; the edited cursor is set back so the caret stays
    // where the text was removed.
    on(item(m, n.del, "删除"), [pane] {
        QTextCursor c = pane->textCursor();
        c.removeSelectedText();
        pane->setTextCursor(c);
    });
    on(item(m, n.all, "全选"), [pane] { pane->selectAll(); });
    m->addSeparator();
    on(item(m, n.font, "设置选中文本"), [pane] { text_panes::SetSelectionFont(pane); });
    m->addSeparator();
    // The reading pane prints the selection or all of it through the print window; the other panes
    // print their whole text straight away.
    if (reading) {
        on(item(m, "psend_import", "导入命稿"), [pane] { text_panes::Import(pane); });
        on(item(m, n.save, "另存为"), [pane] { text_panes::SaveAs(pane); });
        m->addSeparator();
        on(item(m, "N36", "打印选择文字"), [this, pane] { PrintRichText(pane, false); });
        on(item(m, n.print, "打印全部"), [this, pane] { PrintRichText(pane, true); });
    } else {
        on(item(m, n.save, "另存为"), [pane] { text_panes::SaveAs(pane); });
        on(item(m, n.print, "打印"), [pane] { text_panes::PrintDirect(pane); });
    }
    // Qt emits this only under the Qt::CustomContextMenu policy and, for a scroll area such as
    // QTextEdit, gives p in viewport coordinates, hence the mapping through the viewport.
    connect(pane, &QWidget::customContextMenuRequested, this,
            [pane, m](const QPoint& p) { m->popup(pane->viewport()->mapToGlobal(p)); });
    return m;
}

// ---------------------------------------------------------------------------------------------
// Heading submenus

void TFrmMain::BuildNatalHeadingMenu() {
    // Clearing first lets a second call replace the items rather than add to them.
    Menu_BenExplain->clear();
    for (const char* name : kNatalTopicNames) {
        if (!*name) break;
        // Captions are shown as they are: no accelerator keys.
        QAction* a = Menu_BenExplain->addAction(QString(name).replace("&", "&&"));
        // The search key is the raw name, without the doubled ampersands.
        a->setData(QString(name));
        connect(a, &QAction::triggered, this, [this, a] { guarded([&] { HeadingMenuClick(a); }); });
    }
}

void TFrmMain::BuildDecadeHeadingMenu() {
    Menu_LiuExplain->clear();
    std::vector<std::string> lines;
    // ListDecades fills one caption per line; an empty line ends the menu.
    TeravEx->ListDecades(lines);
    bool first = true;
    for (const std::string& line : lines) {
        if (line.empty()) break;
        QAction* a = Menu_LiuExplain->addAction(qs(line).replace("&", "&&"));
        // The child limit's heading is that of the first year; a decade's is its caption before "：".
        std::string key = first ? std::string("1岁流年:") : line.substr(0, line.find("："));
        // Example: a line "A：B" gets the key "A"; a line without "：" keeps all of it, as find
        // gives npos and substr then takes the rest.
        a->setData(qs(key));
        connect(a, &QAction::triggered, this, [this, a] { guarded([&] { HeadingMenuClick(a); }); });
        first = false;
    }
}

void TFrmMain::HeadingMenuClick(QAction* item) {
    if (!item) return;
    QString key = item->data().toString();
    if (key.isEmpty()) return;
    QTextDocument* doc = Redt->document();
    // Searching from position 0 with default flags finds the first occurrence in the pane,
    // ignoring letter case; a missing heading leaves the pane as it was.
    QTextCursor found = doc->find(key, 0);
    if (found.isNull()) return;
    // To the end first, then back, so the heading ends at the top of the pane.
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    Redt->setTextCursor(end);
    Redt->ensureCursorVisible();
    QTextCursor at(doc);
    // The caret lands on the heading's start; the match is not left selected.
    at.setPosition(found.selectionStart());
    Redt->setTextCursor(at);
    Redt->ensureCursorVisible();
}

// ---------------------------------------------------------------------------------------------
// Printing through the print window

bool TFrmMain::PrintRichText(QTextEdit* pane, bool all) {
    // Both branches overwrite this one file under the application's dat folder, which the print
    // window gets as printFile.
    const std::string path = AppDir + "dat/prt_temp.rtf";
    bool written;
    if (all) {
        written = rich_text_file::SaveRtf(path, *pane->document());
    } else {
        QTextCursor sel = pane->textCursor();
        if (!sel.hasSelection()) {
            dialogs().showMessage("请先选择要打印的文字！");
            return false;
        }
        // The selection is on the clipboard afterwards, as after 复制.
        pane->copy();
        // A scratch document with the pane's default font holds the selection, so text without its
        // own font prints as the pane shows it.
        QTextDocument scratch;
        scratch.setDefaultFont(pane->document()->defaultFont());
        QTextCursor(&scratch).insertFragment(sel.selection());
        written = rich_text_file::SaveRtf(path, scratch);
    }
    if (!written) {
        dialogs().message("无法写入打印文件：" + path, "错误", MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    // The print window runs modally on the stack; true only says the file was written and the
    // window shown.
    TFrmPrint dlg(this);
    dlg.printFile = path;
    modal::exec(&dlg);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Find and replace in the reading pane

void TFrmMain::N33Click() {
    // Created once and parented to the main window; Find is connected only at creation, so
    // reopening adds no second connection and keeps the last search text.
    if (!DlgFind) {
        DlgFind = new TFindDialog(false, this);
        connect(DlgFind, &TFindDialog::Find, this, [this] { guarded([this] { DlgFindFind(); }); });
    }
    // raise brings a dialog already open behind the main window to the front.
    DlgFind->show();
    DlgFind->raise();
}

void TFrmMain::N34Click() {
    // As in N33Click; replace one and replace all differ only in the flag passed to
    // DlgReplaceReplace.
    if (!DlgReplace) {
        DlgReplace = new TFindDialog(true, this);
        connect(DlgReplace, &TFindDialog::Find, this, [this] { guarded([this] { DlgReplaceFind(); }); });
        connect(DlgReplace, &TFindDialog::ReplaceOne, this, [this] { guarded([this] { DlgReplaceReplace(false); }); });
        connect(DlgReplace, &TFindDialog::ReplaceAll, this, [this] { guarded([this] { DlgReplaceReplace(true); }); });
    }
    DlgReplace->show();
    DlgReplace->raise();
}

// Both dialogs search only the reading pane Redt.
void TFrmMain::DlgFindFind() { text_panes::FindNext(Redt, DlgFind->FindText(), DlgFind->Options()); }

void TFrmMain::DlgReplaceFind() { text_panes::FindNext(Redt, DlgReplace->FindText(), DlgReplace->Options()); }

void TFrmMain::DlgReplaceReplace(bool all) {
    // Replace trims both texts and replaces nothing if either ends up empty.
    text_panes::Replace(Redt, DlgReplace->FindText(), DlgReplace->ReplaceText(), DlgReplace->Options(), all);
}
