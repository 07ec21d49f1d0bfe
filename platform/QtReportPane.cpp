#include "platform/QtReportPane.h"

#include <QScreen>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "platform/QtText.h"

namespace {

QTextCharFormat toFormat(const PaneAttributes& a) {
    QTextCharFormat f;
    f.setFontFamilies({qs(a.fontName)});
    f.setFontPointSize(a.size);
    f.setForeground(bgrToColor(a.color));
    f.setFontWeight(a.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(a.italic);
    f.setFontUnderline(a.underline);
    return f;
}

}  // namespace

void QtReportPane::clear() {
    edit_->clear();
    // As the old rich edit: after a clear the insertion attributes are the pane's own font, so a
    // face chosen for the pane is what the report writes in.
    cur_ = PaneAttributes{};
    cur_.fontName = ss(edit_->font().family());
    cur_.size = fontSize();
}

int QtReportPane::fontSize() const {
    qreal pt = edit_->font().pointSizeF();
    return pt > 0 ? static_cast<int>(pt + 0.5) : 10;
}

void QtReportPane::setDefaultAttributes(const PaneAttributes& a) {
    cur_ = a;
    QTextCursor c(edit_->document());
    c.select(QTextCursor::Document);
    c.mergeCharFormat(toFormat(a));
    edit_->setCurrentCharFormat(toFormat(a));
}

void QtReportPane::setParagraph(ParaAlign align, int firstIndentPt) {
    align_ = align;
    indent_ = firstIndentPt;
}

void QtReportPane::addLine(const std::string& s) {
    QTextDocument* doc = edit_->document();
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    QTextBlockFormat bf;
    bf.setAlignment(align_ == ParaAlign::Center ? Qt::AlignHCenter
                    : align_ == ParaAlign::Right ? Qt::AlignRight
                                                 : Qt::AlignLeft);
    // Points to pixels at the screen's logical resolution.
    qreal dpi = 96.0;
    if (auto* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
    bf.setTextIndent(indent_ * dpi / 72.0);
    QTextCharFormat cf = toFormat(cur_);
    // Adding a line leaves the caret where it was, as the old rich edit did: a caret at the end would
    // otherwise follow every line, so the pane would open on the report's last line and a search
    // would start there.
    const QTextCursor caret = edit_->textCursor();
    const int caretPos = caret.position(), caretAnchor = caret.anchor();
    bool empty = doc->isEmpty();
    bool first = true;
    for (const std::string& piece : splitPaneLines(s)) {
        if (!(empty && first)) c.insertBlock(bf, cf);
        else c.setBlockFormat(bf);
        c.insertText(qs(piece), cf);
        first = false;
    }
    QTextCursor now = edit_->textCursor();
    if (now.position() != caretPos || now.anchor() != caretAnchor) {
        now.setPosition(caretAnchor);
        now.setPosition(caretPos, QTextCursor::KeepAnchor);
        edit_->setTextCursor(now);
    }
}

std::vector<std::string> QtReportPane::lines() const {
    std::vector<std::string> out;
    QTextDocument* doc = edit_->document();
    if (doc->isEmpty()) return out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) out.push_back(ss(b.text()));
    return out;
}

void QtReportPane::setCaret(int pos) {
    QTextCursor c = edit_->textCursor();
    c.setPosition(pos);
    edit_->setTextCursor(c);
}
