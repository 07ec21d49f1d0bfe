/*
 * Edits a script file as text and browses a help document of script functions, in a two-tab
 * dialog. FormShow runs at the first show: it reads the file, turns its bytes into text with
 * TextFromFile, keeps the bytes and the shown text as a baseline, applies the editor font from the
 * ini file and fills the function list. ToolButton1Click writes the kept bytes back when the text
 * is unchanged and otherwise converts it with FileBytes, asking first when the file holds content
 * the editor cannot keep. On the help tab, the list, the name box, the toolbar button and the find
 * dialog all end in a search of the help document. Closing goes through done, which may save first
 * or keep the window open.
 */
#include "app/ScriptEditor.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/TextPanes.h"
#include "app/UiFontScaler.h"
#include "app/MainWindow.h"
#include "platform/AppPaths.h"
#include "platform/FileWrite.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/QtUiDialogs.h"
#include "platform/RichTextFile.h"
#include "platform/SystemCause.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"
#include "platform/UiDialogs.h"
#include "script/LuaMachine.h"

namespace script_editor {

// Turns file bytes into editor text: drops a fixed three-byte prefix, converts with
// text::toUtf8Guess, and makes every line end a single '\n'. For "x\r\ny\r" the breaks become
// "x\ny\n", and the final one is chopped, giving "x\ny".
QString TextFromFile(const std::string& bytes) {
    std::string_view b(bytes);
    if (b.substr(0, 3) == "\xEF\xBB\xBF") b.remove_prefix(3);
    QString t = qs(text::toUtf8Guess(b));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    // The end of the last line closes it; it does not open an empty line.
    if (t.endsWith(QChar('\n'))) t.chop(1);
    return t;
}

// The reverse of TextFromFile: each line is converted to GBK and ended with "\r\n", the last line
// too, so "a\nb" becomes "a\r\nb\r\n" and reads back as "a\nb". Empty text writes an empty file,
// not one bare line end.
std::string FileBytes(const QString& text) {
    if (text.isEmpty()) return {};
    std::string out;
    for (const QString& line : text.split(QChar('\n'))) {
        out += text::utf8ToGbk(ss(line));
        out += "\r\n";
    }
    return out;
}

// The line is 1-based as passed in; the column is one more than text::gbkLength of the text before
// the caret, so a caret at the start of a line shows 列=1.
QString CaretText(int line, const QString& lineBeforeCaret) {
    return QString("行=%1   列=%2").arg(line).arg(text::gbkLength(ss(lineBeforeCaret)) + 1);
}

// True when decoding loses nothing: valid UTF-8 passes at once, and any other bytes pass only when
// converting them to UTF-8 and back to GBK gives the same bytes.
bool KeepsBytes(const std::string& bytes) {
    if (text::isValidUtf8(bytes)) return true;
    // GB18030 reads back exactly what it wrote; a byte that is no character reads as '?' and is lost.
    return text::utf8ToGbk(text::gbkToUtf8(bytes)) == bytes;
}

std::vector<std::string> ScriptHelpNames() {
    std::vector<std::string> names;
    // One name for each entry of the script function table, in table order; these fill the help
    // tab's list.
    for (int i = 0; i < ScriptFunctionCount; ++i) names.emplace_back(ScriptFunctions[i].name);
    return names;
}

}  // namespace script_editor

using namespace script_editor;

namespace {
const char* const NotFoundMessage = "找不到这个函数名！";
}

// Asked before saving an edited text when keepsBytes_ is false; the default answer is No.
const char* const LossyFileQuestion =
    "这个脚本文件里有编辑器无法保留的内容（不是 GBK 或 UTF-8 文字的字节，或编辑器显示不了的字符），"
    "保存后它们会被替换。仍要保存吗？";

