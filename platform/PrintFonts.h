// The fonts printing uses. Qt's PDF writer gives a glyph back as the lowest code point the face's
// character map reaches it from, and a glyph the map does not reach as no character at all. The
// pinned CJK faces draw a radical (U+2E80..U+2FDF) and its ideograph with one glyph, so 人 came out of
// a PDF's text as ⼈ (U+2F08) and "子女" could not be found; and their glyph substitutions give digits
// after Latin letters forms of their own, which the map does not reach ("ABC123" came out as "ABC"),
// and "fi" a ligature (U+FB01). So each such face is registered again for printing under a family of
// its own whose character map leaves the radicals out and that substitutes no glyphs; outlines and
// metrics stay the face's own, read from its font file where it lies.
#pragma once

#include <QFont>
#include <QStringList>

class QTextDocument;

namespace print_fonts {

// Each family replaced by its print family where its face maps radicals, then the print family of
// the interface's sans serif, so a character none of them has does not fall back to a face that
// maps radicals. A family whose faces cannot be read is kept as it is.
QStringList Families(const QStringList& families);
// The font with its families so replaced.
QFont Font(const QFont& font);
// Replaces the families of the document's default font and of every character format.
void Apply(QTextDocument* doc);

}  // namespace print_fonts
