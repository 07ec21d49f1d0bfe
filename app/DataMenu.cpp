// The data menu of the main window: backup, restore, deleting all cases, compaction, the imports and
// exports of birthday files and database files, and the category editor. Restore, delete-all,
// compaction and an import that added cases end the program (TerminateProgram).
#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QTextEdit>

#include <filesystem>
#include <system_error>

#include "app/MainWindow.h"
#include "app/ProgramEnd.h"
#include "app/UiFontScaler.h"
#include "cases/CaseDialogs.h"
#include "cases/CaseStore.h"
#include "cases/CategoryEditor.h"
#include "cases/DialogParts.h"
#include "cases/StoreWait.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/ModalRunner.h"
#include "platform/QtText.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

namespace fs = std::filesystem;

namespace {

// Adds a trailing '/' unless one is already there, so "/data" and "/data/" both become "/data/"
// and the names appended after it need no separator of their own.
std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The current local time with unpadded fields, so nine o'clock reads "9时", not "09时". It names
// backup folders and exported databases; two runs in the same second get the same name, which
// N7Click and db2Click then refuse.
std::string timeText() {
    const LocalTime t = appClock().now();
    return strfmt("%d年%d月%d日%d时%d分%d秒", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The text as one word to a line break: a word joiner (U+2060, not drawn) between its characters, so a
// message box breaks the lines around it and never inside its date and time ("11秒").
std::string unbroken(const std::string& text) {
    // The first character gets no joiner in front of it, so a text of n characters gets n-1
    // joiners, and none sit at either end.
    std::string out;
    for (const std::string& ch : text::characters(text)) out += (out.empty() ? "" : "\u2060") + ch;
    return out;
}

// The default button is No, so Enter or an accidental confirm declines; only an explicit Yes
// returns true.
bool askWarning(const std::string& text, const std::string& caption) {
    return dialogs().message(text, caption, MsgButtons::YesNo, MsgIcon::Warning, MsgResult::No) == MsgResult::Yes;
}

}  // namespace

void TFrmMain::ConnectDataMenu() {
    // Each data-menu action paired with its handler, so one loop does all the wiring.
    const std::pair<QAction*, void (TFrmMain::*)()> commands[] = {
        {N37, &TFrmMain::N37Click}, {N1, &TFrmMain::N1Click},   {N7, &TFrmMain::N7Click},
        {N2, &TFrmMain::N2Click},   {N18, &TFrmMain::N18Click}, {N20, &TFrmMain::N20Click},
        {N21, &TFrmMain::N21Click}, {db1, &TFrmMain::db1Click}, {N23, &TFrmMain::N23Click},
        {db2, &TFrmMain::db2Click},
    };
    // The init-capture copies the member pointer into the lambda, which outlives this loop. Each
    // call runs inside guarded like the other commands.
    for (const auto& [action, handler] : commands)
        connect(action, &QAction::triggered, this, [this, h = handler] { guarded([this, h] { (this->*h)(); }); });
}

void TFrmMain::TerminateProgram() {
    // The session's settings (places, styles, window) are kept as a normal close keeps them; the
    // closing questions are not asked.
    WriteSessionSettings();
    bTerminating = true;
    // exit, not quit: quit would close the window and run its closing questions.
    program_end::End(0);
}

// A replaced store shows its newest cases. Changed categories alone refill the tree with the case
// ids it already lists.
void TFrmMain::N37Click() {
    if (TreeBusyRefused()) return;
    TFrmEditClass editor(RecordBase, this, UiFont);
    modal::exec(&editor);
    if (editor.storeReplaced) ShowNewestCases();
    else if (editor.classesChanged) FillTree(GetTreeCaseIds());
}

void TFrmMain::N1Click() {
    if (TreeBusyRefused() || !RecordBase) return;
    if (!askWarning("执行此操作将覆盖现有的案例数据，要继续吗？", "注意了")) return;
    auto chosen = dialogs().chooseFolder("请选择要还原的数据位置：", "");
    if (!chosen) return;
    const std::string folder = withSlash(*chosen);
    // Both parts of a backup must be in the chosen folder, the database file and the comment
    // folder beside it, before anything is overwritten.
    if (!exists(folder + kRecordBaseName + ".db")) {
        dialogs().showMessage("没有要还原的的db数据文件！");
        return;
    }
    if (!fs::is_directory(folder + kRecordBaseName + "_f")) {
        dialogs().showMessage("没有要还原的评语文件夹！");
        return;
    }
    // The restore replaces the current data only once the backup's copy is complete and checked;
    // a failed one leaves them as they were.
    if (!RecordBase->Restore(folder)) {
        dialog_parts::sayUnlessGivenUp(RecordBase->lastMessage);
        return;
    }
    dialogs().showMessage("成功还原，请重新打开软件！");
    TerminateProgram();
}

void TFrmMain::N7Click() {
    if (TreeBusyRefused() || !RecordBase) return;
    auto chosen = dialogs().chooseFolder("请选择备份位置：", "");
    if (!chosen) return;
    // A time-stamped name makes each backup its own folder next to earlier ones in the same place.
    const std::string name = "OrvaneTerav_备份_" + timeText();
    std::string folder = withSlash(*chosen) + name;
    // A folder with this second's name means a backup was just made there; the user waits for the
    // next second rather than writing into it.
    if (exists(folder)) {
        dialogs().showMessage("当前时间的文件夹已经存在，请稍后再备份！");
        return;
    }
    std::error_code ec;
    if (!fs::create_directory(folder, ec)) {
        dialogs().showMessage("无法创建备份文件夹：" + folder);
        return;
    }
    // Backup is handed the folder path with its trailing slash.
    folder += '/';
    if (!RecordBase->Backup(folder)) {
        dialog_parts::sayUnlessGivenUp(RecordBase->lastMessage);
        return;
    }
    // Only the new folder's name is joined, so the message box may still break the line inside the
    // chosen path.
    dialogs().showMessage("成功备份，已保存到" + withSlash(*chosen) + unbroken(name) + "/目录下");
}

void TFrmMain::N2Click() {
    if (TreeBusyRefused() || !RecordBase) return;
    if (!askWarning("确定要删除所有案例吗？", "删除所有案例")) return;
    std::string code;
    // A fresh four-character code for each request, which must be typed back exactly: a dismissed
    // prompt cancels, and any other text refuses.
    for (int i = 0; i < 4; ++i) code += static_cast<char>('0' + appRandom().next(10));
    auto typed = dialogs().input("删除码：" + code + " ", "请输入删除码：      ", "");
    if (!typed) return;
    if (*typed != code) {
        dialogs().showMessage("删除码错误，无法删除！");
        return;
    }
    // When DeleteAll fails, a given-up wait ends silently. Otherwise the message is shown, and the
    // program carries on only if the database file still exists. If the file is gone, the success
    // message and the program's end follow.
    if (!RecordBase->DeleteAll()) {
        if (store_wait::GivenUp()) return;
        dialogs().showMessage(RecordBase->lastMessage);
        // Nothing was deleted while the database itself stays: the program goes on with it.
        if (exists(RecordBase->DbPath())) return;
    }
    dialogs().showMessage("成功删除所有记录，请重新打开软件！");
    TerminateProgram();
}

void TFrmMain::N18Click() {
    if (TreeBusyRefused() || !RecordBase) return;
    // As the file has it now: another instance may have stored many cases since.
    const int last = RecordBase->StoredLastId();
    if (last < 0) {
        dialog_parts::sayUnlessGivenUp(RecordBase->lastMessage);
        return;
    }
    if (last < 500) {
        dialogs().showMessage("案例数据过少，无需整理！");
        return;
    }
    if (!askWarning("只有数据库案例较多，并且经过频繁删除、改名等操作，才需要整理数据。确定要整理吗？", "整理数据"))
        return;
    // Compact reports progress through the comment box and returns how many cases it kept. Any
    // result not given up ends the program, with either the count or the store's message shown.
    const int n = RecordBase->Compact([this](const std::string& t) { ShowProgressText(t); });
    // Given up, it changed nothing: the program goes on.
    if (n < 1 && store_wait::GivenUp()) return;
    dialogs().showMessage(n < 1 ? RecordBase->lastMessage : strfmt(" %d 个案例已经整理出来！", n));
    TerminateProgram();
}

void TFrmMain::ShowProgressText(const std::string& text) {
    // Progress is no edit of the shown case's comment.
    SetCommentPlainText(text);
    RedtPingYu->repaint();
}

namespace {

// Added cases end the program after the report. An import of none that was not given up only
// reports the zero, and the program goes on.
void reportImport(TFrmMain* main, int n) {
    if (n < 1 && store_wait::GivenUp()) return;
    if (n >= 1) {
        dialogs().showMessage(strfmt("共导入 %d 个案例！", n) + "请重启软件！");
        main->TerminateProgram();
    } else {
        dialogs().showMessage(strfmt("共导入 %d 个案例！", n));
    }
}

}  // namespace

void TFrmMain::N20Click() {
    if (TreeBusyRefused() || !RecordBase) return;
    auto chosen = dialogs().openFile("", "all.txt|*.txt", "", 1, false);
    if (!chosen || chosen->paths.empty()) return;
    reportImport(this, RecordBase->ImportBirthdayFile(chosen->paths.front()));
}

void TFrmMain::N21Click() {
    if (TreeBusyRefused() || !RecordBase) return;
    auto chosen = dialogs().chooseFolder("请选择导入文件夹：", "");
    if (!chosen) return;
    const std::string folder = withSlash(*chosen);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        dialogs().showMessage("不存在的文件夹，无法导入！");
        return;
    }
    std::vector<std::string> files;
    // The error_code form stops the walk at the first error instead of throwing. Cases found
    // before the error are still imported.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Needing more than four characters leaves out a file named just ".txt". The last four
        // characters are compared with text::sameText.
        if (it->is_regular_file(ec) && name.size() > 4 && text::sameText(name.substr(name.size() - 4), ".txt"))
            files.push_back(name);
    }
    if (files.empty()) return;
    // Sorting makes the files import in name order whatever order the directory lists them in.
    std::sort(files.begin(), files.end());
    int total = 0;
    for (const auto& name : files) total += RecordBase->ImportBirthdayFile(folder + name);
    // One report covers the total of every file.
    reportImport(this, total);
}

