// Rich text (RTF) of our own over QTextDocument: remark files, the panes' save and import, the print
// file and the document viewer all go through it. Written files are ASCII RTF with code page 936:
// GBK characters as \'hh pairs, anything else as \uN. The reader takes what Windows rich-edit
// controls and word processors write, skips what it does not know, and never fails on damaged input.
#pragma once

#include <string>
#include <string_view>

#include "platform/RtfScan.h"  // LooksLikeRtf, PlainText

class QTextDocument;

namespace rtf {

// The whole document as RTF bytes. Fonts, sizes, colours, bold, italic, underline, strike-out,
// alignment, first-line and side indents are kept; every paragraph ends with \par.
std::string Write(const QTextDocument& doc);

// Replaces the document's content with the RTF text. Input that is not RTF at all (no "{\rtf")
// gives false and leaves the document empty; damaged or truncated RTF reads as far as it goes.
// A read puts no more lines, characters, paragraph length and format runs into a document than the
// bounds of platform/TextBounds.h (a real text stays far below; more would freeze a pane in its layout):
// limited, when given, tells whether it stopped there. Its words and work are measured on the document.
bool Read(std::string_view bytes, QTextDocument* doc, bool* limited = nullptr);

// Document units (pixels) per inch, the scale of indents in twips: the screen's logical resolution,
// as the report pane uses for its indents.
double PixelsPerInch();

}  // namespace rtf
