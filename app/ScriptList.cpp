// The 解释程序 tab of TFrmMain: the script list with its six commands (new, edit, external editor,
// rename, delete, import) and the runs of the ticked scripts on the chart shown.
#include "app/ScriptList.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>
#include <system_error>

#include "app/MainWindow.h"
#include "app/ScriptEditor.h"
#include "platform/FileWrite.h"
#include "platform/ModalRunner.h"
#include "platform/QtText.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"
#include "script/ScriptCatalogue.h"

namespace fs = std::filesystem;

namespace script_list {

// Kept as UTF-8 with CR LF. MenuItem1Click turns it into GBK before writing it, so a new file has
// the same encoding and line ends as the files the editor writes.
const char* const NewScriptText = "-- 编写你的脚本\r\n";

namespace {

// The limit is given in Chinese characters, but ScriptNameProblem counts GBK bytes, where each
// such character takes two. Thirty characters are therefore its 60-byte limit.
const char* const NameLengthMessage = "脚本名长度在1-30个汉字之间。";
const char* const NameCharsMessage = "脚本名不能含有 /、\\ 与控制字符，也不能是“.”或“..”。";

// The error_code overload returns false instead of throwing when the path cannot be checked, so
// such a path counts as free.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

// copy_options::none makes the copy fail when the target already exists, so an import never
// overwrites a script. Any error also gives false.
bool copyNew(const std::string& from, const std::string& to) {
    std::error_code ec;
    return fs::copy_file(fs::path(from), fs::path(to), fs::copy_options::none, ec) && !ec;
}

}  // namespace

// An empty name has length 0 and gets the length message. The length is checked before the
// characters. For example, "ab" counts 2 and passes, while 31 Chinese characters count 62 and are
// refused.
std::string ScriptNameProblem(const std::string& name) {
    const int n = text::gbkLength(name);
    if (n < 1 || n > 60) return NameLengthMessage;
    if (!IsSafeScriptName(name)) return NameCharsMessage;
    return {};
}

// Example: for "test.lua" in a folder that already holds test.lua and test_1.lua, the stem is
// "test". The loop tries test and test_1, then stops at "test_2". A file named exactly ".lua" is
// no longer than 4 characters, so it keeps its whole name as the stem.
std::string ImportedScriptName(const std::string& scriptFolder, const std::string& fileName) {
    std::string stem = fileName;
    if (stem.size() > 4 && text::sameText(stem.substr(stem.size() - 4), ".lua")) stem.resize(stem.size() - 4);
    std::string name = stem;
    for (int n = 1; fileExists(scriptFolder + name + ".lua"); ++n) name = stem + "_" + std::to_string(n);
    return name;
}

// Each span runs from a "***-" to the first "-***" after it. A "***-" with no closing mark ends
// the loop and leaves the rest uncoloured. The next search starts inside the closing mark just
// coloured.
void ColorScriptHeaders(QTextEdit* pane) {
    QTextDocument* doc = pane->document();
    const QString all = doc->toPlainText();
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = all.indexOf(QStringLiteral("***-"), from);
        if (start < 0) break;
        const qsizetype end = all.indexOf(QStringLiteral("-***"), start);
        if (end < 0) break;
        QTextCursor c(doc);
        c.setPosition(static_cast<int>(start));
        c.setPosition(static_cast<int>(end + 4), QTextCursor::KeepAnchor);
        c.mergeCharFormat(red);
        from = end + 3;
    }
}

}  // namespace script_list

using namespace script_list;

