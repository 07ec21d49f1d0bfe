// The judge of a document the viewer is to show: what Qt's layout really does with it, not a model of
// it. The document is built on a thread of its own, its pictures decoded there at the size they are
// shown (platform/DocumentPictures.h), and laid out there at the view's width to its end, a few
// thousand characters at a time, each piece timed by the thread's CPU time. A document is shown when
// its first screen comes within FirstScreenSeconds of work (building it, its pictures, the whole
// layout, and the browser's own layout of the first screen after it) and no step the browser's layout
// takes (any StepCharacters of it, with the paragraph or table the step ends in: a table is laid out
// whole) takes more than StepSeconds; otherwise it is refused. The cheap filters come first and may
// refuse at once (platform/HtmlBounds.h, platform/DocumentWork.h). The window waits on its own event
// loop meanwhile, and reads the thread's clock as it waits: a piece the thread cannot leave (a table
// laid out whole, the parse of a page) is refused once it has run past the time, the thread left to
// end that piece alone and its document thrown away. The documents of the accepted are handed to the
// waiting thread, not laid out (the browser lays them out again, a step at a time).
#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextOption>

#include <ctime>
#include <functional>
#include <memory>
#include <string>

class QObject;
class QTextDocument;

namespace document_judge {

// Seconds of a thread's CPU time, chosen so that at a low load the first screen comes within a second
// and no step of the layout holds the window half a second. CPU time grows little with the machine's
// load, time on the clock a lot: a loaded machine decides much as a quiet one.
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
    TooSlow,          // its real layout passes the time
    TooManyPictures,  // its pictures, at the size they are shown, take more than document_pictures::MaxBytes
    Cancelled,
};

// What a judgement measured, in seconds of work, as far as it went.
struct Figures {
    double build = 0;        // reading and building the document
    double pictures = 0;     // reading and decoding its pictures
    double layout = 0;       // its whole layout
    double firstScreen = 0;  // all the work before its first screen, the browser's layout of it included
    double longestStep = 0;  // the most any step of the browser's layout takes
    double height = 0;       // of the document laid out at the view's width, as far as it went
    int pictureCount = 0;
    long long pictureBytes = 0;  // the pictures decoded, at the size shown
};

// How much a thread has worked, in seconds: its CPU time, unless a test puts its own clock in place.
class WorkClock {
public:
    virtual ~WorkClock() = default;
    // Of the calling thread.
    virtual double Now() const;
    // Of the thread whose CPU clock this is, read from another thread while it runs.
    virtual double Of(clockid_t thread) const;
};
// nullptr puts the threads' own clocks back. Judgements started later use the clock.
void SetWorkClock(std::shared_ptr<WorkClock> clock);

class Judgement {
public:
    // Starts judging at once. done, when given, is called on the calling thread once the thread has
    // given its verdict (not for one given by Poll or Cancel).
    explicit Judgement(Request request, std::function<void()> done = {});
    // A judgement still going is left to end alone.
    ~Judgement();
    Judgement(const Judgement&) = delete;
    Judgement& operator=(const Judgement&) = delete;

    // The verdict so far: Waiting until one is in. Asked while waiting, it refuses a judgement whose
    // thread has worked past FirstScreenSeconds (TooSlow) even in a piece it cannot leave.
    Verdict Poll();
    // The verdict becomes Cancelled, unless one is in.
    void Cancel();
    Figures figures() const;
    // The document built, on the calling thread, once the verdict is Shown: not laid out, its pictures
    // among its resources; it takes pictures and style sheets it is asked for later as the judge did.
    std::unique_ptr<QTextDocument> TakeDocument();

    // What the judgement and its thread share.
    struct State;

private:
    std::shared_ptr<State> state_;
    QObject* notifier_ = nullptr;
};

// Waits until every judgement's thread has ended, those left to end alone stopping at their next
// piece. Done as the application ends; a benchmark waits so between its measures.
void WaitForAll();

// The message for TooSlow and TooManyPictures: what the viewer refuses.
std::string SlowText();
std::string PicturesText();

}  // namespace document_judge
