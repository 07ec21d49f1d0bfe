// Whether the document viewer shows a document: every rule it applies, in the order it applies them,
// each with the reason it exists. The viewer runs in a process of its own (app/DocumentProcess.h), so a
// document that crashes or hangs Qt takes only that process: these rules no longer guard the program,
// they keep a reader from waiting for what cannot be read in time, and a file from filling the memory.
// All are counts, never timed, so a document gets the same verdict on a fast machine, a slow one, a busy
// one and under the sanitizers.
//
//  1. A regular file of at most text_bounds::MaxBytes (32 MB): no pipe or device is read, and no file
//     larger than a window takes (platform/TextBounds.h).
//  2. A page nests no deeper than html_bounds::MaxDepth elements and asks no more of Qt's HTML parser
//     than html_bounds::MaxWork: the parser takes time in the square of the nesting, and tables nested
//     in tables double the layout at every level, so a page of a few hundred bytes asked for hours; the
//     scan of its bytes refuses such a page before it is parsed (viewer/HtmlBounds.h).
//  3. Building it is priced by its bytes and elements, and for each picture by what stands before it in
//     its paragraph (Qt's import goes over it again at every picture: 4,000 pictures in one paragraph
//     took seconds); a page or text whose building alone would pass the first screen's time is refused
//     unbuilt.
//  4. The built document keeps within the counts of platform/TextBounds.h (lines, characters, format
//     runs, a paragraph's length, a word's length and pieces) and the work they allow
//     (platform/DocumentWork.h): what a window takes at all.
//  5. Its pictures, decoded at the size they are shown, take at most document_pictures::MaxBytes, their
//     files at most document_pictures::MaxSourcePixels (viewer/DocumentPictures.h). Pictures are
//     decoded after the first screen, so their decoding is never priced: memory alone refuses a page.
//  6. Its first screen comes within FirstScreenSeconds of counted work (building it, finding its
//     pictures and reading each file's header, and laying out what the view shows first), and no step of the browser's layout after it (StepCharacters, with the
//     paragraph or table it ends in) takes more than StepSeconds: at a low load on an eight-core machine
//     the first screen is drawn within a second of the click, the viewer's own start included, and the
//     window never goes half a second without an answer. The layout is counted a piece at a time, each
//     piece (a few thousand characters of paragraphs, or a table whole, as Qt lays a table out at once)
//     copied and laid out on its own at the view's width, and priced from what Qt made of it: its
//     paragraphs, their items and lines, what the line breaker went over to end each line, table cells
//     and the levels of tables (a word longer than a line is broken anywhere at once here, and what the
//     browser's breaker would go over for it counted, not done). A table too large to lay out at once,
//     and past the first screen a paragraph whose words fit well in a line, are priced from what they
//     hold without being laid out. A piece whose least work would already pass is refused before it is
//     laid out.
//
// The prices are seconds of Qt 6.4's work on that machine with the Noto CJK fonts, as
// bench_document_viewer measures them against the counts (DocumentJudge.cpp holds them).
#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextOption>

#include <memory>
#include <string>

class QTextDocument;
class QThread;

namespace document_pictures {
class Pictures;
}

namespace document_judge {

constexpr double FirstScreenSeconds = 0.7;
constexpr double StepSeconds = 0.4;
// The most characters the browser's layout takes in one step after its first screen (Qt 6.4's).
constexpr int StepCharacters = 200000;

enum class Kind {
    Html,
    Rich,  // rich text or plain text, as platform/RichTextFile.h reads them
};

struct Request {
    Kind kind = Kind::Html;
    std::string path;
    QString root;  // pictures and style sheets come only from regular files inside it
    QFont font;    // the document's default font and text option, as the browser has them
    QTextOption option;
    QSizeF view;   // the width of the browser's page, and the height of its view
    qreal pixelRatio = 1;
};

enum class Verdict {
    Shown,
    Unreadable,       // rule 1: not a regular file that can be read
    TooLarge,         // rules 1 and 4
    TooDeep,          // rule 2, and tables nested as deep as no document is
    TooSlow,          // rules 3 and 6
    TooManyPictures,  // rule 5
};

// What a judgement counted, as far as it went: work in seconds of that machine.
struct Figures {
    double build = 0;        // reading and building the document
    double pictures = 0;     // finding its pictures and reading their files' headers
    double layout = 0;       // its whole layout
    double firstScreen = 0;  // all the work before its first screen, the browser's layout of it included
    double longestStep = 0;  // the most any step of the browser's layout takes
    double height = 0;       // of the document laid out at the view's width, as far as it went
    int pictureFiles = 0;    // the picture files the page shows
    long long pictureBytes = 0;  // its pictures, decoded at the size shown
};

struct Outcome {
    Verdict verdict = Verdict::Unreadable;
    Figures figures;
    // When Shown: the document built, not laid out, every picture's box reserved at the size it is
    // shown; and its pictures, to be decoded (document_pictures::Decoder).
    std::unique_ptr<QTextDocument> doc;
    std::shared_ptr<document_pictures::Pictures> pictures;
};

// Judges the document on the calling thread; a document shown is handed to thread (the caller's when
// none is given).
Outcome Judge(const Request& request, QThread* thread = nullptr);

// The messages for TooSlow and TooManyPictures: what the viewer refuses.
std::string SlowText();
std::string PicturesText();

}  // namespace document_judge
