// The document viewer as a user gets it: each file is opened from a real program folder's doc/ as the
// 紫斗知识 menu opens it, in the viewer's own process, and timed from the click to its first screen drawn
// (the viewer's start included). The viewer's window is watched from its show until its layout has
// reached the document's end and its last picture is in: the longest its event loop went without a
// turn is kept, with the most memory its process held; the main window's own event loop is watched the
// same way meanwhile. The files: for each family of the shapes Qt's layout is slowest on and of each
// bound, the largest the viewer accepts (found by asking its judge), among them the text of 200,000
// short lines, the page of as many short paragraphs as it takes and the page of as many thumbnails,
// each a file of its own; the album of 64 photos; an ordinary document of 400 KB. Goal at a load under 2: the first screen within a second, and neither window
// without an answer for more than half a second. Then: the viewer's start on a small shipped document
// against the viewer inside the main window before it had a process of its own; the verdicts at each
// family's largest size and one more, five judgements each (they are counted, so a run under load gives
// the same); the time from the main window's close to the viewer's end while it lays out a large text;
// and the lines of code that decide whether a document is shown, before and after. The screen is the
// smallest the program is made for, 1366 x 768.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/DocumentProcess.h"
#include "bench/support/BenchApp.h"
#include "bench/support/ProgramFolder.h"
#include "platform/TextBounds.h"
#include "tests/support/TestPictures.h"
#include "viewer/DocumentJudge.h"
#include "viewer/DocumentViewer.h"

namespace {

QApplication& app() { return benchApp(); }

BenchProgramFolder& folder() {
    static BenchProgramFolder f;
    return f;
}

std::string repeated(const std::string& piece, size_t n) {
    std::string s;
    s.reserve(piece.size() * n);
    for (size_t i = 0; i < n; ++i) s += piece;
    return s;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The main window the viewer is shown over, and its end of the viewer.
struct Host {
    QWidget window;
    DocumentProcess viewer{&window};
    Host() {
        window.resize(1366, 700);
        window.show();
        // The viewer's program with a probe beside its window, which says how long the window went
        // without an answer.
        DocumentProcess::SetProgram(VIEWER_PROBE);
    }
};
Host& host() {
    static Host* h = [] {
        app();
        return new Host;
    }();
    return *h;
}

// A document of the benchmark's folder, made from a count: the largest count the viewer accepts is
// found by asking its judge.
struct File {
    const char* name;  // in doc/基准/, its extension its kind
    std::function<std::string(int)> make;
    int most = 0;      // 0: the count is searched for; else the file is make(most)
};

std::string pathOf(const std::string& name) { return folder().path() + "doc/基准/" + name; }

// The viewer's verdict on make(n): the message of a refusal, or nothing.
std::string verdict(const File& f, int n) {
    folder().writeFile("doc/基准/" + std::string(f.name), f.make(n));
    TFrmHtml v;
    std::string error;
    return v.Navigate(pathOf(f.name), &error) ? std::string() : error;
}
bool accepted(const File& f, int n) { return verdict(f, n).empty(); }

// What a verdict's message begins with: the kind of refusal.
std::string head(const std::string& text) {
    if (text.empty()) return "shown";
    return text.substr(0, std::min(text.find("："), text.find("（")));
}

int largestAccepted(const File& f) {
    if (f.most) return f.most;
    int low = 1, high = 2;
    if (!accepted(f, low)) return 0;
    while (accepted(f, high)) low = high, high *= 2;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (accepted(f, mid) ? low : high) = mid;
    }
    return low;
}

struct Opening {
    bool shown = false;
    double firstScreen = 0;  // seconds from the click
    double viewerBlocked = 0;  // the longest the viewer's window went without an answer, seconds
    double mainBlocked = 0;    // the main window's
    double peakMb = 0;         // of the viewer's process
};

// Opens the file as the menu does, in the viewer's process, and waits until the viewer has laid it
// out to its end and put its last picture in.
Opening openInViewer(const std::string& path) {
    Host& h = host();
    Opening o;
    QElapsedTimer clock;
    QEventLoop loop;
    QObject guard;
    qint64 last = 0, longest = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, &guard, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    QObject::connect(&h.viewer, &DocumentProcess::FirstScreen, &guard, [&] {
        o.shown = true;
        o.firstScreen = clock.nsecsElapsed() / 1e9;
    });
    QObject::connect(&h.viewer, &DocumentProcess::Said, &guard, [&](const QString& word, const QString& what) {
        if (word != QLatin1String("probe")) return;
        const QStringList n = what.split(' ');
        o.viewerBlocked = n.value(0).toDouble() / 1e3;
        o.peakMb = n.value(1).toDouble();
        loop.quit();
    });
    QObject::connect(&h.viewer, &DocumentProcess::Ended, &guard, [&] { loop.quit(); });
    clock.start();
    probe.start(0);
    h.viewer.Show(path, {});
    loop.exec();
    o.mainBlocked = longest / 1e9;
    h.viewer.End();
    return o;
}

struct Figures {
    double kb = 0;
    int count = 0;
    Opening best;            // of the iterations, the one with the first screen soonest
    double peakMb = 0;       // of any iteration
    double mainBlocked = 0;  // of any iteration
    double viewerBlocked = 0;
    document_judge::Figures counted;
    std::string verdicts;    // of the sizes judged again and again
};
std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> f;
    return f;
}
std::vector<std::string>& order() {
    static std::vector<std::string> o;
    return o;
}

