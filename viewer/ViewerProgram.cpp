/*
 * Runs the viewer's process: it sets up Qt, fonts, texts and dialogs, reads its command line into
 * Options, builds the TFrmHtml window and ties its signals to words said on standard output, while
 * MainWindowWords answers lines read on standard input. A document that cannot be opened is
 * refused before any window shows; otherwise the window is shown and the event loop runs until
 * end(), called when the window finishes or the input ends.
 */
#include "viewer/ViewerProgram.h"

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/ProgramName.h"
#include "app/Skin.h"
#include "app/UiFontScaler.h"
#include "platform/FontSetup.h"
#include "platform/QtText.h"
#include "platform/QtTexts.h"
#include "platform/QtUiDialogs.h"
#include "platform/ScreenFit.h"
#include "viewer/DocumentViewer.h"
#include "viewer/ViewerLink.h"

namespace {

// Flushed after each line, since a piped standard output is buffered and the main window would
// otherwise hear nothing until the buffer filled.
void say(const char* word, const std::string& what = {}) {
    const std::string line = viewer_link::Line(word, what);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// _exit runs no destructors or atexit handlers and waits for no thread, so stdio's buffer is
// flushed by hand first.
[[noreturn]] void end() {
    std::fflush(stdout);
    ::_exit(0);
}

struct Options {
    WId parent = 0;
    QRect over;
    int fontStep = 0;
    bool menuFont = false;
    QString skin;
    bool onTop = false;
    std::string file;
};

Options parse(const QStringList& arguments) {
    Options o;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const QString value = a.section('=', 1);
        if (a.startsWith(QLatin1String("--parent="))) {
            o.parent = static_cast<WId>(value.toULongLong());
        } else if (a.startsWith(QLatin1String("--over="))) {
            const QStringList n = value.split(',');
            // Only four numbers make a rectangle: --over=0,0,1000,800 gives one whose center() is
            // (499,399); with three, the rectangle stays invalid and the window is not moved.
            if (n.size() == 4) o.over = QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
        } else if (a.startsWith(QLatin1String("--font-step="))) {
            o.fontStep = value.toInt();
        } else if (a == QLatin1String("--menu-font")) {
            o.menuFont = true;
        } else if (a.startsWith(QLatin1String("--skin="))) {
            o.skin = value;
        } else if (a == QLatin1String("--on-top")) {
            o.onTop = true;
        } else {
            // Any other argument is the file, escaped as ViewerLink escapes; with several, the
            // last one wins.
            o.file = viewer_link::Unescape(ss(a));
        }
    }
    return o;
}

// Reads the main window's words on standard input; its end is the main window's.
class MainWindowWords : public QObject {
public:
    explicit MainWindowWords(TFrmHtml* viewer) : viewer_(viewer), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { read(); });
    }

private:
    void read() {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input (the main window gone) or a read error ends the process; end() does not
        // return, so a negative n is never appended.
        if (n <= 0) end();
        pending_.append(buffer, n);
        // A line may come over several reads: each whole line is taken off the front, and what
        // follows the last newline waits for the next read.
        for (qsizetype line = pending_.indexOf('\n'); line >= 0; line = pending_.indexOf('\n')) {
            const QByteArray word = pending_.left(line).trimmed();
            pending_.remove(0, line + 1);
            // Only Raise is answered; any other word is dropped.
            if (word == viewer_link::Raise) {
                viewer_->raise();
                viewer_->activateWindow();
                say(viewer_link::Here);
            }
        }
    }

    TFrmHtml* viewer_;
    QSocketNotifier notifier_;
    QByteArray pending_;
};

}  // namespace

namespace viewer_program {

void Say(const char* word, const std::string& what) { say(word, what); }

int Run(int argc, char* argv[], const std::function<void(TFrmHtml&)>& beside) {
    QApplication app(argc, argv);
    // Its messages (a print's, a link's refusal) are titled as the program's.
    QApplication::setApplicationName(QString::fromUtf8(kProgramName));
    // Qt takes the locale from the environment; numbers always use '.'.
    std::setlocale(LC_NUMERIC, "C");
    fonts::install();
    QtChineseTexts qtTexts;
    auto dialogs = std::make_shared<QtUiDialogs>();
    setDialogs(dialogs);
    screen_fit::install();
    const Options o = parse(QApplication::arguments());

    MUiFont uiFont;
    uiFont.sizeStep = o.fontStep;
    uiFont.changeMenuFont = o.menuFont;
    TSkinData skin;
    if (!o.skin.isEmpty() && skin.LoadFromFile(o.skin)) skin.SetActive(true);

    TFrmHtml viewer(nullptr, &uiFont);
    dialogs->setFallbackParent(&viewer);
    // Centred on the screen of the main window, as a dialog of it would be.
    if (o.over.isValid()) viewer.move(o.over.center() - QPoint(viewer.width() / 2, viewer.height() / 2));
    if (o.onTop) viewer.setWindowFlag(Qt::WindowStaysOnTopHint);
    QObject::connect(&viewer, &TFrmHtml::Shown, [&viewer] { say(viewer_link::Showing, viewer.Path()); });
    QObject::connect(&viewer, &TFrmHtml::Judging, [](const std::string& path) { say(viewer_link::Following, path); });
    QObject::connect(&viewer, &TFrmHtml::PicturesIn, [] { say(viewer_link::PicturesIn); });
    QObject::connect(&viewer, &QDialog::finished, [] { end(); });
    MainWindowWords words(&viewer);

    std::string error;
    // The main window hears why, and the process ends without a window.
    if (!viewer.Navigate(o.file, &error)) {
        say(viewer_link::Refused, error);
        end();
    }
    auto told = std::make_shared<bool>(false);
    // The shared flag lets only the first signal be said, however often it comes.
    QObject::connect(&viewer, &TFrmHtml::FirstScreen, [told] {
        if (*told) return;
        *told = true;
        say(viewer_link::FirstScreen);
    });
    // Above the main window, which takes no command while it is up, as a modal dialog of it.
    if (o.parent) {
        // winId() creates the native window, without which windowHandle() would be null.
        viewer.winId();
        if (QWindow* main = QWindow::fromWinId(o.parent)) viewer.windowHandle()->setTransientParent(main);
    }
    viewer.setWindowModality(Qt::WindowModal);
    if (beside) beside(viewer);
    viewer.show();
    return app.exec();
}

}  // namespace viewer_program
