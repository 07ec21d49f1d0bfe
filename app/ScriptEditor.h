// The script editor TFrmScriptEdit: one script file in a plain-text editor (GBK or UTF-8 in, GBK
// with CR LF out once edited), its font kept in dat/bzinit.ini, and the help tab with the script
// functions and the script-language document dat/解释语言.rtf.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class IniFile;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QToolBar;
class TFindDialog;

namespace script_editor {

// A script file's text as the editor shows it: a UTF-8 file (with or without its mark) as it is,
// anything else as GBK; lines joined by '\n', the last line's end not kept as an empty line.
QString TextFromFile(const std::string& bytes);
// The editor's text as the file is written: every line in GBK followed by CR LF.
std::string FileBytes(const QString& text);
// Whether the text read from the bytes holds all of them, line ends and encoding aside: false when
// some bytes are neither UTF-8 nor GBK text.
bool KeepsBytes(const std::string& bytes);
// "行=%d   列=%d" of a caret: the line from 1 and the column from 1 in GBK bytes.
QString CaretText(int line, const QString& lineBeforeCaret);
// The script functions in registration order.
std::vector<std::string> ScriptHelpNames();

}  // namespace script_editor

// The question before an edited script whose file holds what the editor cannot keep is saved.
extern const char* const LossyFileQuestion;

class TFrmScriptEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFrmScriptEdit(QWidget* owner = nullptr);
    ~TFrmScriptEdit() override;

    // Full path of the script file; set before the window is shown.
    std::string FileName;

    void FormShow();
    // Saves the script; false (after saying why) when the file could not be written. A save without
    // an edit writes the file's bytes back as they were; an edit of a file holding bytes the editor
    // cannot keep is saved only once the user agrees.
    bool ToolButton1Click();
    void ToolButton2Click();
    void ToolButton4Click();
    void UpdateStatusBar();
    // The close question; false keeps the window open (a save the user asked for failed).
    bool FormClose();
    void ChkFunClick(QListWidgetItem* item);
    void EdtNameKeyDown();
    void N2Click();
    void DlgFindFind();
    // Searches the help document from its start for key and selects it; switchTab shows the help tab.
    bool FindInHelp(const QString& key, bool switchTab);

    QTabWidget* PageControl = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QAction* ToolButton1 = nullptr;
    QAction* ToolButton2 = nullptr;
    QAction* ToolButton4 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusText = nullptr;
    QListWidget* ChkFun = nullptr;
    QLabel* LblName = nullptr;
    QLineEdit* EdtName = nullptr;
    QTextEdit* Redt = nullptr;
    QMenu* pMenuEdt = nullptr;
    TFindDialog* DlgFind = nullptr;

public slots:
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void applyFont();
    std::unique_ptr<IniFile> ini;
    std::string fileBytes_;  // the file as last read or written
    QString shownText_;      // the editor's text as it showed those bytes
    bool keepsBytes_ = true;
    bool shown_ = false;
};