void Open(benchmark::State& state, const File& file) {
    host();
    const int n = largestAccepted(file);
    if (n == 0) {
        state.SkipWithError("refused");
        return;
    }
    Figures& fig = figures()[file.name];
    if (std::find(order().begin(), order().end(), file.name) == order().end()) order().push_back(file.name);
    const std::string bytes = file.make(n);
    folder().writeFile("doc/基准/" + std::string(file.name), bytes);
    fig.kb = static_cast<double>(bytes.size()) / 1024;
    fig.count = n;
    {
        TFrmHtml v;
        v.Navigate(pathOf(file.name));
        fig.counted = v.Judged();
    }
    fig.best.firstScreen = 1e9;
    for (auto _ : state) {
        const Opening o = openInViewer(pathOf(file.name));
        if (!o.shown) {
            state.SkipWithError("not shown");
            return;
        }
        state.SetIterationTime(o.firstScreen);
        fig.peakMb = std::max(fig.peakMb, o.peakMb);
        fig.mainBlocked = std::max(fig.mainBlocked, o.mainBlocked);
        fig.viewerBlocked = std::max(fig.viewerBlocked, o.viewerBlocked);
        if (o.firstScreen < fig.best.firstScreen) fig.best = o;
    }
    state.counters["KB"] = fig.kb;
    state.counters["count"] = n;
    state.counters["viewer_blocked_ms"] = fig.viewerBlocked * 1e3;
    state.counters["main_blocked_ms"] = fig.mainBlocked * 1e3;
    state.counters["peak_MB"] = fig.peakMb;
    // The verdicts at the edge: the size accepted and one more, five judgements each.
    fig.verdicts.clear();
    for (const int size : file.most ? std::vector<int>{n} : std::vector<int>{n, n + 1}) {
        std::map<std::string, int> seen;
        for (int i = 0; i < 5; ++i) ++seen[verdict(file, size)];
        fig.verdicts += (fig.verdicts.empty() ? "" : "; ") + std::to_string(size) + ":";
        for (const auto& [text, times] : seen) fig.verdicts += " " + head(text) + " x" + std::to_string(times);
    }
}

using text_bounds::MaxParagraph, text_bounds::MaxWord, text_bounds::MaxWordPieces;

// Chinese prose with some ASCII, as documents hold it.
const std::string kSentence = "命宫紫微天府，财帛武曲化禄。Notes: see p.12 ";  // 40 characters
std::string prose(int characters) {
    std::string s = repeated(kSentence, characters / 40 + 1);
    return QString::fromStdString(s).left(characters).toStdString();
}
// A word of Latin and Cyrillic letters by turns, in 499 pieces (as a file that froze the viewer had).
std::string scriptWord(int letters) {
    std::string w;
    const int piece = letters / MaxWordPieces;
    for (int i = 0; i < MaxWordPieces; ++i) w += i % 2 ? repeated("\xD1\x8F", piece) : std::string(piece, 'a');
    return w;
}
// Text as RTF writes it: every character beyond ASCII as \uN?.
std::string rtfText(const std::string& utf8) {
    std::string s;
    for (const QChar c : QString::fromStdString(utf8)) {
        if (c.unicode() < 0x80) s += static_cast<char>(c.unicode());
        else s += "\\u" + std::to_string(static_cast<int16_t>(c.unicode())) + "?";
    }
    return s;
}
std::string rtf(const std::string& body) { return "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}" + body + "}"; }
std::string rtfScriptWord(int letters) {
    std::string w;
    const int piece = letters / MaxWordPieces;
    for (int i = 0; i < MaxWordPieces; ++i) w += i % 2 ? repeated("\\u1103?", piece) : std::string(piece, 'a');
    return w;
}
std::string rtfFormatWord(int letters) {
    std::string w;
    const int piece = letters / MaxWordPieces;
    for (int i = 0; i < MaxWordPieces; ++i) w += (i % 2 ? "{\\cf1 " : "{\\b ") + std::string(piece, 'a') + "}";
    return w;
}
const std::string kCaption = "<td><caption><td><head><table><td><table><tr><td></table></tr><td>";

