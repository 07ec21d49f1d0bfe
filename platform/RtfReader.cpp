// RTF reader into QTextDocument (see Rtf.h): the scanner of platform/RtfScan.h hands over each
// paragraph with its runs, and this sink gives them their block and character formats.
#include <QColor>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

#include "platform/Rtf.h"
#include "platform/RtfScan.h"

namespace rtf {

namespace {

// Builds the document from the scanned paragraphs, with their formats.
class DocumentSink : public scan::Sink {
public:
    explicit DocumentSink(QTextDocument* doc) : cursor_(doc) {}

    bool WantsFontNames() const override { return true; }

    void Paragraph(const scan::ParaState& p, std::vector<scan::Run>& runs, const scan::Tables& tables) override {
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
};

}  // namespace

bool Read(std::string_view bytes, QTextDocument* doc) {
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    bool ok = LooksLikeRtf(bytes);
    if (ok) {
        DocumentSink sink(doc);
        scan::Scan(bytes, sink);
    }
    doc->setUndoRedoEnabled(undo);
    return ok;
}

}  // namespace rtf