TFrmScriptEdit::TFrmScriptEdit(QWidget* owner) : QDialog(owner) {
    setObjectName("FrmScriptEdit");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(1000, 800);
    QFont windowFont(QStringLiteral("宋体"));
    windowFont.setPixelSize(14);
    setFont(windowFont);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    v->addWidget(PageControl);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    auto* l1 = new QVBoxLayout(TabSheet1);
    l1->setContentsMargins(0, 0, 0, 0);
    l1->setSpacing(0);
    ToolBar1 = new QToolBar(TabSheet1);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolButton1 = ToolBar1->addAction("保存");
    ToolButton1->setObjectName("ToolButton1");
    ToolButton1->setToolTip("保存 (Ctrl+S)");
    ToolButton2 = ToolBar1->addAction("设置字体");
    ToolButton2->setObjectName("ToolButton2");
    ToolButton2->setToolTip("设置字体");
    ToolBar1->addSeparator();
    ToolButton4 = ToolBar1->addAction("函数说明");
    ToolButton4->setObjectName("ToolButton4");
    ToolButton4->setToolTip("函数说明：先在脚本中选中函数名");
    l1->addWidget(ToolBar1);
    Memo1 = new QPlainTextEdit(TabSheet1);
    Memo1->setObjectName("Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setTabChangesFocus(false);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    l1->addWidget(Memo1, 1);
    StatusBar1 = new QStatusBar(TabSheet1);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusText = new QLabel(StatusBar1);
    StatusText->setObjectName("StatusText");
    StatusBar1->addWidget(StatusText, 1);
    l1->addWidget(StatusBar1);
    PageControl->addTab(TabSheet1, "脚本编辑");

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    auto* l2 = new QHBoxLayout(TabSheet2);
    l2->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, TabSheet2);
    auto* left = new QWidget(split);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(2, 2, 2, 2);
    ChkFun = new QListWidget(left);
    ChkFun->setObjectName("ChkFun");
    ll->addWidget(ChkFun, 1);
    LblName = new QLabel("函数名", left);
    LblName->setObjectName("LblName");
    ll->addWidget(LblName);
    EdtName = new QLineEdit(left);
    EdtName->setObjectName("EdtName");
    EdtName->setToolTip("回车查找");
    LblName->setBuddy(EdtName);
    ll->addWidget(EdtName);
    // Read-only help text that the mouse and the keyboard can still select, so the copy and
    // select-all menu items have something to act on.
    Redt = new QTextEdit(split);
    Redt->setObjectName("Redt");
    Redt->setReadOnly(true);
    Redt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Redt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Redt->setContextMenuPolicy(Qt::CustomContextMenu);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 800});
    l2->addWidget(split);
    PageControl->addTab(TabSheet2, "解释语言");

    pMenuEdt = new QMenu(this);
    pMenuEdt->setObjectName("pMenuEdt");
    QAction* n2 = pMenuEdt->addAction("查找");
    n2->setObjectName("N2");
    QAction* copy = pMenuEdt->addAction("复制");
    copy->setObjectName("MenuItem9");
    QAction* selectAll = pMenuEdt->addAction("全选");
    selectAll->setObjectName("MenuItem13");

    // Wraps each handler so that a std::exception is reported in an error dialog instead of
    // leaving the Qt slot.
    auto guard = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            dialogs().error(system_cause::OfException(e));
        }
    };
    connect(ToolButton1, &QAction::triggered, this, [this, guard] { guard([this] { ToolButton1Click(); }); });
    connect(ToolButton2, &QAction::triggered, this, [this, guard] { guard([this] { ToolButton2Click(); }); });
    connect(ToolButton4, &QAction::triggered, this, [this, guard] { guard([this] { ToolButton4Click(); }); });
    // Ctrl+S anywhere in the window, once for each press.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setObjectName("SaveShortcut");
    save->setContext(Qt::WindowShortcut);
    save->setAutoRepeat(false);
    connect(save, &QShortcut::activated, this, [this, guard] { guard([this] { ToolButton1Click(); }); });
    connect(Memo1, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateStatusBar(); });
    connect(ChkFun, &QListWidget::itemClicked, this,
            [this, guard](QListWidgetItem* item) { guard([this, item] { ChkFunClick(item); }); });
    // Items checked by the name search are drawn in blue, and unchecked ones in black.
    connect(ChkFun, &QListWidget::itemChanged, this, [](QListWidgetItem* item) {
        item->setForeground(item->checkState() == Qt::Checked ? QColor(Qt::blue) : QColor(Qt::black));
    });
    connect(EdtName, &QLineEdit::returnPressed, this, [this, guard] { guard([this] { EdtNameKeyDown(); }); });
    // The menu opens at the click point, mapped from the viewport's coordinates to the screen's.
    connect(Redt, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pMenuEdt->popup(Redt->viewport()->mapToGlobal(p)); });
    connect(n2, &QAction::triggered, this, [this, guard] { guard([this] { N2Click(); }); });
    connect(copy, &QAction::triggered, Redt, &QTextEdit::copy);
    connect(selectAll, &QAction::triggered, Redt, &QTextEdit::selectAll);
}

