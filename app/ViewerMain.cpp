// The document viewer's program (TeravViewer, beside the main program): shows one document of the
// doc/ folder, and the documents its links lead to, in a process of its own, started by the main
// window for each document (app/DocumentProcess.h). Whatever Qt does with a page (some pages crash
// Qt 6.4's own layout) ends here, never in the main window. It takes the main window's look on its
// command line, says what it shows on its standard output and listens on its standard input
// (app/ViewerLink.h); it ends at once when its window closes or the main window's end closes its
// input, leaving its threads (a link's judge, pictures being decoded) to the end of the process.
//
// TeravViewer [--parent=WID] [--over=X,Y,W,H] [--font-step=N] [--menu-font] [--skin=FILE] [--on-top] FILE
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QSocketNotifier>
#include <QWindow>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>

#include "app/DocumentViewer.h"
#include "app/ProgramName.h"
#include "app/Skin.h"
#include "app/UiFontScaler.h"
#include "app/ViewerLink.h"
#include "platform/FontSetup.h"
#include "platform/Format.h"
#include "platform/QtText.h"
#include "platform/QtTexts.h"
#include "platform/QtUiDialogs.h"
#include "platform/ScreenFit.h"

namespace {

void say(const char* word, const std::string& what = {}) {
    std::fputs(word, stdout);
    if (!what.empty()) {
        std::fputc(' ', stdout);
        std::fputs(what.c_str(), stdout);
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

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
    QString file;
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
            o.file = a;
        }
    }
    return o;
}

// For the benchmark (TERAV_VIEWER_PROBE set): the longest the window's event loop goes without a turn,
// from its show until the layout has reached the document's end and its last picture is in, said then
// with the most memory the process held, in milliseconds and MB.
class Probe : public QObject {
public:
    explicit Probe(TFrmHtml* viewer) : viewer_(viewer) {
        connect(viewer, &TFrmHtml::PicturesIn, this, [this] { picturesIn_ = true; });
        connect(&timer_, &QTimer::timeout, this, [this] { turn(); });
        clock_.start();
        timer_.start(0);
    }

private:
    void turn() {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        const QTextBlock end = viewer_->Browser->document()->lastBlock();
        const bool laidOut = viewer_->WebPan->currentWidget() != viewer_->Browser || (end.layout() && end.layout()->lineCount() > 0);
        if (!laidOut || !picturesIn_) return;
        timer_.stop();
        double peak = 0;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        say("probe", strfmt("%.1f %.0f", longest_ / 1e6, peak));
    }

    TFrmHtml* viewer_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0;
    bool picturesIn_ = false;
};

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
        if (n <= 0) end();
        pending_.append(buffer, n);
        for (qsizetype line = pending_.indexOf('\n'); line >= 0; line = pending_.indexOf('\n')) {
            const QByteArray word = pending_.left(line).trimmed();
            pending_.remove(0, line + 1);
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

int main(int argc, char* argv[]) {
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
    QObject::connect(&viewer, &TFrmHtml::Shown, [](const QString& path) { say(viewer_link::Showing, ss(path)); });
    QObject::connect(&viewer, &TFrmHtml::PicturesIn, [] { say(viewer_link::PicturesIn); });
    QObject::connect(&viewer, &QDialog::finished, [] { end(); });
    MainWindowWords words(&viewer);

    std::string error;
    if (!viewer.Navigate(ss(o.file), &error)) {
        say(viewer_link::Refused, error);
        end();
    }
    auto told = std::make_shared<bool>(false);
    QObject::connect(&viewer, &TFrmHtml::FirstScreen, [told, &viewer] {
        // For tests only: crashes on the document named, as a page that crashes Qt's layout does.
        const char* crash = std::getenv("TERAV_VIEWER_CRASH");
        if (crash && QFileInfo(qs(viewer.Path())).fileName() == QString::fromUtf8(crash)) std::abort();
        if (*told) return;
        *told = true;
        say(viewer_link::FirstScreen);
    });
    // Above the main window, which takes no command while it is up, as a modal dialog of it.
    if (o.parent) {
        viewer.winId();
        if (QWindow* main = QWindow::fromWinId(o.parent)) viewer.windowHandle()->setTransientParent(main);
    }
    viewer.setWindowModality(Qt::WindowModal);
    std::unique_ptr<Probe> probe;
    if (std::getenv("TERAV_VIEWER_PROBE")) probe = std::make_unique<Probe>(&viewer);
    viewer.show();
    return app.exec();
}
