// RTF writer over QTextDocument (see Rtf.h): one pass over blocks and fragments, character
// attributes written only where they change, fonts and colours collected into the tables.
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/GbkTable.h"
#include "platform/Rtf.h"

namespace rtf {

// Logical dots per inch of the primary screen, the scale between Qt's pixel sizes and RTF twips
// and points; 96 when there is no screen.
double PixelsPerInch() {
    if (auto* screen = QGuiApplication::primaryScreen()) return screen->logicalDotsPerInchY();
    return 96.0;
}

namespace {

// cur_ starts from these values, so -1 for font, size and colour makes the first run write \f, \fs
// and \cf.
struct RunFormat {
    int font = -1;
    int halfPoints = -1;
    int color = -1;  // 0 = automatic
    bool bold = false, italic = false, underline = false, strike = false;
};

class Writer {
public:
    // Fonts and colours are numbered by first use, so what a read brings back writes the same.
    explicit Writer(const QTextDocument& doc) : doc_(doc), def_(doc.defaultFont()), ppi_(PixelsPerInch()) {}

    std::string run() {
        std::string body;
        // A size estimate: most characters cost one byte, a GBK character eight.
        body.reserve(static_cast<size_t>(doc_.characterCount()) * 4 + 64);
        for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
            paragraph(b.blockFormat(), body);
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                QTextFragment frag = it.fragment();
                if (!frag.isValid()) continue;
                format(frag.charFormat(), body);
                text(frag.text(), body);
            }
            body += "\\par\r\n";
        }
        // A document without fragments still needs a font 0 for \deff0 to name.
        if (fonts_.empty()) fontIndex(def_.family());
        std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl";
        for (size_t i = 0; i < fonts_.size(); ++i) {
            out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset134 ";
            escape(fonts_[i], out);
            out += ";}";
        }
        // The leading ';' is colour 0, the automatic one, which is why colorIndex counts from 1.
        out += "}\r\n{\\colortbl ;";
        for (QRgb c : colors_) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "\\red%d\\green%d\\blue%d;", qRed(c), qGreen(c), qBlue(c));
            out += buf;
        }
        out += "}\r\n\\viewkind4\\uc1";
        out += body;
        out += "}\r\n";
        return out;
    }