TFrmScriptEdit::~TFrmScriptEdit() = default;

void TFrmScriptEdit::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // FormShow runs at the first show only; later shows of the same dialog keep the loaded text
    // and its edits.
    if (shown_) return;
    shown_ = true;
    try {
        FormShow();
    } catch (const std::exception& ex) {
        dialogs().error(system_cause::OfException(ex));
    }
}

void TFrmScriptEdit::FormShow() {
    if (UiFont) UiFont->ApplyToForm(this, nullptr);
    ini = std::make_unique<IniFile>(app_paths::DatDir() + "bzinit.ini");
    std::string bytes;
    const file_write::ReadStatus status = file_write::readRegularFile(FileName, text_bounds::MaxBytes, &bytes);
    QString script = TextFromFile(bytes);
    // The read takes at most text_bounds::MaxBytes. Any status other than Read, or decoded text
    // beyond rich_text_file's bounds, leaves the editor empty and read-only, with saving disabled.
    // Unreadable gets its own message, and every other failure is reported as too large.
    if (status != file_write::ReadStatus::Read || !rich_text_file::WithinBounds(script)) {
        dialogs().error(status == file_write::ReadStatus::Unreadable ? "无法读取脚本文件：" + FileName
                                                                     : rich_text_file::TooLargeMessage(FileName));
        script.clear();
        bytes.clear();
        Memo1->setReadOnly(true);
        ToolButton1->setEnabled(false);
    }
    Memo1->setPlainText(script);
    // What a save without an edit writes back; and whether the text shown holds all of it.
    fileBytes_ = std::move(bytes);
    shownText_ = Memo1->toPlainText();
    // The widget may not hold the script exactly as given; when what it shows differs, the file
    // counts as not kept even if its bytes convert cleanly.
    keepsBytes_ = KeepsBytes(fileBytes_) && shownText_ == script;
    Memo1->setFocus();
    UpdateStatusBar();
    applyFont();
    // Cleared last, after the text and the font are set, so FormClose only asks about edits the
    // user made.
    Memo1->document()->setModified(false);

    // The function list: three points above the window's font, rows a fifth taller than the font.
    QFont listFont = font();
    // A font set in pixels has no point size, so it grows by 4 pixels instead of 3 points.
    if (listFont.pointSizeF() > 0) listFont.setPointSizeF(listFont.pointSizeF() + 3);
    else listFont.setPixelSize(listFont.pixelSize() + 4);
    ChkFun->setFont(listFont);
    // Row height is 1.2 times the list font's line height, truncated, so a 20-pixel line gives
    // 24-pixel rows.
    const int rowHeight = static_cast<int>(QFontMetrics(listFont).height() * 1.2);
    // The help document comes from 解释语言.rtf in the data directory, and the view is put at its
    // start.
    rich_text_file::Load(app_paths::DatDir() + "解释语言.rtf", Redt->document());
    Redt->moveCursor(QTextCursor::Start);
    ChkFun->clear();
    for (const std::string& name : ScriptHelpNames()) {
        auto* item = new QListWidgetItem(qs(name), ChkFun);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(-1, rowHeight));
    }
}