// A phone's photo, 4000 x 3000 pixels in a JPEG of some 250 KB, and a picture of 5000 x 5000 in a
// PNG, as a page's pictures are written.
const QByteArray& photo() {
    static const QByteArray bytes = Encoded(PhotoLike(QSize(4000, 3000)), "JPEG", 60);
    return bytes;
}
// As an album holds them: 4000 x 3000, quality 70, some 520 KB.
const QByteArray& albumPhoto() {
    static const QByteArray bytes = Encoded(PhotoLike(QSize(4000, 3000)), "JPEG", 70);
    return bytes;
}
const QByteArray& pngPhoto() {
    static const QByteArray bytes = Encoded(PhotoLike(QSize(4000, 3000)), "PNG");
    return bytes;
}
const QByteArray& bigPng() {
    static const QByteArray bytes = Encoded(PhotoLike(QSize(5000, 5000)), "PNG");
    return bytes;
}
// n pictures, each a file of its own, shown at `size`.
std::string picturePage(int n, const QByteArray& bytes, const char* extension, const std::string& size) {
    std::string page = "<p>";
    for (int i = 0; i < n; ++i) {
        const std::string name = "图" + std::to_string(i) + extension;
        folder().writeFile("doc/基准/" + name, bytes.toStdString());
        page += "<img src=\"" + name + "\" " + size + ">";
    }
    return page + "</p>";
}
// A page of thumbnails: n picture files of 100 x 75 pixels, each in a paragraph of its own.
std::string thumbnails(int n) {
    static const std::string bytes = Encoded(PhotoLike(QSize(100, 75)), "JPEG", 70).toStdString();
    std::string page;
    for (int i = 0; i < n; ++i) {
        const std::string name = "缩略图" + std::to_string(i) + ".jpg";
        folder().writeFile("doc/基准/" + name, bytes);
        page += "<p><img src=\"" + name + "\" width=\"100\" height=\"75\"></p>";
    }
    return page;
}
// One picture file used n times, 16 x 16 each: in one paragraph, or each use a paragraph of its own.
std::string samePicture(int n, bool oneParagraph) {
    static const std::string bytes = Encoded(PhotoLike(QSize(16, 16)), "PNG").toStdString();
    folder().writeFile("doc/基准/同图.png", bytes);
    const std::string use = "<img src=\"同图.png\" width=16 height=16>";
    return oneParagraph ? "<p>" + repeated(use, static_cast<size_t>(n)) + "</p>" : repeated("<p>" + use + "</p>", static_cast<size_t>(n));
}
std::string narrowCells(int tables, int letters) {
    return repeated("<table><tr><td width=\"10\">" + std::string(letters, 'a') + "</td></tr></table>", tables);
}

