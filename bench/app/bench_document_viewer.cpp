// The document viewer on the worst files it takes: for each shape that takes Qt long (many big
// pictures shown small, one plain table of many cells, long words in narrow cells) and for the bounds
// of size, the largest file the viewer accepts, found by asking the viewer itself. Each is opened in the
// real viewer from a real program folder's doc/, as the 紫斗知识 menu opens it, and timed to its first
// screen drawn (the judge's work included); the window's event loop is watched from before the file is
// opened until the layout has reached its end, and the longest time it was blocked is kept, with the
// most memory the process held meanwhile and what the judge counted for the first screen and the
// longest step. Beside them an ordinary document of 400 KB, shown the same way in the same run: the
// closing table gives each figure as a ratio of its, and the load the run saw. Goal: at a load under 2,
// the first screen within a second and no block longer than half a second. Then the verdicts: each
// family at its largest accepted size and one more, opened five times each (they are counted, so a run
// under load gives the same); and how long a judge's thread runs on after a refusal, a 取消 and the
// window's close. The screen is the smallest the program is made for, 1366 x 768.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QEventLoop>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/DocumentViewer.h"
#include "bench/support/BenchApp.h"
#include "bench/support/ProgramFolder.h"
#include "platform/DocumentJudge.h"
#include "platform/TextBounds.h"
#include "tests/support/TestPictures.h"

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

// The process's resident memory ("VmRSS:"), or the most since the peak was last reset ("VmHWM:"), in MB.
double statusMb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024;
    return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A document of the benchmark's folder, made from a count: the largest count the viewer accepts is
// found by asking it.
struct File {
    const char* name;  // in doc/基准/, its extension its kind
    std::function<std::string(int)> make;
    int most = 0;      // 0: the count is searched for; else the file is make(most)
};

std::string pathOf(const std::string& name) { return folder().path() + "doc/基准/" + name; }

