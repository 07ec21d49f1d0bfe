// The document viewer on the files that froze it: each benchmark opens one document of a real
// program folder's doc/ in the viewer, shows it and lays it out (or has it refused), as choosing it
// from the 紫斗知识 menu does. Beside them the longest paragraph a window takes (prose, one word, one
// line break after every character), in the viewer and in a remark pane, and the largest text, laid
// out whole and as far as showing it lays out before the window answers again. Each has a goal of a
// second at most, but for the whole layout of the largest text, which goes on while the window answers.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBrowser>
#include <QTextEdit>

#include <string>

#include "app/DocumentViewer.h"
#include "bench/support/BenchApp.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/ProgramFolder.h"
#include "platform/RichTextFile.h"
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

// Text as a remark holds it, without a line break: Chinese with some ASCII, cut at n characters.
std::string prose(size_t n) {
    const std::u16string piece = u"命宫紫微天府，财帛武曲化禄。Notes: see p.12 ";
    std::u16string s;
    while (s.size() < n) s += piece;
    s.resize(n);
    return QString::fromStdU16String(s).toStdString();
}

// Opens doc/基准/<name> holding bytes in the viewer and lays it out (all of it, or as much as showing
// it lays out before the window answers again), and checks whether it was shown or refused.
void Open(benchmark::State& state, const std::string& name, const std::string& bytes, bool shown, bool whole = true) {
    app();
    const std::string path = "doc/基准/" + name;
    folder().writeFile(path, bytes);
    for (auto _ : state) {
        TFrmHtml v;
        std::string error;
        const bool ok = v.Navigate(folder().path() + path, &error);
        if (ok != shown) state.SkipWithError(ok ? "shown" : error.c_str());
        v.show();
        if (whole) benchmark::DoNotOptimize(v.Browser->document()->documentLayout()->documentSize());
        QApplication::processEvents();
        v.close();
    }
    state.counters["KB"] = static_cast<double>(bytes.size()) / 1024;
}

const std::string kLine = "\xE2\x80\xA8";  // U+2028

void BM_LongestParagraph(benchmark::State& s) { Open(s, "段.txt", prose(text_bounds::MaxParagraph), true); }
void BM_LongestWord(benchmark::State& s) { Open(s, "词.txt", std::string(text_bounds::MaxParagraph, 'a'), true); }
void BM_LongestBrokenParagraph(benchmark::State& s) {
    Open(s, "断.txt", repeated("a" + kLine, text_bounds::MaxParagraph / 2), true);
}
// The most characters a window takes, in paragraphs of the longest length.
std::string largestText() {
    return repeated(prose(text_bounds::MaxParagraph - 1) + "\n", text_bounds::MaxCharacters / text_bounds::MaxParagraph);
}
void BM_LargestText(benchmark::State& s) { Open(s, "全.txt", largestText(), true); }
void BM_LargestTextUntilShown(benchmark::State& s) { Open(s, "全.txt", largestText(), true, false); }
void BM_LineOf800K(benchmark::State& s) { Open(s, "长行.txt", prose(800000), false); }
void BM_LineOf1600K(benchmark::State& s) { Open(s, "更长.txt", prose(1600000), false); }
void BM_Separators400K(benchmark::State& s) { Open(s, "分隔.txt", repeated("a" + kLine, 200000), false); }
void BM_RtfOf1900KLineBreaks(benchmark::State& s) {
    Open(s, "换行.rtf", "{\\rtf1\\ansi " + repeated("a\\line ", 1900000) + "\\par}", false);
}
void BM_HtmlLongParagraph(benchmark::State& s) { Open(s, "段.html", "<p>" + prose(800000) + "</p>", false); }
void BM_HtmlStrayQuote(benchmark::State& s) {
    Open(s, "引号.html",
         "<div title=a\">" + repeated("<table><tr><td>", 24) + "x" + repeated("</td></tr></table>", 24), false);
}
void BM_HtmlTables4000(benchmark::State& s) {
    Open(s, "表格.html", repeated("<table><tr><td>", 4000) + "x" + repeated("</td></tr></table>", 4000), false);
}
void BM_HtmlParagraphsAndItems(benchmark::State& s) { Open(s, "段落.html", repeated("<p>段<li>项", 100000), false); }

// The longest paragraph a remark file may hold, loaded into a shown remark pane.
void BM_LongestParagraphInPane(benchmark::State& state) {
    app();
    const std::string path = folder().path() + "Terav_f/长段.txt";
    folder().writeFile("Terav_f/长段.txt", prose(text_bounds::MaxParagraph));
    QTextEdit pane;
    pane.resize(800, 600);
    pane.show();
    for (auto _ : state) {
        if (!rich_text_file::Load(path, pane.document())) state.SkipWithError("refused");
        benchmark::DoNotOptimize(pane.document()->documentLayout()->documentSize());
        QApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv) {
    struct Entry {
        const char* name;
        void (*run)(benchmark::State&);
        int iterations;
        bool limited;  // a goal of a second at most
    };
    const Entry entries[] = {
        {"BM_LongestParagraph", BM_LongestParagraph, 3, true},
        {"BM_LongestWord", BM_LongestWord, 3, true},
        {"BM_LongestBrokenParagraph", BM_LongestBrokenParagraph, 3, true},
        {"BM_LongestParagraphInPane", BM_LongestParagraphInPane, 3, true},
        {"BM_LargestText", BM_LargestText, 1, false},
        {"BM_LargestTextUntilShown", BM_LargestTextUntilShown, 1, true},
        {"BM_LineOf800K", BM_LineOf800K, 3, true},
        {"BM_LineOf1600K", BM_LineOf1600K, 3, true},
        {"BM_Separators400K", BM_Separators400K, 3, true},
        {"BM_RtfOf1900KLineBreaks", BM_RtfOf1900KLineBreaks, 3, true},
        {"BM_HtmlLongParagraph", BM_HtmlLongParagraph, 3, true},
        {"BM_HtmlStrayQuote", BM_HtmlStrayQuote, 3, true},
        {"BM_HtmlTables4000", BM_HtmlTables4000, 3, true},
        {"BM_HtmlParagraphsAndItems", BM_HtmlParagraphsAndItems, 3, true},
    };
    for (const Entry& e : entries) {
        benchmark::RegisterBenchmark(e.name, e.run)->Unit(benchmark::kMillisecond)->Iterations(e.iterations);
        if (e.limited) bench_ratio::Limit(e.name, 1.0);
    }
    return bench_ratio::Run(argc, argv);
}