void TFrmMain::db1Click() {
    if (TreeBusyRefused() || !RecordBase) return;
    auto chosen = dialogs().openFile("", "all.db|*.db", "", 1, false);
    if (!chosen || chosen->paths.empty()) return;
    const std::string path = chosen->paths.front();
    if (!exists(path)) {
        dialogs().showMessage("不存在这个数据库文件，无法导入！");
        return;
    }
    const int n = RecordBase->ImportDatabase(path, [this](const std::string& t) { ShowProgressText(t); });
    // With nothing imported, the store's own message is shown instead of a count of zero.
    if (n >= 1) reportImport(this, n);
    else dialog_parts::sayUnlessGivenUp(RecordBase->lastMessage);
}

// Returns false when reading the categories was given up or the dialog was not accepted. all is
// set when every row of the list is ticked; for example, 5 ticked of 5 rows means all.
bool TFrmMain::ChooseExportCategories(std::vector<std::string>& names, bool& all) {
    std::vector<std::string> categories;
    RecordBase->ReadCategories(categories);
    if (store_wait::GivenUp()) return false;
    TFrmExportClass dlg(this, UiFont);
    dlg.SetCategories(categories);
    if (modal::exec(&dlg) != QDialog::Accepted) return false;
    names = dlg.TickedCategories();
    all = static_cast<int>(names.size()) == dlg.LstClass->count();
    return true;
}

