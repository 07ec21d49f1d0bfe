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

QtReportPane::QtReportPane(QTextEdit* edit) : edit_(edit) {}

QtReportPane::~QtReportPane() {
    // The edit outlives the pane in a window (the pane is a member, the edit a child widget): it gets
    // a document of its own before the pane's go.
    if (edit_ && shown_ && edit_->document() == shown_.get()) edit_->setDocument(new QTextDocument(edit_));
}

QTextDocument* QtReportPane::target() {
    if (!batching_) return edit_->document();
    if (!built_) {
        built_.reset(edit_->document()->clone());
        // The report is no edit of the user's to undo.
        built_->setUndoRedoEnabled(false);
        // One edit for the whole report, so the document settles its changes once.
        QTextCursor(built_.get()).beginEditBlock();
        const QTextCursor caret = edit_->textCursor();
        caretPos_ = caret.position();
        caretAnchor_ = caret.anchor();
    }
    return built_.get();
}

const QTextDocument* QtReportPane::target() const { return built_ ? built_.get() : edit_->document(); }

void QtReportPane::clear() {
    edit_->clear();
    built_.reset();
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
    QTextCursor c(target());
    c.select(QTextCursor::Document);
    c.mergeCharFormat(toFormat(a));
    edit_->setCurrentCharFormat(toFormat(a));
}

void QtReportPane::setParagraph(ParaAlign align, int firstIndentPt) {
    align_ = align;
    indent_ = firstIndentPt;
}

void QtReportPane::writeLine(QTextDocument* doc, const std::string& s) {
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
    bool empty = doc->isEmpty();
    bool first = true;
    for (const std::string& piece : splitPaneLines(s)) {
        if (!(empty && first)) c.insertBlock(bf, cf);
        else c.setBlockFormat(bf);
        c.insertText(qs(piece), cf);
        first = false;
    }
}

void QtReportPane::addLine(const std::string& s) {
    if (batching_) {
        writeLine(target(), s);
        return;
    }
    // Adding a line leaves the caret where it was, as the old rich edit did: a caret at the end would
    // otherwise follow every line, so the pane would open on the report's last line and a search
    // would start there.
    const QTextCursor caret = edit_->textCursor();
    const int caretPos = caret.position(), caretAnchor = caret.anchor();
    writeLine(edit_->document(), s);
    QTextCursor now = edit_->textCursor();
    if (now.position() != caretPos || now.anchor() != caretAnchor) {
        now.setPosition(caretAnchor);
        now.setPosition(caretPos, QTextCursor::KeepAnchor);
        edit_->setTextCursor(now);
    }
}

std::vector<std::string> QtReportPane::lines() const {
    std::vector<std::string> out;
    const QTextDocument* doc = target();
    if (doc->isEmpty()) return out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) out.push_back(ss(b.text()));
    return out;
}

void QtReportPane::setCaret(int pos) {
    if (batching_) {
        target();
        caretPos_ = caretAnchor_ = pos;
        return;
    }
    QTextCursor c = edit_->textCursor();
    c.setPosition(pos);
    edit_->setTextCursor(c);
}

void QtReportPane::beginBatch() { batching_ = true; }

void QtReportPane::endBatch() {
    batching_ = false;
    if (!built_) return;
    QTextCursor(built_.get()).endEditBlock();
    built_->setUndoRedoEnabled(true);
    // The edit takes no ownership of a document it is not the parent of; the one shown before is the
    // pane's to delete once the edit has let it go.
    edit_->setDocument(built_.get());
    shown_ = std::move(built_);
    QTextCursor c(shown_.get());
    c.setPosition(caretAnchor_);
    c.setPosition(caretPos_, QTextCursor::KeepAnchor);
    edit_->setTextCursor(c);
}