private:
    int fontIndex(const QString& family) {
        auto it = fontMap_.find(family);
        if (it != fontMap_.end()) return it->second;
        fonts_.push_back(family);
        return fontMap_[family] = static_cast<int>(fonts_.size()) - 1;
    }

    // The first distinct colour gets 1, the next 2, and a repeated colour gets its earlier index.
    int colorIndex(QRgb c) {
        auto [it, added] = colorMap_.try_emplace(c, static_cast<int>(colors_.size()) + 1);
        if (added) colors_.push_back(c);
        return it->second;
    }

    // Pixels to twips at 1440 per inch: 48 px at 96 ppi gives 720.
    int twips(qreal px) const { return static_cast<int>(std::lround(px * 1440.0 / ppi_)); }

    void paragraph(const QTextBlockFormat& f, std::string& out) {
        out += "\\pard";
        Qt::Alignment a = f.alignment();
        if (a & Qt::AlignHCenter) out += "\\qc";
        else if (a & Qt::AlignJustify) out += "\\qj";
        else if ((a & Qt::AlignRight) && !(a & Qt::AlignAbsolute)) out += "\\qr";
        if (int fi = twips(f.textIndent()); fi != 0) out += "\\fi" + std::to_string(fi);
        if (int li = twips(f.leftMargin()); li != 0) out += "\\li" + std::to_string(li);
        if (int ri = twips(f.rightMargin()); ri != 0) out += "\\ri" + std::to_string(ri);
        // \pard and the alignment words just written need a blank before any text.
        pendingSpace_ = true;
    }

    // Takes each attribute from the fragment's own property, else from the document's default
    // font, so runs compare by what they show, not by which properties are set. Example: a pixel
    // size of 14 at 96 ppi is 10.5 pt, written as \fs21; a weight of 600 or more counts as bold.
    RunFormat effective(const QTextCharFormat& f) {
        RunFormat r;
        QString family;
        QVariant fam = f.property(QTextFormat::FontFamilies);
        if (fam.isValid()) {
            QStringList l = fam.toStringList();
            if (!l.isEmpty()) family = l.first();
        }
        if (family.isEmpty()) family = def_.family();
        r.font = fontIndex(family);
        double pt;
        if (f.hasProperty(QTextFormat::FontPointSize)) pt = f.fontPointSize();
        else if (f.hasProperty(QTextFormat::FontPixelSize)) pt = f.intProperty(QTextFormat::FontPixelSize) * 72.0 / ppi_;
        else if (def_.pointSizeF() > 0) pt = def_.pointSizeF();
        else pt = def_.pixelSize() * 72.0 / ppi_;
        r.halfPoints = static_cast<int>(std::lround(pt * 2));
        QBrush fg = f.foreground();
        // Alpha is forced to opaque, so colours that differ only in alpha share one table entry;
        // no brush means automatic (0).
        r.color = fg.style() != Qt::NoBrush ? colorIndex(fg.color().rgb() | 0xFF000000u) : 0;
        r.bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= 600 : def_.bold();
        r.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : def_.italic();
        r.underline = (f.hasProperty(QTextFormat::TextUnderlineStyle) || f.hasProperty(QTextFormat::FontUnderline))
                          ? f.fontUnderline()
                          : def_.underline();
        r.strike = f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : def_.strikeOut();
        return r;
    }

    // Only words whose value differs from the previous run are written. cur_ is kept across
    // paragraphs, since \pard resets paragraph properties and not character ones.
    void format(const QTextCharFormat& f, std::string& out) {
        RunFormat r = effective(f);
        std::string words;
        if (r.font != cur_.font) words += "\\f" + std::to_string(r.font);
        if (r.halfPoints != cur_.halfPoints) words += "\\fs" + std::to_string(r.halfPoints);
        if (r.color != cur_.color) words += "\\cf" + std::to_string(r.color);
        if (r.bold != cur_.bold) words += r.bold ? "\\b" : "\\b0";
        if (r.italic != cur_.italic) words += r.italic ? "\\i" : "\\i0";
        if (r.underline != cur_.underline) words += r.underline ? "\\ul" : "\\ulnone";
        if (r.strike != cur_.strike) words += r.strike ? "\\strike" : "\\strike0";
        cur_ = r;
        if (!words.empty()) {
            out += words;
            // Without the blank, a letter or digit of the next text would join the last word:
            // \fs21 followed by "2" would read as \fs212.
            pendingSpace_ = true;
        }
    }

    // Text with its escapes; a blank first ends the control words written before it.
    void text(const QString& s, std::string& out) {
        if (s.isEmpty()) return;
        if (pendingSpace_) {
            out += ' ';
            pendingSpace_ = false;
        }
        escape(s, out);
    }

    // Static so that the font table can pass font names through it too.
    static void escape(const QString& s, std::string& out) {
        char buf[32];
        for (QChar qc : s) {
            char16_t u = qc.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += static_cast<char>(u);
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u < 0x20 || u == 0xFFFC) {
                continue;  // control characters and object marks have no text
            } else if (u < 0x80) {
                out += static_cast<char>(u);
            } else if (u == 0x2028) {
                out += "\\line ";
            } else if (uint16_t code = gbk_table::codeOf(u); code != 0 && !qc.isSurrogate()) {
                std::snprintf(buf, sizeof buf, "\\'%02x\\'%02x", code >> 8, code & 0xFF);
                out += buf;
            } else {
                std::snprintf(buf, sizeof buf, "\\u%d?", static_cast<int>(static_cast<int16_t>(u)));
                out += buf;
            }
        }
    }

    const QTextDocument& doc_;
    QFont def_;
    double ppi_;
    RunFormat cur_;
    bool pendingSpace_ = true;
    std::vector<QString> fonts_;
    std::map<QString, int> fontMap_;
    std::vector<QRgb> colors_;
    std::unordered_map<QRgb, int> colorMap_;
};

}  // namespace

// A fresh Writer for each call, so fonts and colours are numbered anew for each document.
std::string Write(const QTextDocument& doc) { return Writer(doc).run(); }

}  // namespace rtf
