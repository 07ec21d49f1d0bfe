// RTF reader into QTextDocument (see Rtf.h): the scanner of platform/RtfScan.h hands over each
// paragraph with its runs, and this sink gives them their block and character formats. The text goes
// in as one edit: run by run outside one, a pane lays its paragraph out again at every run.
#include <QColor>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>
#include <vector>

#include "platform/Rtf.h"
#include "platform/RtfScan.h"
#include "platform/TextBounds.h"

namespace rtf {

namespace {

// Builds the document from the scanned paragraphs, with their formats. From the first paragraph
// beyond the bounds on, nothing is built and the read is marked as limited.
class DocumentSink : public scan::Sink {
public:
    explicit DocumentSink(QTextDocument* doc) : cursor_(doc) { cursor_.beginEditBlock(); }
    ~DocumentSink() override { cursor_.endEditBlock(); }

    bool WantsFontNames() const override { return true; }
    bool Limited() const { return limited_; }
    bool Done() const override { return limited_; }

    void Paragraph(const scan::ParaState& p, const std::vector<scan::Run>& runs, const scan::Tables& tables) override {
        if (limited_) return;
        if (paragraphs_ > 0) tally_.EndParagraph();
        for (const scan::Run& r : runs) {
            tally_.Add(r.text, last_ && *last_ == r.fmt);
            last_ = r.fmt;
        }
        if (!tally_.Within()) {
            limited_ = true;
            return;
        }
        QTextBlockFormat bf;
        bf.setAlignment(p.align == 1 ? Qt::AlignHCenter : p.align == 2 ? Qt::AlignRight
                                                        : p.align == 3 ? Qt::AlignJustify
                                                                       : Qt::AlignLeft);
        const double scale = PixelsPerInch() / 1440.0;
        if (p.fi) bf.setTextIndent(p.fi * scale);
        if (p.li) bf.setLeftMargin(p.li * scale);
        if (p.ri) bf.setRightMargin(p.ri * scale);
        if (paragraphs_ == 0) cursor_.setBlockFormat(bf);
        else cursor_.insertBlock(bf);
        for (const scan::Run& r : runs) cursor_.insertText(QString::fromStdU16String(r.text), charFormat(r.fmt, tables));
        ++paragraphs_;
    }

private:
    static QTextCharFormat charFormat(const scan::CharState& ch, const scan::Tables& tables) {
        QTextCharFormat f;
        int fnum = ch.font >= 0 ? ch.font : tables.deff;
        auto it = tables.fonts.find(fnum);
        if (it != tables.fonts.end()) {
            QString name = QString::fromStdU16String(it->second.name).trimmed();
            if (name.startsWith('@')) name.remove(0, 1);
            if (!name.isEmpty()) f.setFontFamilies({name});
        }
        if (ch.halfPoints > 0) f.setFontPointSize(ch.halfPoints / 2.0);
        if (ch.color > 0 && static_cast<size_t>(ch.color) < tables.colors.size() && tables.colors[ch.color]) {
            const auto& c = *tables.colors[ch.color];
            f.setForeground(QColor(clamp8(c[0]), clamp8(c[1]), clamp8(c[2])));
        }
        if (ch.bold) f.setFontWeight(QFont::Bold);
        if (ch.italic) f.setFontItalic(true);
        if (ch.underline) f.setFontUnderline(true);
        if (ch.strike) f.setFontStrikeOut(true);
        return f;
    }
    static int clamp8(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

    QTextCursor cursor_;
    int paragraphs_ = 0;
    text_bounds::Tally tally_;
    std::optional<scan::CharState> last_;  // the format of the text before
    bool limited_ = false;
};

// An upper bound of the lines a read makes: the words that end a paragraph or break a line, wherever
// they stand. A text with more than a read takes is refused before a single paragraph is built.
long long lineMarks(std::string_view in) {
    long long n = 0;
    for (size_t i = in.find('\\'); i != std::string_view::npos; i = in.find('\\', i + 1)) {
        const std::string_view rest = in.substr(i + 1);
        if (!rest.empty() && (rest[0] == '\r' || rest[0] == '\n')) {
            ++n;
            continue;
        }
        for (std::string_view w : {"par", "sect", "page", "row", "line"}) {
            if (rest.substr(0, w.size()) != w) continue;
            const char next = rest.size() > w.size() ? rest[w.size()] : ' ';
            if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))) ++n;
            break;
        }
    }
    return n;
}

}  // namespace

bool Read(std::string_view bytes, QTextDocument* doc, bool* limited) {
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    bool ok = LooksLikeRtf(bytes);
    bool cut = ok && lineMarks(bytes) >= text_bounds::MaxLines;
    if (ok && !cut) {
        DocumentSink sink(doc);
        scan::Scan(bytes, sink);
        cut = sink.Limited();
    }
    doc->setUndoRedoEnabled(undo);
    if (limited) *limited = cut;
    return ok;
}

}  // namespace rtf