void TFrmScriptEdit::applyFont() {
    // Settings come from the edit section of bzinit.ini, defaulting to 宋体 at size 10; a stored
    // size of zero or less also falls back to 10.
    QFont f(qs(ini->ReadString("edit", "name", "宋体")));
    int size = ini->ReadInteger("edit", "size", 10);
    f.setPointSize(size > 0 ? size : 10);
    // Only style 1 means bold; any other stored value gives a regular font.
    f.setBold(ini->ReadInteger("edit", "style", 0) == 1);
    Memo1->setFont(f);
    const int color = ini->ReadInteger("edit", "color", 0);
    // A negative value is one of the old system colours: black.
    QPalette p = Memo1->palette();
    p.setColor(QPalette::Text, color < 0 ? QColor(Qt::black) : bgrToColor(static_cast<uint32_t>(color)));
    Memo1->setPalette(p);
}

bool TFrmScriptEdit::ToolButton1Click() {
    // A refused or unreadable file is read-only, so nothing is written and the caller sees a
    // failed save.
    if (Memo1->isReadOnly()) return false;
    const QString text = Memo1->toPlainText();
    // Unedited, the file keeps its bytes as they were, whatever its encoding and line ends.
    const bool edited = text != shownText_;
    if (edited && !keepsBytes_ &&
        dialogs().message(LossyFileQuestion, "提示", MsgButtons::YesNo, MsgIcon::Warning, MsgResult::No) != MsgResult::Yes)
        return false;
    const std::string bytes = edited ? FileBytes(text) : fileBytes_;
    if (!file_write::replaceFile(FileName, bytes)) {
        dialogs().error("无法保存脚本文件：" + FileName);
        return false;
    }
    // The saved bytes and text become the new baseline for the next unedited save.
    fileBytes_ = bytes;
    shownText_ = text;
    keepsBytes_ = keepsBytes_ || edited;  // what it wrote itself reads back as it is
    Memo1->document()->setModified(false);
    dialogs().showMessage("已保存！");
    return true;
}

void TFrmScriptEdit::ToolButton2Click() {
    auto chosen =
        dialogs().chooseFont(FontSpecOf(Memo1->font(), colorToBgr(Memo1->palette().color(QPalette::Text))));
    if (!chosen) return;
    // Only a font that is bold and nothing else is stored as style 1. Italic, underline and
    // strike-out apply to the editor now but are not stored, so applyFont does not restore them.
    const bool exactlyBold = chosen->bold && !chosen->italic && !chosen->underline && !chosen->strikeOut;
    ini->WriteString("edit", "name", chosen->name);
    ini->WriteInteger("edit", "size", chosen->size);
    ini->WriteInteger("edit", "color", static_cast<int>(chosen->color));
    ini->WriteInteger("edit", "style", exactlyBold ? 1 : 0);
    QFont f(qs(chosen->name));
    f.setPointSize(chosen->size > 0 ? chosen->size : 10);
    f.setBold(chosen->bold);
    f.setItalic(chosen->italic);
    f.setUnderline(chosen->underline);
    f.setStrikeOut(chosen->strikeOut);
    Memo1->setFont(f);
    QPalette p = Memo1->palette();
    p.setColor(QPalette::Text, bgrToColor(chosen->color));
    Memo1->setPalette(p);
}

void TFrmScriptEdit::UpdateStatusBar() {
    const QTextCursor c = Memo1->textCursor();
    StatusText->setText(CaretText(c.blockNumber() + 1, c.block().text().left(c.positionInBlock())));
}

