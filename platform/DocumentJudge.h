// The judge of a document the viewer is to show: the work Qt will do with it, counted and never timed,
// so a document gets the same verdict on a fast machine, a slow one, a loaded one and under the
// sanitizers. The document is built on a thread of its own, its pictures decoded there at the size they
// are shown (platform/DocumentPictures.h), and counted there at the view's width, a piece at a time (a
// few thousand characters of paragraphs, or a table whole, as Qt lays a table out at once): each piece
// is copied and laid out on its own, and what it asked of Qt is counted off what Qt made of it (its
// paragraphs, their items and lines, what the line breaker went over to end each line, table cells and
// the levels of tables: platform/DocumentWork.h); a table too large to lay out at once, and past the
// first screen a paragraph whose words fit well in a line, are counted off what they hold without
// being laid out. The judge's own layout breaks a word longer than a line anywhere at once (the
// browser's line breaker goes over the rest of the word for every line: that is counted, not done), so
// no piece takes it long. The counts, and the building of the document and the decoding of its
// pictures, are priced in seconds of an ordinary machine. A document is shown when its first screen
// comes within FirstScreenSeconds of that work (building it, its pictures, and the browser's layout of
// its first screen) and no step the browser's layout takes (any StepCharacters of it, with the paragraph
// or table the step ends in) takes more than StepSeconds; otherwise it is refused, a piece whose least
// work would already pass before it is laid out. The cheap filters come first and may refuse at once
// (platform/HtmlBounds.h, platform/DocumentWork.h). The window waits on its own event loop meanwhile.
// A judgement given up stops at its next piece, read, stretch of a picture's decoding or part of the
// document's building (a page is built a part at a time where it can be parted: platform/HtmlParts.h;
// a text a stretch of lines or a paragraph at a time); a thread held in a read by the file system is
// left to it. The documents of the accepted are handed to the waiting
// thread, not laid out.
#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextOption>

#include <functional>
#include <memory>
#include <string>

class QObject;
class QTextDocument;

namespace document_judge {

// Seconds of an ordinary machine's work: at a low load the first screen comes within a second and no
// step of the layout holds the window half a second.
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
    Waiting,
    Shown,
    Unreadable,       // not a regular file that can be read
    TooLarge,         // beyond the bounds of platform/TextBounds.h, or of the work they allow
    TooDeep,          // nested, or laid out, as deep as no document is (platform/HtmlBounds.h)
    TooSlow,          // its layout asks for more than the time
    TooManyPictures,  // its pictures take more than document_pictures' bounds, or most of the time
    Cancelled,
};

// What a judgement counted, as far as it went: work in seconds of an ordinary machine.
struct Figures {
    double build = 0;        // reading and building the document
    double pictures = 0;     // decoding its pictures
    double layout = 0;       // its whole layout
    double firstScreen = 0;  // all the work before its first screen, the browser's layout of it included
    double longestStep = 0;  // the most any step of the browser's layout takes
    double height = 0;       // of the document laid out at the view's width, as far as it went
    int pictureFiles = 0;    // the picture files the page shows
    int decoded = 0;         // how many the judge decoded
    long long pictureBytes = 0;  // the pictures decoded, at the size shown
};

class Judgement {
public:
    // Starts judging at once. done, when given, is called on the calling thread once the thread has
    // given its verdict (not for one given by Cancel).
    explicit Judgement(Request request, std::function<void()> done = {});
    // A judgement still going is given up, its thread stopping by itself.
    ~Judgement();
    Judgement(const Judgement&) = delete;
    Judgement& operator=(const Judgement&) = delete;

    // The verdict so far: Waiting until one is in.
    Verdict Poll();
    // The verdict becomes Cancelled, unless one is in.
    void Cancel();
    Figures figures() const;
    // The work of the layout from the document's top to the piece after the one position is in: what
    // the browser lays out at once to show that place.
    double WorkTo(int position) const;
    // The document built, on the calling thread, once the verdict is Shown: not laid out, its pictures
    // among its resources.
    std::unique_ptr<QTextDocument> TakeDocument();

    // What the judgement and its thread share.
    struct State;

private:
    std::shared_ptr<State> state_;
    QObject* notifier_ = nullptr;
};

// Waits until every judgement's thread has ended (those given up stop at their next piece); a
// benchmark waits so between its measures, a test before its next.
void WaitForAll();
// As the application ends: every judgement is given up and its thread waited for, unless it is in a
// read of the system, which may never end: that one is left, and never goes on after it. Returns how
// many were left.
int EndAll();

// For tests: called on a judge's thread wherever it may stop and once as it ends, with the work
// counted so far, and just before each read of the system (reading), where a test may hold it as a
// file system that does not answer would. An empty function removes it.
void SetCheckpoint(std::function<void(double worked, bool reading)> checkpoint);

// The message for TooSlow and TooManyPictures: what the viewer refuses.
std::string SlowText();
std::string PicturesText();

}  // namespace document_judge
