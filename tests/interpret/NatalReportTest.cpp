#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <memory>

#include "chart/ChartEngine.h"
#include "interpret/ChartReport.h"
#include "interpret/NatalReport.h"
#include "interpret/PatternAnalysis.h"
#include "interpret/ReportTexts.h"
#include "platform/IniFile.h"
#include "platform/QtReportPane.h"
#include "tests/support/TempAppDir.h"

namespace {

const std::string kRule(59, '=');

TMlInfo birth(int y, int m, int d, int h, bool male = true) {
    TMlInfo p;
    p.name = "测试";
    p.date[0] = int16_t(y);
    p.date[1] = int16_t(m);
    p.date[2] = int16_t(d);
    p.date[3] = int16_t(h);
    p.bMale = male ? 1 : 0;
    return p;
}

// An engine with the report installed and a pane bound, as the main window sets it up.
struct Engine {
    explicit Engine(ReportPane* pane) {
        e.SetReport(std::make_unique<MTeravReport>());
        e.AttachView(nullptr, pane, 12, "宋体", 1);
    }
    MTeravEx e;
};

void writeOptions(const TempAppDir& dir, int ileft, bool switchesOn) {
    IniFile ini(dir.dat("set.ini"));
    ini.WriteInteger("terav", "ileft", ileft);
    for (const char* key : {"bPreSymbol", "bExplainNeutral", "bExplainGood", "bExplainBad"})
        ini.WriteBool("terav", key, switchesOn);
}

// Summary, rule, the pattern section, 命主 line and year-stem line; each addition ends in a line
// break, so each birth line is followed by an empty one.
std::vector<std::string> expectedLines(const MTeravEx& e, const std::string& ganzhi) {
    int c = e.chart.lunarYearCycle;
    std::vector<std::string> want = splitPaneLines(e.summaryText);
    want.push_back(kRule);
    want.push_back("格局分析");
    auto* report = static_cast<MTeravReport*>(e.Report());
    for (auto& l : splitPaneLines(PatternText(RuleContext(e, report->analysis)))) want.push_back(l);
    want.push_back("  命主(" + ganzhi + ")" + NumberedText(100 + c));
    want.push_back("");
    want.push_back("  " + NumberedText(1020 + c % 10));
    want.push_back("");
    return want;
}

// The first lines of the pane, as many as want has.
std::vector<std::string> head(const RecordingReportPane& pane, const std::vector<std::string>& want) {
    auto ls = pane.lines();
    ls.resize(std::min(ls.size(), want.size()));
    return ls;
}

}  // namespace

TEST(NatalReport, HeaderAndBirthYearLines) {
    TempAppDir dir;
    struct Case {
        TMlInfo person;
        int cycle;
        const char* ganzhi;
    } cases[] = {
        {birth(1983, 6, 15, 10), 0, "癸亥"},
        {birth(1984, 6, 15, 10), 1, "甲子"},
        {birth(1990, 6, 15, 10), 7, "庚午"},
        {birth(1983, 1, 20, 10, false), 59, "壬戌"},  // before the lunar new year
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.ganzhi);
        RecordingReportPane pane(11);
        Engine en(&pane);
        ASSERT_TRUE(en.e.Cast(&c.person)) << en.e.lastError;
        ASSERT_EQ(en.e.chart.lunarYearCycle, c.cycle);
        ASSERT_FALSE(en.e.summaryText.empty());

        EXPECT_EQ(head(pane, expectedLines(en.e, c.ganzhi)), expectedLines(en.e, c.ganzhi));
        if (c.cycle == 59) {
            auto ls = pane.lines();
            EXPECT_NE(std::find(ls.begin(), ls.end(), "  命主(壬戌)雇家之犬。一生好行善，初年平平，末年兴旺。"), ls.end());
        }
        EXPECT_EQ(en.e.reportHeader, en.e.summaryText + "\r\n" + kRule);
    }
}

// The report starts black, unstyled, at the pane's size and indent, whatever the pane held; the
// birth lines ignore the explanation switches, which reach the sentence filter.
TEST(NatalReport, AttributesIndentAndSwitches) {
    TempAppDir dir;
    for (int ileft : {0, 1000}) {
        for (bool on : {true, false}) {
            SCOPED_TRACE(ileft);
            SCOPED_TRACE(on);
            writeOptions(dir, ileft, on);
            RecordingReportPane pane(14);
            Engine en(&pane);
            // Left over from a previous report's heading.
            pane.setInsertColor(report_color::Blue);
            pane.setInsertBold(true);
            pane.setParagraph(ParaAlign::Center, 7);
            TMlInfo p = birth(1990, 6, 15, 10);
            ASSERT_TRUE(en.e.Cast(&p));
            auto want = expectedLines(en.e, "庚午");
            EXPECT_EQ(head(pane, want), want);
            // The pattern heading turns the text red and bold from there on.
            for (auto& row : pane.rows) {
                if (row.text == "格局分析") break;
                EXPECT_EQ(row.attr.color, 0u);
                EXPECT_FALSE(row.attr.bold || row.attr.italic || row.attr.underline);
                EXPECT_EQ(row.attr.size, 14);
                EXPECT_EQ(row.align, ParaAlign::Left);
                EXPECT_EQ(row.firstIndentPt, ileft);
            }
            auto& filter = static_cast<MTeravReport*>(en.e.Report())->filter;
            filter.Clear();
            filter.Add("吉", 1);
            EXPECT_EQ(filter.Compose(), on ? "　★吉\r\n" : "");
        }
    }
}

