// The fonts printing uses. The pinned CJK faces draw a radical (U+2E80..U+2FDF) and its ideograph
// with one glyph, and Qt's PDF writer maps each glyph back to the lowest code point that reaches it,
// so 人 came out of a PDF's text as ⼈ (U+2F08) and "子女" could not be found. So each such face is
// registered again for printing under a family of its own whose character map leaves the radicals
// out; outlines, metrics and layout stay the face's own, read from its font file where it lies.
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
