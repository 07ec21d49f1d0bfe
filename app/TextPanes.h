// Commands of the three text panes (reading, comment, script output): save as RTF or GBK text,
// import, font of the selection, direct printing, and the search and replace behind the modeless
// find and replace dialogs. The main window wires them to its popup menus (app/TextPaneMenus.cpp).
#pragma once

#include <QDialog>
#include <QTextDocument>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace text_panes {

// The file 另存为 writes: the chosen type's extension (1 = ".rtf", 2 = ".txt") is appended unless
// the name already ends with it in any letter case.
std::string SaveAsFileName(const std::string& name, int filterIndex);
// Asks for a file and writes the pane; says "已保存！" only when the file was written.
bool SaveAs(QTextEdit* pane);
// 导入命稿: an RTF file keeps its formatting, any other file is read as text.
bool Import(QTextEdit* pane);
// Font and colour of the selection through the font dialog; nothing without a selection.
void SetSelectionFont(QTextEdit* pane);
// 打印 of the comment and script panes: ask, choose the printer, print the whole pane.
bool PrintDirect(QTextEdit* pane);

// Leading and trailing blanks and control characters removed.
QString TrimmedSearchText(const QString& s);
// Searches forward from the end of the selection (or the caret) to the end, without wrapping;
// a match is selected. Nothing happens for an empty search text.
bool FindNext(QTextEdit* pane, const QString& what, QTextDocument::FindFlags flags);
// Replaces from the start of the selection: the first match, or with all every match, going on
// after each inserted text. Returns the number of replacements.
int Replace(QTextEdit* pane, const QString& what, const QString& with, QTextDocument::FindFlags flags, bool all);

}  // namespace text_panes

// The find dialog (DlgFind) and the replace dialog (DlgReplace): modeless, beside the main window.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    TFindDialog(bool replace, QWidget* parent);

    QString FindText() const;
    QString ReplaceText() const;
    QTextDocument::FindFlags Options() const;

    QLineEdit* EdtFind = nullptr;
    QLineEdit* EdtReplace = nullptr;
    QCheckBox* ChkWholeWord = nullptr;
    QCheckBox* ChkMatchCase = nullptr;
    QPushButton* BtnFind = nullptr;
    QPushButton* BtnReplace = nullptr;
    QPushButton* BtnReplaceAll = nullptr;

signals:
    void Find();
    void ReplaceOne();
    void ReplaceAll();
};