// Opens make(n) in a viewer; the message of a refusal, or nothing.
std::string verdict(const File& f, int n) {
    folder().writeFile("doc/基准/" + std::string(f.name), f.make(n));
    TFrmHtml v;
    std::string error;
    const bool ok = v.Navigate(pathOf(f.name), &error);
    document_judge::WaitForAll();
    return ok ? std::string() : error.empty() ? std::string("取消") : error;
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

struct Figures {
    double kb = 0;
    int count = 0;
    double firstScreen = 0;  // seconds, the best of the iterations
    double blocked = 0;      // seconds, the longest of the best iteration's blocks
    double peakMb = 0;       // the most resident memory the process held while the file was opened, of any iteration
    document_judge::Figures counted;  // what the judge counted
    std::string verdicts;    // of the sizes opened again and again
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
// then until the layout has reached the last paragraph, a probe timer taking the gaps between the turns
// of the event loop from before the file is opened (the viewer's own loop turns while the judge works).
void Open(benchmark::State& state, const File& file) {
    app();
    int n = largestAccepted(file);
    if (n == 0) {
        state.SkipWithError("refused");
        return;
    }
    Figures& fig = figures()[file.name];
    if (std::find(order().begin(), order().end(), file.name) == order().end()) order().push_back(file.name);
    fig.firstScreen = 1e9;
    auto write = [&] {
        const std::string bytes = file.make(n);
        folder().writeFile("doc/基准/" + std::string(file.name), bytes);
        fig.kb = static_cast<double>(bytes.size()) / 1024;
        fig.count = n;
    };
    write();
    // One opening: false when the viewer refused the file this time (its time is measured, and a size
    // at the edge of it may pass once and not the next).
    auto open = [&](double* first, double* blocked, double* peakMb) {
        document_judge::WaitForAll();
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        QTimer probe;
        qint64 last = 0, longest = 0;
        QTextBlock end;
        QEventLoop loop;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
            if ((end.isValid() && end.layout() && end.layout()->lineCount() > 0) || now > 300e9) loop.quit();
        });
        probe.start(0);
        TFrmHtml v;
        if (!v.Navigate(pathOf(file.name))) return false;
        fig.counted = v.Judged();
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
        *first = clock.nsecsElapsed() / 1e9;
        // The rest: the probe fires at every turn of the event loop.
        end = v.Browser->document()->lastBlock();
        loop.exec();
        v.Browser->viewport()->removeEventFilter(&spy);
        v.close();
        *blocked = longest / 1e9;
        *peakMb = statusMb("VmHWM:");
        return true;
    };
    for (auto _ : state) {
        double first = 0, blocked = 0, peakMb = 0;
        while (!open(&first, &blocked, &peakMb)) {
            if (n == 1) {
                state.SkipWithError("refused");
                return;
            }
            n = std::max(1, n * 9 / 10);
            write();
            fig.firstScreen = 1e9;
        }
        state.SetIterationTime(first);
        fig.peakMb = std::max(fig.peakMb, peakMb);
        if (first < fig.firstScreen) {
            fig.firstScreen = first;
            fig.blocked = blocked;
        }
    }
    state.counters["KB"] = fig.kb;
    state.counters["count"] = n;
    state.counters["blocked_ms"] = fig.blocked * 1e3;
    state.counters["peak_MB"] = fig.peakMb;
    // The verdicts at the edge: the size accepted and one more, five openings each.
    fig.verdicts.clear();
    for (const int size : file.most ? std::vector<int>{n} : std::vector<int>{n, n + 1}) {
        std::map<std::string, int> seen;
        for (int i = 0; i < 5; ++i) ++seen[verdict(file, size)];
        fig.verdicts += (fig.verdicts.empty() ? "" : "; ") + std::to_string(size) + ":";
        for (const auto& [text, times] : seen)
            fig.verdicts += " " + head(text) + " x" + std::to_string(times);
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
    // What the cost model priced far below Qt's layout: phone photos shown as thumbnails, pictures of
    // 5000 x 5000 shown at 60 x 60, one plain table of one-letter cells in 100 columns, one long word
    // in a cell 10 pixels wide, and tables of one such cell each.
    {"照片.html", [](int n) { return picturePage(n, photo(), ".jpg", "width=\"100\" height=\"75\""); }},
    {"照片64.html", [](int) { return picturePage(64, photo(), ".jpg", "width=\"100\" height=\"75\""); }, 64},
    {"大图.html", [](int n) { return picturePage(n, bigPng(), ".png", "width=\"60\" height=\"60\""); }},
    {"PNG照片.html", [](int n) { return picturePage(n, pngPhoto(), ".png", "width=\"100\" height=\"75\""); }},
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
    {"最多行.txt", [](int n) { return repeated("ab\n", n); }},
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

// How long a judge's thread runs on, in milliseconds: from a refusal (the viewer's answer), a 取消 (the
// small window's, once the judge has worked 150 ms) and the viewer's close (while it judges the
// document again for a narrower window, 150 ms in) to the end of the thread.
struct Stop {
    std::string what;
    double ms;
};
std::vector<Stop>& stops() {
    static std::vector<Stop> s;
    return s;
}

double untilEnded(const QElapsedTimer& clock, qint64 from) {
    document_judge::WaitForAll();
    return (clock.nsecsElapsed() - from) / 1e6;
}

void refusal(const std::string& what, const std::string& name, const std::string& page) {
    folder().writeFile("doc/基准/" + name, page);
    TFrmHtml v;
    QElapsedTimer clock;
    clock.start();
    std::string error;
    if (v.Navigate(pathOf(name), &error)) {
        stops().push_back({what + " (shown)", 0});
        return;
    }
    const qint64 answered = clock.nsecsElapsed();
    stops().push_back({what + "：" + head(error), untilEnded(clock, answered)});
}

void cancel(const std::string& what, const std::string& name, const std::string& page) {
    folder().writeFile("doc/基准/" + name, page);
    TFrmHtml v;
    QElapsedTimer clock;
    qint64 cancelled = -1;
    QTimer::singleShot(150, [&] {
        cancelled = clock.nsecsElapsed();
        v.CancelJudging();
    });
    clock.start();
    if (v.Navigate(pathOf(name)) || cancelled < 0) {
        stops().push_back({what + " (judged within 150 ms)", 0});
        document_judge::WaitForAll();
        return;
    }
    stops().push_back({what, untilEnded(clock, cancelled)});
}

void close(const std::string& what, const std::string& name, const std::string& page) {
    folder().writeFile("doc/基准/" + name, page);
    TFrmHtml v;
    if (!v.Navigate(pathOf(name))) {
        stops().push_back({what + " (refused)", 0});
        return;
    }
    v.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    v.resize(v.width() * 2 / 3, v.height());
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
    if (!v.Rejudging()) {
        stops().push_back({what + " (judged within 150 ms)", 0});
        return;
    }
    const qint64 closed = clock.nsecsElapsed();
    v.close();
    stops().push_back({what, untilEnded(clock, closed)});
}

const File* fileNamed(const char* name) {
    for (const File& f : kFiles)
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

void Stops() {
    // The pages whose judges ran on for seconds to minutes: one PNG of 8000 x 8000 behind 200
    // paragraphs, one of 4000 x 3000 behind 2,000 cells, five narrow cells of 9,999 letters, and a table
    // of 600 rows of 100 cells.
    {
        QImage flat(8000, 8000, QImage::Format_RGB32);
        flat.fill(QColor(90, 120, 40));
        folder().writeFile("doc/基准/e.png", Encoded(flat, "PNG").toStdString());
    }
    folder().writeFile("doc/基准/cell.png", Encoded(PhotoLike(QSize(4000, 3000)), "PNG").toStdString());
    refusal("200 段落背景 8000² PNG", "背景.html", repeated("<p style=\"background-image:url(e.png)\">段</p>", 200));
    refusal("2000 格子背景 4000×3000 PNG", "格子背景.html",
            "<table>" + repeated("<tr>" + repeated("<td background=\"cell.png\">x</td>", 20) + "</tr>", 100) + "</table>");
    refusal("5 窄格 9999 字母", "窄格5.html", "<table><tr>" + repeated("<td width=\"10\">" + std::string(9999, 'a') + "</td>", 5) + "</tr></table>");
    refusal("表格 600 行", "表格600.html", "<table>" + repeated("<tr>" + repeated("<td>x</td>", 100) + "</tr>", 600) + "</table>");
    // The largest accepted of the families whose judges work longest: pictures, a long page and text,
    // a table.
    for (const char* name : {"照片.html", "最多字.html", "最多字.txt", "最多字.rtf", "表格.html"}) {
        const File* f = fileNamed(name);
        const auto fig = figures().find(name);
        if (!f || fig == figures().end() || fig->second.count == 0) continue;
        const std::string page = f->make(fig->second.count);
        cancel(std::string("取消 ") + name, std::string("取消") + name, page);
        close(std::string("关闭 ") + name, std::string("关闭") + name, page);
    }
}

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
    Stops();
    const auto ordinary = figures().find(kFiles[0].name);
    std::printf("\nLoad after: %s\n", loadAverage().c_str());
    std::printf("%-16s %8s %7s %12s %8s %12s %8s %9s %15s  goal at a load under 2: first screen 1 s, blocked 0.5 s\n", "file",
                "KB", "count", "first screen", "ratio", "blocked", "ratio", "peak MB", "counted");
    for (const std::string& name : order()) {
        const Figures& f = figures()[name];
        if (f.firstScreen > 1e8) {
            std::printf("%-16s refused\n", name.c_str());
            continue;
        }
        const double base = ordinary != figures().end() ? ordinary->second.firstScreen : 0;
        const double baseBlocked = ordinary != figures().end() ? std::max(ordinary->second.blocked, 1e-3) : 0;
        std::printf("%-16s %8.0f %7d %9.0f ms %7.1fx %9.0f ms %7.1fx %9.0f %6.0f/%4.0f ms%s\n", name.c_str(), f.kb, f.count,
                    f.firstScreen * 1e3, base > 0 ? f.firstScreen / base : 0, f.blocked * 1e3,
                    baseBlocked > 0 ? f.blocked / baseBlocked : 0, f.peakMb, f.counted.firstScreen * 1e3, f.counted.longestStep * 1e3,
                    f.firstScreen > 1 || f.blocked > 0.5 ? "  over" : "");
    }
    std::printf("\nVerdicts, five openings of each size:\n");
    for (const std::string& name : order()) std::printf("%-16s %s\n", name.c_str(), figures()[name].verdicts.c_str());
    std::printf("\nFrom a refusal, a 取消 or a close to the end of the judge's thread:\n");
    for (const Stop& stop : stops()) std::printf("%-40s %8.1f ms\n", stop.what.c_str(), stop.ms);
    return 0;
}