const File kFiles[] = {
    // The ordinary document: 400 KB of paragraphs of some 300 characters, with headings.
    {"常规400K.html", [](int) {
         std::string s = "<html><body>";
         for (int i = 0; s.size() < 400 * 1024; ++i) s += (i % 20 ? "<p>" + prose(300) + "</p>" : "<h2>第" + std::to_string(i / 20 + 1) + "节</h2>");
         return s + "</body></html>";
     }, 1},
    // The largest text of short lines, a page of as many short paragraphs as the viewer takes, one of
    // as many thumbnails, each a file of its own, and a photo album: 64 phone photos, each shown 120
    // pixels wide.
    {"行20万.txt", [](int n) {
         std::string s;
         for (int i = 0; i < n; ++i) s += (i ? "\n行" : "行") + std::to_string(i + 1);
         return s;
     }},
    {"短段落.html", [](int n) {
         std::string s;
         for (int i = 0; i < n; ++i) s += "<p>段落" + std::to_string(i + 1) + "</p>";
         return s;
     }},
    {"缩略图.html", thumbnails},
    {"相册64.html", [](int) {
         std::string page = "<h1>相册</h1>";
         for (int i = 0; i < 64; ++i) {
             const std::string name = "相片" + std::to_string(i) + ".jpg";
             folder().writeFile("doc/基准/" + name, albumPhoto().toStdString());
             page += "<p>第" + std::to_string(i + 1) + "张<img src=\"" + name + "\" width=120></p>";
         }
         return page;
     }, 1},
    // What the cost model priced far below Qt's layout: phone photos shown as thumbnails, pictures of
    // 5000 x 5000 shown at 60 x 60, one plain table of one-letter cells in 100 columns, one long word
    // in a cell 10 pixels wide, and tables of one such cell each.
    {"照片.html", [](int n) { return picturePage(n, photo(), ".jpg", "width=\"100\" height=\"75\""); }},
    {"大图.html", [](int n) { return picturePage(n, bigPng(), ".png", "width=\"60\" height=\"60\""); }},
    {"PNG照片.html", [](int n) { return picturePage(n, pngPhoto(), ".png", "width=\"100\" height=\"75\""); }},
    // One picture used thousands of times in one paragraph: Qt's import goes over the paragraph so far
    // at every picture. As many uses as the viewer takes, 4,000 of them, and as many spread over
    // paragraphs.
    {"同图一段.html", [](int n) { return samePicture(n, true); }},
    {"同图一段4000.html", [](int n) { return samePicture(n, true); }, 4000},
    {"同图分段.html", [](int n) { return samePicture(n, false); }},
    {"表格.html", [](int n) {
         std::string s = "<table>";
         for (int r = 0; r < n; ++r) s += "<tr>" + repeated("<td>x</td>", 100) + "</tr>";
         return s + "</table>";
     }},
    {"窄格.html", [](int n) { return narrowCells(1, n); }},
    {"窄格多表.html", [](int n) { return narrowCells(n, 2000); }},
    // The bounds of size: as many paragraphs of the longest, lines and runs of other formats as the
    // viewer takes.
    {"最多字.txt", [](int n) { return repeated(prose(MaxParagraph - 1) + "\n", n); }},
    {"最多字.rtf", [](int n) { return rtf(repeated(rtfText(prose(MaxParagraph - 1)) + "\\par ", n)); }},
    {"最多字.html", [](int n) { return repeated("<p>" + prose(MaxParagraph - 1) + "</p>", n); }},
    {"最多格式.rtf", [](int n) {
         std::string s;
         for (int i = 0; i < n; ++i) s += std::string(i % 2 ? "{\\cf1 abc }" : "{\\b abc }") + (i % 10000 == 9999 ? "\\par " : "");
         return rtf(s);
     }},
    // Their sums: as many of the longest words, of words of the most pieces, of paragraphs in a table
    // and of tables nested as the viewer takes.
    {"长词.txt", [](int n) { return repeated(repeated(std::string(MaxWord - 1, 'a') + " ", 5) + "\n", n); }},
    {"文种长词.txt", [](int n) { return repeated(repeated(scriptWord(MaxWord - 20) + " ", 5) + "\n", n); }},
    {"文种长词.rtf", [](int n) { return rtf(repeated(repeated(rtfScriptWord(MaxWord - 20) + " ", 5) + "\\par ", n)); }},
    {"格式长词.rtf", [](int n) { return rtf(repeated(repeated(rtfFormatWord(MaxWord - 20) + " ", 5) + "\\par ", n)); }},
    {"表格长词.html", [](int n) {
         return "<table><tr><td>" + repeated("<p>" + repeated(std::string(MaxWord - 1, 'a') + " ", 5) + "</p>", n) + "</td></tr></table>";
     }},
    {"表格嵌套.html", [](int n) { return repeated(kCaption, n) + repeated("<p>" + prose(200) + "</p>", 10); }},
};

// The viewer's start on a small shipped document, click to first screen, the best of 20; and the same
// in the viewer as it was inside the main window before it had a process of its own (measured on that
// code on this machine at a load of 2.4, the best of 90 openings, and kept here).
constexpr double kInProcessStartMs = 24.9;
double viewerStart() {
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        const Opening o = openInViewer(folder().path() + "doc/使用说明/1 程序使用.html");
        if (o.shown) times.push_back(o.firstScreen * 1e3);
    }
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times.front();
}

