// The document viewer on the worst files it takes: for each bound of platform/TextBounds.h, and for
// their sums (long words, words of many pieces, format runs, tables), the largest file the viewer
// accepts, found by asking the viewer itself. Each is opened in the real viewer from a real program
// folder's doc/, as the 紫斗知识 menu opens it, and timed to its first screen drawn; then the window's
// event loop runs until the layout has reached the end, and the longest time it was blocked is kept.
// Beside them an ordinary document of 400 KB, shown the same way in the same run: the closing table
// gives each figure as a ratio of its time, and the load the run saw. Goal: a second at most for each.
// The screen is the smallest the program is made for, 1366 x 768.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/DocumentViewer.h"
#include "bench/support/BenchApp.h"
#include "bench/support/ProgramFolder.h"
#include "platform/TextBounds.h"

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

// A document of the benchmark's folder, made from a count: the largest count the viewer accepts is
// found by asking it.
struct File {
    const char* name;  // in doc/基准/, its extension its kind
    std::function<std::string(int)> make;
    int most = 0;      // 0: the count is searched for; else the file is make(most)
};

std::string pathOf(const std::string& name) { return folder().path() + "doc/基准/" + name; }

bool accepted(const File& f, int n) {
    folder().writeFile("doc/基准/" + std::string(f.name), f.make(n));
    TFrmHtml v;
    return v.Navigate(pathOf(f.name));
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

struct Figures {
    double kb = 0;
    int count = 0;
    double firstScreen = 0;  // seconds, the best of the iterations
    double blocked = 0;      // seconds, the longest of the best iteration's blocks
};
std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> f;
    return f;
}
std::vector<std::string>& order() {
    static std::vector<std::string> o;
    return o;
}

// Opens the file in the viewer, shows it and runs the event loop until its first screen is drawn,
// then until the layout has reached the last paragraph, a probe timer taking the gaps between its turns.
void Open(benchmark::State& state, const File& file) {
    app();
    const int n = largestAccepted(file);
    if (n == 0) {
        state.SkipWithError("refused");
        return;
    }
    const std::string bytes = file.make(n);
    folder().writeFile("doc/基准/" + std::string(file.name), bytes);
    Figures& fig = figures()[file.name];
    if (std::find(order().begin(), order().end(), file.name) == order().end()) order().push_back(file.name);
    fig.kb = static_cast<double>(bytes.size()) / 1024;
    fig.count = n;
    fig.firstScreen = 1e9;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TFrmHtml v;
        std::string error;
        if (!v.Navigate(pathOf(file.name), &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        v.show();
        // Drawn: the browser's page has been painted and the paint has returned.
        struct PaintSpy : QObject {
            bool painted = false;
            bool eventFilter(QObject*, QEvent* e) override {
                painted = painted || e->type() == QEvent::Paint;
                return false;
            }
        } spy;
        v.Browser->viewport()->installEventFilter(&spy);
        while (!spy.painted) QApplication::processEvents();
        const double first = clock.nsecsElapsed() / 1e9;
        // The rest: a timer of no interval fires at every turn of the event loop.
        QEventLoop loop;
        QTimer probe;
        qint64 last = clock.nsecsElapsed(), longest = 0;
        const QTextBlock end = v.Browser->document()->lastBlock();
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
            if ((end.layout() && end.layout()->lineCount() > 0) || now > 300e9) loop.quit();
        });
        probe.start(0);
        loop.exec();
        v.Browser->viewport()->removeEventFilter(&spy);
        v.close();
        state.SetIterationTime(first);
        if (first < fig.firstScreen) {
            fig.firstScreen = first;
            fig.blocked = longest / 1e9;
        }
    }
    state.counters["KB"] = fig.kb;
    state.counters["count"] = n;
    state.counters["blocked_ms"] = fig.blocked * 1e3;
}

using text_bounds::MaxCharacters, text_bounds::MaxLines, text_bounds::MaxParagraph, text_bounds::MaxRuns,
    text_bounds::MaxWord, text_bounds::MaxWordPieces;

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

const File kFiles[] = {
    // The ordinary document: 400 KB of paragraphs of some 300 characters, with headings.
    {"常规400K.html", [](int) {
         std::string s = "<html><body>";
         for (int i = 0; s.size() < 400 * 1024; ++i) s += (i % 20 ? "<p>" + prose(300) + "</p>" : "<h2>第" + std::to_string(i / 20 + 1) + "节</h2>");
         return s + "</body></html>";
     }, 1},
    // Each bound of size, at its largest.
    {"最多字.txt", [](int) { return repeated(prose(MaxParagraph - 1) + "\n", MaxCharacters / MaxParagraph); }, 1},
    {"最多字.rtf", [](int) { return rtf(repeated(rtfText(prose(MaxParagraph - 1)) + "\\par ", MaxCharacters / MaxParagraph)); }, 1},
    {"最多字.html", [](int) { return repeated("<p>" + prose(MaxParagraph - 1) + "</p>", MaxCharacters / MaxParagraph); }, 1},
    {"最多行.txt", [](int) { return repeated("ab\n", MaxLines - 1); }, 1},
    {"最多行.html", [](int) { return repeated("<p>" + repeated("a<br>", MaxParagraph / 2 - 1) + "</p>", MaxLines / (MaxParagraph / 2)); }, 1},
    {"最多格式.rtf", [](int) {
         std::string s;
         for (int i = 0; i < MaxRuns; ++i) s += std::string(i % 2 ? "{\\cf1 abc }" : "{\\b abc }") + (i % 10000 == 9999 ? "\\par " : "");
         return rtf(s);
     }, 1},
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

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" TERAV_SCREEN, 1);
    benchmark::Initialize(&argc, argv);
    std::printf("Load before: %s\n", loadAverage().c_str());
    for (const File& f : kFiles)
        benchmark::RegisterBenchmark(f.name, [&f](benchmark::State& s) { Open(s, f); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto ordinary = figures().find(kFiles[0].name);
    std::printf("\nLoad after: %s\n", loadAverage().c_str());
    std::printf("%-16s %8s %7s %12s %8s %12s %8s  goal: at most 1 s each\n", "file", "KB", "count", "first screen",
                "ratio", "blocked", "ratio");
    for (const std::string& name : order()) {
        const Figures& f = figures()[name];
        if (f.firstScreen > 1e8) {
            std::printf("%-16s refused\n", name.c_str());
            continue;
        }
        const double base = ordinary != figures().end() ? ordinary->second.firstScreen : 0;
        const double baseBlocked = ordinary != figures().end() ? std::max(ordinary->second.blocked, 1e-3) : 0;
        std::printf("%-16s %8.0f %7d %9.0f ms %7.1fx %9.0f ms %7.1fx%s\n", name.c_str(), f.kb, f.count, f.firstScreen * 1e3,
                    base > 0 ? f.firstScreen / base : 0, f.blocked * 1e3, baseBlocked > 0 ? f.blocked / baseBlocked : 0,
                    f.firstScreen > 1 || f.blocked > 1 ? "  over" : "");
    }
    return 0;
}
