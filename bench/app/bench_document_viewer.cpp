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

// Words of the longest length a window takes, a blank between them, to n characters.
std::string longestWords(size_t n) {
    std::string s;
    while (s.size() < n) s += std::string(text_bounds::MaxWord, 'a') + " ";
    s.resize(n);
    return s;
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
void BM_LongestWord(benchmark::State& s) { Open(s, "词.txt", longestWords(text_bounds::MaxParagraph), true); }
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

// The same in RTF, each word of the most pieces: its letters in two formats by turns, a run of each
// letters long.
std::string rtfPiecesParagraph(size_t n) {
    const size_t letters = text_bounds::MaxWord / text_bounds::MaxWordPieces;
    std::string word;
    for (int i = 0; i < text_bounds::MaxWordPieces; ++i) word += (i % 2 ? "{\\cf1 " : "{\\b ") + std::string(letters, 'a') + "}";
    std::string s = "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}";
    for (size_t done = 0; done + text_bounds::MaxWord + 1 <= n; done += text_bounds::MaxWord + 1) s += word + " ";
    return s + "}";
}
// The most format runs a window takes: short words in two formats by turns, in paragraphs of the
// longest length.
std::string rtfMostRuns() {
    std::string s = "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}";
    const int perParagraph = text_bounds::MaxParagraph / 4;
    for (int i = 0; i < text_bounds::MaxRuns; ++i) {
        s += i % 2 ? "{\\cf1 abc }" : "{\\b abc }";
        if (i % perParagraph == perParagraph - 1) s += "\\par ";
    }
    return s + "}";
}
// A word whose every letter has a format of its own, as long as a paragraph may be: once froze the
// viewer for 8 to 19 seconds, 79 such paragraphs for more than a minute.
std::string rtfLetterRuns(int paragraphs) {
    const std::string paragraph = repeated("{\\b a}{\\cf1 b}", (text_bounds::MaxParagraph - 1) / 2) + "\\par ";
    return "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}" + repeated(paragraph, paragraphs) + "}";
}
void BM_RtfWordPieces(benchmark::State& s) { Open(s, "词内格式.rtf", rtfPiecesParagraph(text_bounds::MaxParagraph), true); }
void BM_RtfMostRuns(benchmark::State& s) { Open(s, "格式.rtf", rtfMostRuns(), true); }
void BM_RtfLetterRuns(benchmark::State& s) { Open(s, "字字格式.rtf", rtfLetterRuns(1), false); }
void BM_RtfLetterRuns79(benchmark::State& s) { Open(s, "字字格式79.rtf", rtfLetterRuns(79), false); }
void BM_HtmlLongestParagraph(benchmark::State& s) {
    Open(s, "词.html", "<p>" + longestWords(text_bounds::MaxParagraph) + "</p>", true);
}
void BM_HtmlUnbrokenParagraph(benchmark::State& s) {
    Open(s, "连写.html", "<p>" + std::string(text_bounds::MaxParagraph - 1, 'a') + "</p>", false);
}
// The most line breaks: paragraphs of the longest length, each of line breaks only.
void BM_HtmlMostBreaks(benchmark::State& s) {
    Open(s, "换行.html", repeated("<p>" + repeated("<br>", text_bounds::MaxParagraph - 1), text_bounds::MaxLines / text_bounds::MaxParagraph - 1), true);
}
void BM_HtmlBreaks190K(benchmark::State& s) { Open(s, "换行多.html", repeated("<br>", 190000), false); }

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
        {"BM_RtfWordPieces", BM_RtfWordPieces, 3, true},
        {"BM_RtfMostRuns", BM_RtfMostRuns, 3, true},
        {"BM_HtmlLongestParagraph", BM_HtmlLongestParagraph, 3, true},
        {"BM_HtmlMostBreaks", BM_HtmlMostBreaks, 3, true},
        {"BM_RtfLetterRuns", BM_RtfLetterRuns, 3, true},
        {"BM_RtfLetterRuns79", BM_RtfLetterRuns79, 1, true},
        {"BM_HtmlUnbrokenParagraph", BM_HtmlUnbrokenParagraph, 3, true},
        {"BM_HtmlBreaks190K", BM_HtmlBreaks190K, 3, true},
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