bool TFrmScriptEdit::FormClose() {
    // True lets the dialog close: an unchanged or read-only text closes at once, and any answer
    // but Yes closes without saving.
    if (!Memo1->document()->isModified() || Memo1->isReadOnly()) return true;
    if (dialogs().message("脚本已变动，要修改吗？", "提示", MsgButtons::YesNo, MsgIcon::Information, MsgResult::Yes) !=
        MsgResult::Yes)
        return true;
    // A save that failed keeps the window open, so the text is not lost.
    return ToolButton1Click();
}

void TFrmScriptEdit::done(int r) {
    bool close = true;
    try {
        // If FormClose throws, the error is shown and the dialog still closes.
        close = FormClose();
    } catch (const std::exception& e) {
        dialogs().error(system_cause::OfException(e));
    }
    if (!close) return;
    ini.reset();
    QDialog::done(r);
}

bool TFrmScriptEdit::FindInHelp(const QString& key, bool switchTab) {
    // Searches case-sensitively from the start of the document, so the first match in it is always
    // the one found.
    const QTextCursor found = Redt->document()->find(key, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull()) {
        dialogs().showMessage(NotFoundMessage);
        return false;
    }
    if (switchTab) PageControl->setCurrentWidget(TabSheet2);
    Redt->setFocus();
    // From the end back to the match, so the match ends up at the top of the view.
    Redt->moveCursor(QTextCursor::End);
    Redt->ensureCursorVisible();
    Redt->setTextCursor(found);
    Redt->ensureCursorVisible();
    return true;
}

void TFrmScriptEdit::ToolButton4Click() {
    QString key = Memo1->textCursor().selectedText();
    if (key.isEmpty()) {
        dialogs().showMessage("请先选择要查看的函数名！");
        return;
    }
    // A name without '(' gets one, so foo is searched as foo( and not at every mention of foo.
    if (!key.contains(QChar('('))) key += QChar('(');
    FindInHelp(key, true);
}

void TFrmScriptEdit::ChkFunClick(QListWidgetItem* item) {
    if (!item) return;
    FindInHelp(item->text() + QChar('('), false);
}

void TFrmScriptEdit::EdtNameKeyDown() {
    const QString what = EdtName->text().trimmed();
    if (what.isEmpty()) return;
    int found = 0;
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < ChkFun->count(); ++i) {
        QListWidgetItem* item = ChkFun->item(i);
        // A case-sensitive substring match. Every item is checked or unchecked afresh, and the
        // first match is made current and searched in the help.
        const bool hit = item->text().contains(what);
        item->setCheckState(hit ? Qt::Checked : Qt::Unchecked);
        if (hit && !first) first = item;
        found += hit ? 1 : 0;
    }
    if (first) {
        ChkFun->setCurrentItem(first);
        ChkFunClick(first);
    }
    // The label counts matches: three hits show 找到3个, and with none nothing is searched and it
    // shows 找到0个.
    LblName->setText(QString("找到%1个").arg(found));
    ChkFun->viewport()->update();
}

void TFrmScriptEdit::N2Click() {
    if (!DlgFind) {
        DlgFind = new TFindDialog(false, this);
        connect(DlgFind, &TFindDialog::Find, this, [this] {
            try {
                DlgFindFind();
            } catch (const std::exception& e) {
                dialogs().error(system_cause::OfException(e));
            }
        });
    }
    DlgFind->show();
    DlgFind->raise();
    DlgFind->activateWindow();
}

void TFrmScriptEdit::DlgFindFind() {
    const QString what = text_panes::TrimmedSearchText(DlgFind->FindText());
    if (what.isEmpty()) return;
    const QTextCursor cur = Redt->textCursor();
    // The search starts after the selection, so each Find steps past the match it found last. It
    // always runs forward, with FindBackward removed from the options, and does not wrap.
    const int start = cur.hasSelection() ? cur.selectionEnd() : cur.position();
    const QTextCursor found = Redt->document()->find(what, start, DlgFind->Options() & ~QTextDocument::FindBackward);
    if (found.isNull()) {
        dialogs().showMessage(NotFoundMessage);
        return;
    }
    Redt->setTextCursor(found);
    Redt->setFocus();
}
