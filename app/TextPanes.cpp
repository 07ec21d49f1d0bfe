/*
 * Carries out the text-pane commands and the find and replace search, plus the dialog that asks
 * for the search. Saving, importing and the selection font go through the dialogs() boxes and
 * rich_text_file; PrintDirect copies the pane into a TFrmQuickRep document to count pages before
 * the print dialog. FindNext and Replace trim their texts with TrimmedSearchText, search forward
 * only and start from the pane's selection, so a match FindNext selects is the first one Replace
 * replaces. TFindDialog holds no pane: it emits Find, ReplaceOne and ReplaceAll and reports its
 * texts and flags on request.
 */
#include "app/TextPanes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/PrintJob.h"
#include "app/PrintPreview.h"
#include "platform/QtText.h"
#include "platform/QtUiDialogs.h"
#include "platform/RichTextFile.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

namespace text_panes {

std::string SaveAsFileName(const std::string& name, int filterIndex) {
    const std::string ext = filterIndex == 2 ? ".txt" : ".rtf";
    // Example: "a.RTF" with index 1 stays as is, "a" with 2 becomes "a.txt", and "a.rtf" with 2
    // becomes "a.rtf.txt"; any index but 2 means RTF.
    if (name.size() >= ext.size() && text::sameText(name.substr(name.size() - ext.size()), ext)) return name;
    return name + ext;
}

bool SaveAs(QTextEdit* pane) {
    auto choice = dialogs().saveFile("另存为", "Rtf格式|*.rtf|Txt格式|*.txt", "", "", 1);
    if (!choice || choice->paths.empty()) return false;
    const bool plain = choice->filterIndex == 2;
    const std::string path = SaveAsFileName(choice->paths.front(), plain ? 2 : 1);
    const bool ok = plain ? rich_text_file::SavePlainText(path, *pane->document())
                          : rich_text_file::SaveRtf(path, *pane->document());
    if (!ok) {
        dialogs().message("无法保存文件：" + path, "错误", MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    dialogs().showMessage("已保存！");
    return true;
}

bool Import(QTextEdit* pane) {
    auto choice = dialogs().openFile("导入命稿", "All.rtf|*.rtf|All.txt|*.txt", "", 1);
    if (!choice || choice->paths.empty()) return false;
    // The pane is emptied before the load, so imported text replaces the old text rather than
    // adding to it.
    pane->clear();
    // Plain text takes the pane's own size, black, no style.
    QTextCharFormat base;
    // A font set in pixels has no positive point size; such a pane falls back to 10 points.
    base.setFontPointSize(pane->font().pointSizeF() > 0 ? pane->font().pointSizeF() : 10);
    base.setForeground(Qt::black);
    base.setFontWeight(QFont::Normal);
    base.setFontItalic(false);
    base.setFontUnderline(false);
    pane->setCurrentCharFormat(base);
    file_write::ReadStatus status;
    if (!rich_text_file::Load(choice->paths.front(), pane->document(), &status)) {
        // Trying again would not help a file that is too large: the box says why instead.
        if (status == file_write::ReadStatus::TooLarge)
            dialogs().message(rich_text_file::TooLargeMessage(choice->paths.front()), "文件过大", MsgButtons::Ok,
                              MsgIcon::None);
        else
            dialogs().message("导入文件出错,请重试一次", "重试一次", MsgButtons::Ok, MsgIcon::None);
        return false;
    }
    // The load leaves the cursor after the text: the pane shows the text from its start.
    pane->moveCursor(QTextCursor::Start);
    return true;
}

void SetSelectionFont(QTextEdit* pane) {
    QTextCursor c = pane->textCursor();
    if (!c.hasSelection()) return;
    // The dialog opens on the format at the cursor rather than the whole selection; without a
    // foreground brush the colour passed is 0.
    const QTextCharFormat f = c.charFormat();
    auto chosen = dialogs().chooseFont(
        FontSpecOf(f.font(), f.foreground().style() != Qt::NoBrush ? colorToBgr(f.foreground().color()) : 0));
    if (!chosen) return;
    QTextCharFormat n;
    n.setFontFamilies({qs(chosen->name)});
    n.setFontPointSize(chosen->size);
    n.setFontWeight(chosen->bold ? QFont::Bold : QFont::Normal);
    n.setFontItalic(chosen->italic);
    n.setFontUnderline(chosen->underline);
    n.setFontStrikeOut(chosen->strikeOut);
    n.setForeground(bgrToColor(chosen->color));
    c.mergeCharFormat(n);
}

bool PrintDirect(QTextEdit* pane) {
    // The print dialog is the one confirmation: its OK starts the job, its cancel stops it.
    QPrinter printer(QPrinter::HighResolution);
    TFrmQuickRep rep;
    TFrmQuickRep::SetupPrinter(&printer);
    // The text goes into the report's own document with the pane's default font, so printing
    // leaves the pane untouched.
    rep.Redt.setDefaultFont(pane->document()->defaultFont());
    {
        QTextCursor c(&rep.Redt);
        c.insertFragment(QTextDocumentFragment(pane->document()));
    }
    // The page count goes to printSetup with 1 as the first page; a false return stops here before
    // anything is printed.
    const int pages = rep.PageCount(&printer);
    if (!dialogs().printSetup(printer, 1, pages)) return false;
    print_job::Job job(printer);
    return job.Finish(rep.Print(&printer), "打印错误，请检查打印设备！", "打印错误");
}

QString TrimmedSearchText(const QString& s) {
    int b = 0, e = static_cast<int>(s.size());
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}

bool FindNext(QTextEdit* pane, const QString& what, QTextDocument::FindFlags flags) {
    const QString key = TrimmedSearchText(what);
    if (key.isEmpty()) return false;
    QTextCursor cur = pane->textCursor();
    // Starting at the selection's end lets repeated calls step to the next match instead of the
    // selected one. With FindBackward removed the search only goes forward and reports a miss at
    // the end instead of wrapping.
    const int start = std::max(0, cur.hasSelection() ? cur.selectionEnd() : cur.position());
    QTextCursor found = pane->document()->find(key, start, flags & ~QTextDocument::FindBackward);
    if (found.isNull()) {
        dialogs().showMessage("找不到这个关键字！");
        return false;
    }
    pane->setFocus();
    pane->setTextCursor(found);
    return true;
}

int Replace(QTextEdit* pane, const QString& what, const QString& with, QTextDocument::FindFlags flags, bool all) {
    const QString key = TrimmedSearchText(what);
    const QString repl = TrimmedSearchText(with);
    // An empty replacement text replaces nothing, so this never deletes matches.
    if (key.isEmpty() || repl.isEmpty()) return 0;
    flags &= ~QTextDocument::FindBackward;
    int pos = std::max(0, pane->textCursor().selectionStart());
    int count = 0;
    QTextCursor edit(pane->document());
    // The edit block makes all replacements of one call a single undo step.
    edit.beginEditBlock();
    for (;;) {
        QTextCursor found = pane->document()->find(key, pos, flags);
        if (found.isNull()) break;
        pane->setTextCursor(found);
        found.insertText(repl);
        // pos goes past the inserted text, so a replacement containing the key is not matched
        // again: 甲 at 5 replaced by 甲乙 goes on from 7.
        pos = found.position();
        ++count;
        if (!all) break;
    }
    edit.endEditBlock();
    return count;
}

}  // namespace text_panes

TFindDialog::TFindDialog(bool replace, QWidget* parent) : QDialog(parent) {
    setObjectName(replace ? "DlgReplace" : "DlgFind");
    setWindowTitle(replace ? "替换" : "查找");
    setModal(false);
    auto* grid = new QGridLayout(this);
    auto* l1 = new QLabel("查找内容：", this);
    EdtFind = new QLineEdit(this);
    EdtFind->setObjectName("EdtFind");
    EdtFind->setMinimumWidth(220);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(EdtFind, 0, 1);
    // row is the first free grid row, 1 for find and 2 for replace; the check boxes take the next
    // two rows and the button column spans all of them, 3 rows or 4.
    int row = 1;
    if (replace) {
        auto* l2 = new QLabel("替换为：", this);
        EdtReplace = new QLineEdit(this);
        EdtReplace->setObjectName("EdtReplace");
        grid->addWidget(l2, 1, 0);
        grid->addWidget(EdtReplace, 1, 1);
        row = 2;
    }
    ChkWholeWord = new QCheckBox("全字匹配", this);
    ChkWholeWord->setObjectName("ChkWholeWord");
    ChkMatchCase = new QCheckBox("区分大小写", this);
    ChkMatchCase->setObjectName("ChkMatchCase");
    grid->addWidget(ChkWholeWord, row, 0, 1, 2);
    grid->addWidget(ChkMatchCase, row + 1, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    BtnFind = new QPushButton("查找下一个", this);
    BtnFind->setObjectName("BtnFind");
    BtnFind->setDefault(true);
    buttons->addWidget(BtnFind);
    connect(BtnFind, &QPushButton::clicked, this, &TFindDialog::Find);
    if (replace) {
        BtnReplace = new QPushButton("替换", this);
        BtnReplace->setObjectName("BtnReplace");
        BtnReplaceAll = new QPushButton("全部替换", this);
        BtnReplaceAll->setObjectName("BtnReplaceAll");
        buttons->addWidget(BtnReplace);
        buttons->addWidget(BtnReplaceAll);
        connect(BtnReplace, &QPushButton::clicked, this, &TFindDialog::ReplaceOne);
        connect(BtnReplaceAll, &QPushButton::clicked, this, &TFindDialog::ReplaceAll);
    }
    auto* cancel = new QPushButton("取消", this);
    cancel->setObjectName("BtnCancel");
    // Cancel only hides, so the main window's pointer stays valid and reopening keeps the texts
    // and options.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, row + 2, 1);
}

QString TFindDialog::FindText() const { return EdtFind->text(); }
// The find dialog has no EdtReplace and returns an empty string.
QString TFindDialog::ReplaceText() const { return EdtReplace ? EdtReplace->text() : QString(); }

QTextDocument::FindFlags TFindDialog::Options() const {
    QTextDocument::FindFlags f;
    if (ChkMatchCase->isChecked()) f |= QTextDocument::FindCaseSensitively;
    if (ChkWholeWord->isChecked()) f |= QTextDocument::FindWholeWords;
    return f;
}
