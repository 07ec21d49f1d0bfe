// The work a document asks of Qt's layout, read off the QTextDocument Qt built (its frames, tables,
// paragraphs, format runs and characters) before anything lays it out: a cheap first filter that may
// refuse what surely asks too much. The document viewer then lays the document out for real, which
// decides (viewer/DocumentJudge.h); other files a window loads are judged by this alone. Words are
// counted as Qt's line breaker takes them: a word ends where QTextBoundaryFinder allows a line to
// break, and at a blank; its pieces are the items Qt's itemiser shapes one by one, a new one at each
// change of format, of script as Qt assigns it (common characters and combining marks go with the
// letters before them), of writing direction, at a tab, a picture or a line break, and every 4,096
// characters. The bounds are those of platform/TextBounds.h. Once a paragraph is laid out, what
// Qt's line breaker did with it is counted off its lines (LaidOut): the judge of the document viewer
// prices that (viewer/DocumentJudge.h).
#pragma once

#include <vector>

#include "platform/TextBounds.h"

class QString;
class QTextBlock;
class QTextDocument;

namespace document_work {

struct Shape {
    // Lines, characters, paragraphs, format runs and words within text_bounds' bounds.
    bool textWithin = true;
    int tables = 0;   // the most tables nested around a paragraph
    double work = 0;  // the whole document's layout, as text_bounds::MaxWork counts it
    double step = 0;  // the most the layout does at once, as text_bounds::MaxStepWork counts it
};

// What laying out one paragraph asks of Qt, counted: its characters and the items its itemiser shapes
// one by one, and, once it is laid out (block.layout() holding its lines), its lines, those of them
// that end within a word (a word longer than a line), and what the line breaker goes over to end each:
// from the line's start to the end of the word the next line starts in (a line's own text and the word
// that did not fit; for a word longer than a line, the rest of the word, again for every line in it,
// and the word before it), with the items there.
struct Lines {
    double characters = 0;
    double items = 0;
    double lines = 0;
    double broken = 0;
    double passed = 0;
    double passedItems = 0;
    int longestWord = 0;  // UTF-16 units
};

// What each paragraph's text asks of the layout, by the paragraph's number: counted on several threads
// at once (the paragraphs of a document Qt built are only read meanwhile).
struct Paragraph {
    int position = 0, length = 0;
    double work = 0;          // as text_bounds::MaxWork counts it, outside tables
    bool wordsWithin = true;  // its words within text_bounds' bounds
    Lines unlaid;             // its characters, items and longest word
    text_bounds::Tally tally; // its text, counted on its own
    int firstFormat = -1, lastFormat = -1;  // of its first and last text, -1 when it has none
};
std::vector<Paragraph> Paragraphs(const QTextDocument& doc);

// Once a bound is passed the walk stops, so the figures are then only "over".
Shape Measure(const QTextDocument& doc, const std::vector<Paragraph>& paragraphs);
Shape Measure(const QTextDocument& doc);

// The layout's work within text_bounds::MaxWork and MaxStepWork.
bool WorkWithin(const Shape& shape);
// Within every bound.
bool Within(const Shape& shape);

// A plain text, as one document would hold it in one format: paragraphs end at '\n', '\r' and
// U+2029.
bool TextWithin(const QString& text);

// Once it is laid out.
Lines LaidOut(const QTextBlock& block);

}  // namespace document_work
