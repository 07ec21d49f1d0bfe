// Rich-text files: reading and writing a 200 KB remark file, reading a paragraph of 28,000 runs into a
// pane, writing 200,000 paragraphs of as many colours, and a long fuzz run of the RTF reader (random
// damage to a real file: flipped bytes, cuts, stray braces and backslashes).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextDocument>

#include <filesystem>
#include <random>
#include <string>

#include "bench/support/BenchApp.h"
#include "platform/FileWrite.h"
#include "platform/RichTextFile.h"
#include "platform/Rtf.h"

namespace {

QApplication& app() { return benchApp(); }

// A remark as users write them: headings in colour and bold, indented paragraphs of Chinese with
// some ASCII, until the file is about 200 KB.
void fillRemark(QTextDocument* doc) {
    doc->setDefaultFont(QFont(QStringLiteral("宋体"), 10));
    QTextCursor c(doc);
    QTextCharFormat heading;
    heading.setForeground(QColor(200, 0, 0));
    heading.setFontWeight(QFont::Bold);
    heading.setFontPointSize(12);
    QTextCharFormat body;
    body.setFontPointSize(10.5);
    QTextBlockFormat indent;
    indent.setTextIndent(28);
    int n = 0;
    while (rtf::Write(*doc).size() < 200 * 1024) {
        for (int k = 0; k < 20; ++k, ++n) {
            c.insertBlock(QTextBlockFormat());
            c.insertText(QString("第%1步大限：%2-%3岁").arg(n).arg(n * 10 + 6).arg(n * 10 + 15), heading);
            c.insertBlock(indent);
            c.insertText(QStringLiteral("命宫紫微天府，财帛武曲化禄，官禄廉贞。1990年庚午，流年太岁在午，"
                                        "宜守不宜攻。Notes: ok, see p.12 {a}\\b."),
                         body);
        }
    }
}

std::string dir() {
    static std::string d = [] {
        auto p = std::filesystem::temp_directory_path() / ("terav-rtf-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p.string() + "/";
    }();
    return d;
}

void BM_WriteRemarkFile200K(benchmark::State& state) {
    app();
    QTextDocument doc;
    fillRemark(&doc);
    const std::string path = dir() + "remark.rtf";
    for (auto _ : state)
        if (!rich_text_file::SaveRtf(path, doc)) state.SkipWithError("not written");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_WriteRemarkFile200K)->Unit(benchmark::kMillisecond);

void BM_ReadRemarkFile200K(benchmark::State& state) {
    app();
    QTextDocument doc;
    fillRemark(&doc);
    const std::string path = dir() + "remark_read.rtf";
    rich_text_file::SaveRtf(path, doc);
    for (auto _ : state) {
        QTextDocument in;
        if (!rich_text_file::Load(path, &in)) state.SkipWithError("not read");
        benchmark::DoNotOptimize(in.characterCount());
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_ReadRemarkFile200K)->Unit(benchmark::kMillisecond);

// One paragraph whose formatting changes 28,000 times, read into a pane as the comment pane reads it.
void BM_ReadManyRunsIntoPane(benchmark::State& state) {
    app();
    std::string rtf = "{\\rtf1\\ansi\\ansicpg936 ";
    for (int i = 0; i < 28000; ++i) rtf += i % 2 ? "\\b0 ab" : "\\b ab";
    rtf += "\\par}";
    const std::string path = dir() + "runs.rtf";
    file_write::replaceFile(path, rtf);
    QTextEdit pane;
    for (auto _ : state) {
        if (!rich_text_file::Load(path, pane.document())) state.SkipWithError("not read");
        benchmark::DoNotOptimize(pane.document()->characterCount());
    }
}
BENCHMARK(BM_ReadManyRunsIntoPane)->Unit(benchmark::kMillisecond);

// 200,000 paragraphs, each in a colour of its own.
void BM_WriteManyColours(benchmark::State& state) {
    app();
    QTextDocument doc;
    QTextCursor c(&doc);
    c.beginEditBlock();
    for (int i = 0; i < 200000; ++i) {
        QTextCharFormat f;
        f.setForeground(QColor(QRgb(0xFF000000u | static_cast<unsigned>(i) * 83)));
        if (i) c.insertBlock();
        c.insertText(QStringLiteral("色"), f);
    }
    c.endEditBlock();
    for (auto _ : state) benchmark::DoNotOptimize(rtf::Write(doc).size());
}
BENCHMARK(BM_WriteManyColours)->Unit(benchmark::kMillisecond);

// Each iteration reads one damaged copy of a small real file; any crash or hang fails the run.
void BM_FuzzReader(benchmark::State& state) {
    app();
    QTextDocument src;
    QTextCursor c(&src);
    c.insertText(QStringLiteral("格局分析 ABC {x}\\y"));
    c.insertBlock();
    c.insertText(QStringLiteral("化禄😀\t尾"));
    std::string sample = rtf::Write(src) +
                         "{\\*\\generator x}{\\fonttbl{\\f9\\fcharset136 \\'b7\\'73;}}\\uc2\\u20013\\'a1\\'a1{\\bin5 abcde}";
    std::mt19937 rng(20261214);
    const char noise[] = "{}\\'0123456789abcdef;-uc *\x81\xfe";
    long long chars = 0;
    for (auto _ : state) {
        std::string s = sample;
        const int edits = 1 + static_cast<int>(rng() % 12);
        for (int e = 0; e < edits && !s.empty(); ++e) {
            const size_t at = rng() % s.size();
            switch (rng() % 4) {
                case 0: s[at] = static_cast<char>(rng() & 0xFF); break;
                case 1: s.insert(at, 1, noise[rng() % (sizeof noise - 1)]); break;
                case 2: s.erase(at, 1 + rng() % 8); break;
                default: s.resize(at); break;
            }
        }
        QTextDocument doc;
        rtf::Read(s, &doc);
        chars += doc.characterCount();
    }
    benchmark::DoNotOptimize(chars);
}
BENCHMARK(BM_FuzzReader)->Iterations(50000);

}  // namespace