// From the main window's close (the viewer ended, as the close does) to the viewer's process gone,
// while the viewer lays out the largest text, half a second after the click.
double closeToEnd() {
    const File* lines = nullptr;
    for (const File& f : kFiles)
        if (std::strcmp(f.name, "行20万.txt") == 0) lines = &f;
    const auto fig = figures().find("行20万.txt");
    if (!lines || fig == figures().end()) return -1;
    Host& h = host();
    // The largest accepted size again: the verdicts left the next size, refused, in the file.
    folder().writeFile("doc/基准/行20万.txt", lines->make(fig->second.count));
    h.viewer.Show(pathOf("行20万.txt"), {});
    // Its first screen is up and the rest of the text is still being laid out.
    while (h.viewer.Up() && !h.viewer.Shown()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const auto pid = static_cast<pid_t>(h.viewer.ProcessId());
    // Gone already (refused, or ended on its own): nothing to measure, and kill(0) would be the
    // benchmark's own process group.
    if (pid <= 0) return -1;
    QElapsedTimer clock;
    clock.start();
    h.viewer.End();
    while (::kill(pid, 0) == 0 || errno != ESRCH) QApplication::processEvents(QEventLoop::AllEvents, 1);
    return clock.nsecsElapsed() / 1e6;
}

// The lines of the files that decide whether the viewer shows a document.
int lines(const std::vector<std::string>& files) {
    int n = 0;
    for (const std::string& f : files) {
        std::ifstream in(TERAV_SOURCE_DIR "/" + f);
        std::string line;
        while (std::getline(in, line)) ++n;
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" TERAV_SCREEN, 1);
    // The viewers' own complaints of the offscreen screen, many times over, would bury the figures.
    setenv("QT_LOGGING_RULES", "*.warning=false", 0);
    benchmark::Initialize(&argc, argv);
    std::printf("Load before: %s\n", loadAverage().c_str());
    for (const File& f : kFiles)
        benchmark::RegisterBenchmark(f.name, [&f](benchmark::State& s) { Open(s, f); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    host();
    const double start = viewerStart();
    const double close = closeToEnd();
    std::printf("\nLoad after: %s\n", loadAverage().c_str());
    std::printf("%-16s %8s %7s %12s %14s %14s %9s %15s  goal at a load under 2: first screen 1 s, no answer 0.5 s\n", "file", "KB",
                "count", "first screen", "viewer blocked", "main blocked", "peak MB", "counted");
    for (const std::string& name : order()) {
        const Figures& f = figures()[name];
        if (f.best.firstScreen > 1e8) {
            std::printf("%-16s refused, counted %.0f/%.0f ms\n", name.c_str(), f.counted.firstScreen * 1e3, f.counted.longestStep * 1e3);
            continue;
        }
        std::printf("%-16s %8.0f %7d %9.0f ms %11.0f ms %11.0f ms %9.0f %6.0f/%4.0f ms%s\n", name.c_str(), f.kb, f.count,
                    f.best.firstScreen * 1e3, f.viewerBlocked * 1e3, f.mainBlocked * 1e3, f.peakMb, f.counted.firstScreen * 1e3,
                    f.counted.longestStep * 1e3, f.best.firstScreen > 1 || f.viewerBlocked > 0.5 || f.mainBlocked > 0.5 ? "  over" : "");
    }
    std::printf("\nVerdicts, five judgements of each size:\n");
    for (const std::string& name : order()) std::printf("%-16s %s\n", name.c_str(), figures()[name].verdicts.c_str());
    std::printf("\nThe viewer's start on a small shipped document, click to first screen: %.1f ms in its own process; "
                "%.1f ms inside the main window before\n", start, kInProcessStartMs);
    std::printf("From the main window's close to the viewer's end, during the largest text's layout: %.1f ms\n", close);
    // Before the viewer had a process of its own: HtmlBounds, HtmlParts, TextBounds, DocumentWork,
    // DocumentJudge and DocumentPictures, 2,428 lines.
    std::printf("Lines deciding whether a document is shown: %d now, 2428 before\n",
                lines({"viewer/HtmlBounds.h", "viewer/HtmlBounds.cpp", "platform/TextBounds.h", "platform/TextBounds.cpp",
                       "platform/DocumentWork.h", "platform/DocumentWork.cpp", "viewer/DocumentJudge.h",
                       "viewer/DocumentJudge.cpp", "viewer/DocumentPictures.h", "viewer/DocumentPictures.cpp"}));
    return 0;
}