namespace {

// Ends in '/', so callers append the name and ".lua" directly.
std::string scriptFolder() { return AppDir + "script/"; }

// AddScript gives 0 when the catalogue counts deleted slots it cannot find; each such call lowers
// the count, so asking again soon gives a slot.
int addToCatalogue(const std::string& name) {
    int slot = 0;
    // At most 100 tries. A 0 after all of them is the failure that callers check for.
    for (int tries = 0; slot == 0 && tries < 100; ++tries) slot = ScriptManage.AddScript(name);
    return slot;
}

// Column 1 holds the catalogue slot as text. Rename and delete read it back with toInt() to
// address the catalogue entry. New rows start unticked, so they are not run until the user ticks
// them.
QTreeWidgetItem* addScriptRow(QTreeWidget* list, const std::string& name, int slot) {
    auto* item = new QTreeWidgetItem(list, {qs(name), QString::number(slot)});
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

}  // namespace

void TFrmMain::ConnectScriptList() {
    // Each command is looked up by its action's object name in the script menu. A name with no
    // action is skipped and leaves that command unconnected.
    auto on = [this](const char* name, void (TFrmMain::*handler)()) {
        QAction* a = PMenuScript->findChild<QAction*>(name);
        if (a) connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on("MenuItem1", &TFrmMain::MenuItem1Click);
    on("MenuItem5", &TFrmMain::MenuItem5Click);
    on("MenuItem6", &TFrmMain::MenuItem6Click);
    on("MenuItem8", &TFrmMain::MenuItem8Click);
    on("MenuItem9", &TFrmMain::MenuItem9Click);
    on("MenuItem11", &TFrmMain::MenuItem11Click);
    connect(ListScript, &QTreeWidget::itemDoubleClicked, this, [this] { guarded([this] { MenuItem5Click(); }); });
    connect(ToolButton1, &QAction::triggered, this, [this] { guarded([this] { ToolButton1Click(); }); });
    connect(BtoProCan, &QPushButton::clicked, this, [this] { guarded([this] { BtoProCanClick(); }); });
    // The window answers its events while a script runs, so 取消 can stop even an endless loop.
    auto lastPump = std::make_shared<QElapsedTimer>();
    // The timer is shared, so every call of the check sees the same last pump. The first call,
    // with the timer not yet started, pumps at once. After that, events are pumped at most once
    // every 30 ms, whatever rate the check is called at.
    luaMachine.SetInterruptCheck([this, lastPump] {
        if (!lastPump->isValid() || lastPump->elapsed() >= 30) {
            QApplication::processEvents();
            lastPump->start();
        }
        return bScriptCancel;
    });
}

void TFrmMain::OpenScriptEditor(const std::string& name) {
    // The editor lives on the stack and runs modally, so this returns only once it has closed.
    TFrmScriptEdit editor(this);
    editor.FileName = ScriptFilePath(scriptFolder(), name);
    editor.setWindowTitle(qs("脚本：" + name));
    modal::exec(&editor);
}

QTreeWidgetItem* TFrmMain::SelectedScriptRow() const {
    QTreeWidgetItem* row = ListScript->currentItem();
    // When the current item is not selected, the first selected row is used instead. With no
    // selection at all, the user is told and null is returned.
    if (!row || !row->isSelected()) {
        const QList<QTreeWidgetItem*> rows = ListScript->selectedItems();
        row = rows.isEmpty() ? nullptr : rows.front();
    }
    if (!row) dialogs().showMessage("请先选择一个脚本！");
    return row;
}

void TFrmMain::MenuItem1Click() {
    auto name = dialogs().input("脚本名", "请输入新建的脚本名称：", "新的脚本");
    if (!name) return;
    if (std::string problem = ScriptNameProblem(*name); !problem.empty()) {
        dialogs().showMessage(problem);
        return;
    }
    const std::string path = ScriptFilePath(scriptFolder(), *name);
    if (fs::exists(fs::path(path))) {
        dialogs().message("已有这个脚本文件名，请另起一个名", "重复", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // The file first: a name the file system refuses leaves no row and no catalogue entry behind.
    if (!file_write::replaceFile(path, text::utf8ToGbk(NewScriptText))) {
        dialogs().error("无法创建脚本文件：" + path);
        return;
    }
    // When the catalogue gives no slot, the file just written is removed. That way a failed create
    // leaves neither file nor entry behind.
    const int slot = addToCatalogue(*name);
    if (slot == 0) {
        std::error_code ec;
        fs::remove(fs::path(path), ec);
        dialogs().error("无法写入脚本目录：" + scriptFolder() + "script.ini");
        return;
    }
    QTreeWidgetItem* row = addScriptRow(ListScript, *name, slot);
    // The new row becomes current before its editor opens. The list therefore points at it when
    // the editor closes.
    ListScript->setCurrentItem(row);
    OpenScriptEditor(*name);
}

void TFrmMain::MenuItem5Click() {
    QTreeWidgetItem* row = SelectedScriptRow();
    if (!row) return;
    const std::string name = ss(row->text(0));
    // The list and the folder can disagree, for example when a file was removed outside the
    // program. The editor is only opened on a file that exists.
    if (!fs::exists(fs::path(ScriptFilePath(scriptFolder(), name)))) {
        dialogs().message("找不到这个脚本，请重新启动软件。", "文件丢失", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    OpenScriptEditor(name);
}

void TFrmMain::MenuItem6Click() {
    QTreeWidgetItem* row = SelectedScriptRow();
    if (!row) return;
    const std::string path = ScriptFilePath(scriptFolder(), ss(row->text(0)));
    if (!fs::exists(fs::path(path))) {
        dialogs().message("脚本文件丢失，请重新启动软件", "找不到脚本", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    if (!shell::openWithEditor(path))
        dialogs().showMessage("系统中找不到可以编辑文本的程序，无法打开这个脚本：\r\n" + path);
}

void TFrmMain::MenuItem8Click() {
    QTreeWidgetItem* row = SelectedScriptRow();
    if (!row) return;
    const std::string oldName = ss(row->text(0));
    auto name = dialogs().input("新脚本名", "请输入新的脚本名称：", oldName);
    if (!name) return;
    if (std::string problem = ScriptNameProblem(*name); !problem.empty()) {
        dialogs().showMessage(problem);
        return;
    }
    const std::string target = ScriptFilePath(scriptFolder(), *name);
    if (fs::exists(fs::path(target))) {
        dialogs().message("已有这个脚本文件名，请另起一个名", "重复", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    const std::string source = ScriptFilePath(scriptFolder(), oldName);
    std::error_code ec;
    // The file is copied, and the source removed, before the catalogue and the row change. A copy
    // that fails, including one onto an existing name, leaves everything as it was. The row keeps
    // its slot, and RenameScript is called with that slot.
    if (!fs::copy_file(fs::path(source), fs::path(target), fs::copy_options::none, ec) || ec) return;
    fs::remove(fs::path(source), ec);
    ScriptManage.RenameScript(row->text(1).toInt(), *name);
    row->setText(0, qs(*name));
}

void TFrmMain::MenuItem9Click() {
    QTreeWidgetItem* row = SelectedScriptRow();
    if (!row) return;
    const std::string name = ss(row->text(0));
    // There are two confirmations, each defaulting to No. Deleting therefore takes two explicit
    // Yes answers.
    if (dialogs().message("要删除这个脚本吗？", "小心！", MsgButtons::YesNo, MsgIcon::Warning, MsgResult::No) !=
        MsgResult::Yes)
        return;
    if (dialogs().message("确定要删除\"" + name + "\"这个脚本吗？", "注意！", MsgButtons::YesNo, MsgIcon::Warning,
                          MsgResult::No) != MsgResult::Yes)
        return;
    std::error_code ec;
    const std::string path = ScriptFilePath(scriptFolder(), name);
    if (!path.empty()) fs::remove(fs::path(path), ec);
    // The catalogue entry goes after the file. Deleting the row also takes it out of the list.
    ScriptManage.DeleteScript(row->text(1).toInt());
    delete row;
    dialogs().showMessage("已删除！");
}

void TFrmMain::MenuItem11Click() {
    auto choice = dialogs().openFile("导入脚本文件", "All.lua|*.lua", "", 1, true);
    if (!choice) return;
    const std::string folder = scriptFolder();
    // Each chosen file is handled on its own. A bad name is reported and skipped. A failed copy or
    // catalogue entry skips that file without a message.
    for (const std::string& file : choice->paths) {
        const std::string name = ImportedScriptName(folder, fs::path(file).filename().string());
        if (std::string problem = ScriptNameProblem(name); !problem.empty()) {
            dialogs().showMessage(fs::path(file).filename().string() + "：" + problem);
            continue;
        }
        if (!copyNew(file, folder + name + ".lua")) continue;
        const int slot = addToCatalogue(name);
        if (slot == 0) continue;
        addScriptRow(ListScript, name, slot);
    }
}

void TFrmMain::ToolButton1Click() { RunScripts(); }

void TFrmMain::BtoProCanClick() {
    // Also read by the interrupt check, which stops the running script. The run loop tests it
    // between scripts as well.
    bScriptCancel = true;
    PanProcess->hide();
}

void TFrmMain::RunScripts() {
    // Events are pumped during the run, so a second trigger could arrive here while a run is under
    // way. This flag turns it away.
    if (scriptRunning) return;
    if (!bChartValid || !TeravEx) {
        dialogs().message("请先排一个正确的盘", "排盘", MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    int ticked = 0;
    // The ticked rows are counted first, to set the progress range. With 3 ticked, the bar reads
    // "0/3" at the start and "2/3" after two scripts.
    for (int i = 0; i < ListScript->topLevelItemCount(); ++i)
        if (ListScript->topLevelItem(i)->checkState(0) == Qt::Checked) ++ticked;
    if (ticked == 0) {
        dialogs().message("请勾选要运行的脚本", "请先选择", MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    HandCastToMachine(luaMachine, *TeravEx);

    // Nothing but 取消 may act while the window answers its events during the run: no second run,
    // no change to the list, the chart or the cases.
    scriptRunning = true;
    // Absent widgets are null and skipped, both here and when they are enabled again.
    QWidget* locked[] = {ListScript, ToolBar1, menuBar(), Panel2, Tree};
    for (QWidget* w : locked)
        if (w) w->setEnabled(false);

    ProgScript->setRange(0, ticked);
    ProgScript->setValue(0);
    ProgScript->setFormat("%v/%m");
    PanProcess->show();
    bScriptCancel = false;
    std::string output;
    bool failed = false;
    int done = 0;
    for (int i = 0; i < ListScript->topLevelItemCount() && !bScriptCancel; ++i) {
        QTreeWidgetItem* row = ListScript->topLevelItem(i);
        if (row->checkState(0) != Qt::Checked) continue;
        bool ok = false;
        try {
            // The path is built from the row's name. An exception from the run counts as a failed
            // script.
            ok = luaMachine.RunFile(scriptFolder() + ss(row->text(0)) + ".lua");
        } catch (...) {
            ok = false;
        }
        // A script stopped by 取消 ends the run as a cancel, not as a failure.
        if (!ok && luaMachine.WasInterrupted()) break;
        if (!ok) {
            failed = true;
            break;
        }
        ProgScript->setValue(++done);
        // Output is collected as GBK bytes, with a blank line after each script. It is only
        // converted to UTF-8 for display.
        output += luaMachine.GetOutput();
        output += "\r\n\r\n";
        QApplication::processEvents();
    }
    PanProcess->hide();
    for (QWidget* w : locked)
        if (w) w->setEnabled(true);
    scriptRunning = false;

    // On failure, only the failing script's output is shown in a message and the machine is reset.
    // The result pane keeps what it held before.
    if (failed) {
        dialogs().showMessage(text::gbkToUtf8(luaMachine.GetOutput()));
        luaMachine.Reset();
    } else {
        RedtParser->clear();
        QTextCharFormat base;
        // At the pane's own size, which is the reading's (文本字体): two points smaller it drew
        // characters of about 9 pixels.
        base.setFontPointSize(RedtParser->font().pointSizeF() > 0 ? RedtParser->font().pointSizeF() : 10);
        base.setForeground(Qt::black);
        base.setFontWeight(QFont::Normal);
        base.setFontItalic(false);
        base.setFontUnderline(false);
        base.setFontStrikeOut(false);
        RedtParser->setCurrentCharFormat(base);
        QString shown = bScriptCancel ? QStringLiteral("解释程序被手工中断了！") : qs(text::gbkToUtf8(output));
        // Each CR LF becomes a single line break, so every output line ends in one paragraph
        // break.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        RedtParser->textCursor().insertText(shown, base);
        if (!bScriptCancel) ColorScriptHeaders(RedtParser);
        // The caret is put back at the start, so the pane shows the first script's output.
        QTextCursor c(RedtParser->document());
        c.movePosition(QTextCursor::Start);
        RedtParser->setTextCursor(c);
    }
    if (closeAfterScripts_) {
        closeAfterScripts_ = false;
        // A zero-delay timer closes the window once control is back in the event loop. By then the
        // run has ended and every widget is enabled again.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}