// A new cast rewrites the whole pane; a refused one leaves it alone.
TEST(NatalReport, RecastReplacesTheReport) {
    TempAppDir dir;
    RecordingReportPane pane;
    Engine en(&pane);
    TMlInfo first = birth(1984, 6, 15, 10), second = birth(1983, 6, 15, 10);
    ASSERT_TRUE(en.e.Cast(&first));
    pane.addLine("流年断语");  // stands for the period part written after the natal part
    ASSERT_TRUE(en.e.Cast(&second));
    auto want = expectedLines(en.e, "癸亥");
    EXPECT_EQ(head(pane, want), want);
    auto all = pane.lines();
    EXPECT_EQ(std::count(all.begin(), all.end(), "流年断语"), 0);

    TMlInfo refused = birth(1983, 2, 30, 10);
    EXPECT_FALSE(en.e.Cast(&refused));
    EXPECT_EQ(pane.lines(), all);
}

// The text widget shows what the recording pane records: the same lines, black at the pane's
// font size, with the first-line indent converted from points.
TEST(NatalReport, QtPaneAgreesWithRecording) {
    TempAppDir dir;
    writeOptions(dir, 24, true);
    QTextEdit edit;
    QFont f = edit.font();
    f.setPointSize(13);
    edit.setFont(f);
    QtReportPane qt(&edit);
    RecordingReportPane rec(13);
    Engine a(&qt), b(&rec);
    TMlInfo p = birth(1990, 6, 15, 10);
    ASSERT_TRUE(a.e.Cast(&p));
    ASSERT_TRUE(b.e.Cast(&p));
    EXPECT_EQ(qt.lines(), rec.lines());
    auto want = expectedLines(a.e, "庚午");
    EXPECT_EQ(head(rec, want), want);

    qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    for (QTextBlock blk = edit.document()->begin(); blk.isValid(); blk = blk.next()) {
        EXPECT_DOUBLE_EQ(blk.blockFormat().textIndent(), 24 * dpi / 72.0);
        EXPECT_EQ(blk.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        if (blk.text().isEmpty()) continue;
        if (blk.text() == "格局分析") break;  // the reading's headings colour what follows
        QTextCursor c(blk);
        c.movePosition(QTextCursor::EndOfBlock);
        EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 0));
        EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
        EXPECT_DOUBLE_EQ(c.charFormat().fontPointSize(), 13.0);
    }
}

// The nine topics follow the birth-year lines in their fixed order, each heading blue and bold
// (and everything after it too); the character paragraph ends with an empty line more than the
// others, and a line holding one blank closes the natal part.
TEST(NatalReport, NineTopicsInOrder) {
    TempAppDir dir;
    RecordingReportPane pane;
    Engine en(&pane);
    TMlInfo p = birth(2000, 8, 16, 4, false);  // the worked chart
    ASSERT_TRUE(en.e.Cast(&p));
    const char* headings[] = {"性格特征：", "经济财富：", "职业地位：", "婚姻择偶：", "体质健康：",
                              "祖业房产：", "父母家人：", "子女后代：", "人际交往："};
    auto lines = pane.lines();
    size_t at = 0;
    for (const char* h : headings) {
        SCOPED_TRACE(h);
        auto it = std::find(lines.begin() + at, lines.end(), h);
        ASSERT_NE(it, lines.end());
        size_t i = it - lines.begin();
        // Empty lines before: the year-stem line's own; then the character paragraph's extra one;
        // the later headings start with one of their own after the paragraph's end.
        size_t blanks = 0;
        while (lines[i - 1 - blanks].empty()) ++blanks;
        if (std::string(h) == "性格特征：")
            EXPECT_EQ(blanks, 1u);
        else if (std::string(h) == "经济财富：")
            EXPECT_EQ(blanks, 2u);
        else
            EXPECT_GE(blanks, 2u);
        EXPECT_EQ(lines[i + 1].rfind("【", 0), 0u);  // the palace introduction
        EXPECT_EQ(pane.rows[i].attr.color, report_color::Blue);
        EXPECT_TRUE(pane.rows[i].attr.bold);
        at = i + 1;
    }
    // The line of one blank is the last of the natal part: the period part's first year follows.
    auto periods = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("【1岁流年:", 0) == 0; });
    ASSERT_NE(periods, lines.end());
    const size_t close = periods - lines.begin() - 1;
    EXPECT_EQ(lines[close], " ");
    EXPECT_EQ(pane.rows[close].attr.color, report_color::Blue);
    // The character paragraph: its last sentence, the extra empty line, the paragraph's own end.
    auto wealth = std::find(lines.begin(), lines.end(), "经济财富：") - lines.begin();
    EXPECT_EQ(lines[wealth - 1], "");
    EXPECT_EQ(lines[wealth - 2], "");
    EXPECT_EQ(lines[wealth - 3].rfind("　", 0), 0u);

    auto* report = static_cast<MTeravReport*>(en.e.Report());
    EXPECT_FALSE(report->fired.empty());
}