void TFrmMain::N23Click() {
    if (TreeBusyRefused() || !RecordBase) return;
    std::vector<std::string> names;
    bool all = false;
    if (!ChooseExportCategories(names, all)) return;
    auto chosen = dialogs().chooseFolder("请选择导出文件夹：", "");
    if (!chosen) return;
    const std::string folder = withSlash(*chosen);
    // Returns how many birthday files were written. A result below 1 covers both an empty
    // selection and a folder that could not be created.
    const int n = RecordBase->ExportBirthdayFiles(folder, names, all);
    if (n < 1 && store_wait::GivenUp()) return;
    if (n < 1) {
        dialogs().showMessage("没有可以导出的案例，或者无法创建导出文件夹，导出失败，请重启软件再次试试！");
        return;
    }
    if (dialogs().message(strfmt(" %d 个案例生日文件已经导出到：%s，要打开这个文件夹吗？", n, folder.c_str()), "打开文件夹",
                          MsgButtons::YesNo, MsgIcon::Information, MsgResult::Yes) == MsgResult::Yes)
        shell::openPath(folder);
}

void TFrmMain::db2Click() {
    if (TreeBusyRefused() || !RecordBase) return;
    std::vector<std::string> names;
    bool all = false;
    if (!ChooseExportCategories(names, all)) return;
    auto chosen = dialogs().chooseFolder("请选择存放位置：", "");
    if (!chosen) return;
    const std::string folder = withSlash(*chosen);
    // The time-stamped file name keeps each export apart from earlier ones in the same folder.
    const std::string path = folder + "OrvaneTerav_" + timeText() + ".db";
    if (exists(path)) {
        dialogs().showMessage("当前时间的数据库文件已经存在，请稍后再导出！");
        return;
    }
    const int n = RecordBase->ExportDatabase(path, names, all, [this](const std::string& t) { ShowProgressText(t); });
    if (n < 1 && store_wait::GivenUp()) return;
    if (n < 1) {
        dialogs().showMessage("没有可以导出的案例，或者无法创建导出数据库，导出失败，请重启软件再次试试！");
        return;
    }
    // Yes opens the folder that holds the new database, not the file itself.
    if (dialogs().message(strfmt(" %d 个案例生日文件已经保存到：%s，要打开所在文件夹吗？", n, path.c_str()), "打开文件夹",
                          MsgButtons::YesNo, MsgIcon::Information, MsgResult::Yes) == MsgResult::Yes)
        shell::openPath(folder);
}
