// The flow view of cast charts: the worked flow of 2023-08-19 03:12, the range of flow times, the
// 23-hour rule, a refused flow time, the star search and the birth-hour shift.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "ChartFixture.h"
#include "platform/Canvas.h"
#include "tests/support/TempAppDir.h"

namespace cn = chart_names;

namespace {

TMlInfo Solar(int y, int m, int d, int h, int mi, bool male) {
    TMlInfo p;
    p.name = "张三";
    p.addrName = "北京市";
    p.date[0] = static_cast<int16_t>(y);
    p.date[1] = static_cast<int16_t>(m);
    p.date[2] = static_cast<int16_t>(d);
    p.date[3] = static_cast<int16_t>(h);
    p.date[4] = static_cast<int16_t>(mi);
    p.bMale = male ? 1 : 0;
    return p;
}

class FlowLayers : public ::testing::Test {
protected:
    void SetUp() override { e.AttachView(&canvas, nullptr, 9, "宋体", 1); }
    // The worked birth, in the modern layout (1) or the 中州派 one (0).
    void castWorked(const std::string& options = "", int panStyle = 1) {
        if (panStyle != 1) e.AttachView(&canvas, nullptr, 9, "宋体", panStyle);
        home.writeFile("dat/set.ini", "[terav]\r\n" + options);
        TMlInfo p = Solar(2000, 8, 16, 4, 0, false);
        p.iPanStyle = static_cast<uint8_t>(panStyle);
        ASSERT_TRUE(e.Cast(&p)) << e.lastError;
    }
    double jdOf(int y, int m, int d, int h, int mi) {
        TYiDate t{static_cast<int16_t>(y), static_cast<int16_t>(m), static_cast<int16_t>(d),
                  static_cast<int16_t>(h), static_cast<int16_t>(mi)};
        return e.calendar.DateToJd(&t);
    }
    // Flow-star codes of a layer by branch name, as "魁钺" strings.
    std::map<std::string, std::string> starsByBranch(int layer) {
        std::map<std::string, std::string> out;
        const TFlowLayer& l = e.layers[layer];
        for (int j = 0; j < 12; ++j)
            for (int c = 0; c < l.palaces[j].count; ++c) {
                int code = l.palaces[j].codes[c];
                out[cn::BranchNames[(l.lifeBranch - j + 12) % 12]] += cn::FlowStarShortNames[code > 50 ? code - 50 : code];
            }
        return out;
    }
    // Kinds of the marks on a star, in stacking order.
    std::vector<int> marksOf(int id) {
        std::vector<int> out;
        for (const TPalaceInfo& p : e.chart.palaces)
            for (int i = 0; i < 28 && p.marks[i].kind; ++i)
                if (p.marks[i].starId == id) out.push_back(p.marks[i].kind);
        return out;
    }
    // What a refused flow time must leave alone.
    std::string snapshot() {
        std::string s = e.summaryText + "|" + std::to_string(e.castState) + "|" + std::to_string(e.chart.age) + "|" +
                        std::to_string(e.calls()) + "|";
        const TFlowInfo& f = e.flow;
        for (int v : {int(f.flowDate.year), int(f.flowDate.month), int(f.flowDate.day), int(f.flowDate.hour),
                      int(f.flowLunar.year), int(f.flowLunar.day), int(f.flowYearCycle), int(f.flowMonthCycle),
                      int(f.flowDayCycle), int(f.flowHourCycle), int(f.xiaoXianBranch), int(f.flowDouJun),
                      int(f.decadeCycle)})
            s += std::to_string(v) + ",";
        for (const TPalaceInfo& p : e.chart.palaces) {
            for (int i = 0; i < 28 && p.marks[i].kind; ++i) s += std::to_string(p.marks[i].kind) + ".";
            s += std::to_string(p.boshiPos) + ";";
        }
        for (const TFlowLayer& l : e.layers) s += std::to_string(l.lifeBranch) + std::to_string(l.palaces[3].count);
        return s;
    }
    struct Engine : MTeravEx {
        RecordingCanvas* rc = nullptr;
        size_t calls() const { return rc ? rc->calls.size() : 0; }
    };
    TempAppDir home;
    RecordingCanvas canvas;
    Engine e;
};

TEST_F(FlowLayers, ShownViewDrawnAgainOnAnotherCanvas) {
    RecordingCanvas paper;
    e.DrawShownViewOn(&paper);
    EXPECT_TRUE(paper.calls.empty());  // nothing cast, nothing shown
    castWorked();
    // The natal view with the selection lines of another palace than the life palace, then the flow
    // view: the other canvas gets the very calls the picture got, and the picture gets none.
    for (int view = 1; view <= 2; ++view) {
        SCOPED_TRACE(view);
        canvas.calls.clear();
        if (view == 1)
            e.DrawChart(3);
        else
            ASSERT_TRUE(e.SetFlowDate(jdOf(2023, 8, 19, 3, 12))) << e.lastError;
        const std::vector<RecordingCanvas::Call> shown = canvas.calls;
        ASSERT_FALSE(shown.empty());
        paper.Resize(canvas.Width(), canvas.Height());
        e.DrawShownViewOn(&paper);
        EXPECT_TRUE(paper.calls == shown);
        EXPECT_TRUE(canvas.calls == shown);
        EXPECT_EQ(e.canvas, &canvas);
    }
}

// In the 中州派 layout a selected palace's names and marks lie over the view: they print with it,
// and once the palace is clicked again, or the chart redrawn, they print no more.
TEST_F(FlowLayers, ShownZhongZhouSelectionDrawnAgainOnAnotherCanvas) {
    ASSERT_NO_FATAL_FAILURE(castWorked("", 0));
    RecordingCanvas paper;
    auto printsAsShown = [&] {
        const std::vector<RecordingCanvas::Call> shown = canvas.calls;
        ASSERT_FALSE(shown.empty());
        paper.calls.clear();
        paper.Resize(canvas.Width(), canvas.Height());
        e.DrawShownViewOn(&paper);
        EXPECT_TRUE(paper.calls == shown);
        EXPECT_TRUE(canvas.calls == shown);
    };
    for (int view = 1; view <= 2; ++view) {
        SCOPED_TRACE(view);
        if (view == 2) {
            ASSERT_TRUE(e.SetFlowDate(jdOf(2023, 8, 19, 3, 12))) << e.lastError;
        }
        canvas.calls.clear();
        e.SelectPalaceZhongZhou(3);
        printsAsShown();
        canvas.calls.clear();
        e.SelectPalaceZhongZhou(3);
        printsAsShown();
        e.SelectPalaceZhongZhou(3);
        canvas.calls.clear();
        e.ZoomFont(0);
        printsAsShown();
    }
}

// A printer's canvas that fails half way (a page that can't be had) leaves the picture the engine's
// canvas, with its 中州派 selection, so the next redraw and print behave as before.
TEST_F(FlowLayers, ShownViewFailingOnTheOtherCanvasLeavesThePicture) {
    struct Failing : RecordingCanvas {
        int left = 40;
        void TextOut(int x, int y, const std::string& s) override {
            if (--left == 0) throw std::runtime_error("no page");
            RecordingCanvas::TextOut(x, y, s);
        }
    };
    ASSERT_NO_FATAL_FAILURE(castWorked("", 0));
    e.SelectPalaceZhongZhou(3);
    ASSERT_TRUE(e.zhongZhouSelectionShown);
    Failing paper;
    paper.Resize(canvas.Width(), canvas.Height());
    EXPECT_THROW(e.DrawShownViewOn(&paper), std::runtime_error);
    EXPECT_EQ(e.canvas, &canvas);
    EXPECT_TRUE(e.zhongZhouSelectionShown);
    canvas.calls.clear();
    e.ZoomFont(0);
    EXPECT_FALSE(canvas.calls.empty());
}

TEST_F(FlowLayers, WorkedFlowOfTwentyThreeAugust) {
    castWorked("tg7=1\r\n");
    ASSERT_TRUE(e.SetFlowDate(jdOf(2023, 8, 19, 3, 12))) << e.lastError;
    EXPECT_EQ(e.castState, 2);
    EXPECT_EQ(e.chart.age, 24);
    EXPECT_EQ(NameOfCycle(e.flow.flowYearCycle), "癸卯");
    EXPECT_EQ(NameOfCycle(e.flow.flowMonthCycle), "庚申");
    EXPECT_EQ(NameOfCycle(e.flow.flowDayCycle), "己酉");
    EXPECT_EQ(NameOfCycle(e.flow.flowHourCycle), "丙寅");
    EXPECT_EQ(NameOfCycle(e.flow.decadeCycle), "庚辰");
    EXPECT_EQ(std::string(cn::BranchNames[e.flow.xiaoXianBranch]), "亥");
    EXPECT_EQ(std::string(cn::BranchNames[e.flow.flowDouJun]), "亥");
    const char* lives[5] = {"辰", "卯", "巳", "申", "戌"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(std::string(cn::BranchNames[e.layers[i].lifeBranch]), lives[i]) << i;

    std::map<std::string, std::string> year = {{"卯", "魁昌"}, {"巳", "钺马"}, {"子", "禄鸾"}, {"丑", "羊"},
                                               {"亥", "陀曲"}, {"午", "喜"}};
    EXPECT_EQ(starsByBranch(1), year);
    std::map<std::string, std::string> decade = {{"丑", "魁"}, {"未", "钺陀"}, {"申", "禄"}, {"酉", "羊"},
                                                 {"亥", "昌"}, {"卯", "曲"}, {"寅", "马"}};
    EXPECT_EQ(starsByBranch(0), decade);
    int decadeStars = 0;
    for (const TFlowPalace& p : e.layers[0].palaces) decadeStars += p.count;
    EXPECT_EQ(decadeStars, 8);

    // Decade 庚 (tg7 1): 太阳 武曲 太阴 天同; year 癸: 破军 巨门 太阴 贪狼. 太阴 carries natal, decade
    // and year 科; the month, day and hour layers are off.
    EXPECT_EQ(marksOf(3), (std::vector<int>{1, 5}));
    EXPECT_EQ(marksOf(8), (std::vector<int>{3, 7, 11}));
    EXPECT_EQ(marksOf(14), (std::vector<int>{9}));
    EXPECT_EQ(marksOf(9), (std::vector<int>{12}));

    MTeravEx::TCenterTexts t = e.ComposeCenterTexts();
    EXPECT_EQ(t.title, "【24岁流年命盘】");
    EXPECT_EQ(t.lines[5], "子年斗君:申  流年斗君:亥  小限:亥 (24岁)");
    EXPECT_EQ(t.lines[6], "2023-8-19 3:12 七月初四 癸卯年 庚申月 己酉日 丙寅时");

    // A recast puts the natal rings and marks back.
    e.Recast();
    EXPECT_EQ(e.castState, 1);
    EXPECT_EQ(marksOf(8), (std::vector<int>{3}));
    EXPECT_EQ(e.chart.palaces[0].boshiPos, 2);
}

TEST_F(FlowLayers, RangeFromTheBirthToTheEndOfTheLastDecade) {
    MTeravEx fresh;
    EXPECT_FALSE(fresh.SetFlowDate(2460000));
    EXPECT_EQ(fresh.lastError, "请先排一个正确的先天盘。");

    castWorked();
    ASSERT_TRUE(e.SetFlowDate(e.birthJd)) << e.lastError;
    EXPECT_EQ(e.chart.age, 1);
    EXPECT_FALSE(e.SetFlowDate(e.birthJd - 1.0 / 1440));
    EXPECT_EQ(e.lastError, "流年时间应在出生时间到最后一步大限之间！");
    const double end = e.periodGrid[0].cells[12].endJd;
    EXPECT_FALSE(e.SetFlowDate(end));
    EXPECT_EQ(e.lastError, "流年时间应在出生时间到最后一步大限之间！");
    ASSERT_TRUE(e.SetFlowDate(end - 1.0 / 1440)) << e.lastError;
    EXPECT_EQ(e.chart.age, 122);
}

TEST_F(FlowLayers, RefusedFlowTimeChangesNothing) {
    castWorked();
    e.rc = &canvas;
    ASSERT_TRUE(e.SetFlowDate(jdOf(2023, 8, 19, 3, 12)));
    const std::string before = snapshot();
    EXPECT_FALSE(e.SetFlowDate(e.birthJd - 1));
    EXPECT_EQ(snapshot(), before);
    // After the last decade.
    EXPECT_FALSE(e.SetFlowDate(e.periodGrid[0].cells[12].endJd + 30));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FlowLayers, ElevenPmByTheRuleOfTheNight) {
    // 2000-09-03 is a 甲子 day; the flow at 23:30.
    struct { int zishi; const char* day; const char* hour; } rows[] = {
        {0, "乙丑", "丙子"}, {1, "乙丑", "甲子"}, {2, "甲子", "丙子"}, {3, "甲子", "甲子"}};
    for (const auto& r : rows) {
        castWorked("zishi=" + std::to_string(r.zishi) + "\r\n");
        ASSERT_TRUE(e.SetFlowDate(jdOf(2000, 9, 3, 23, 30))) << e.lastError;
        EXPECT_EQ(NameOfCycle(e.flow.flowDayCycle), r.day) << r.zishi;
        EXPECT_EQ(NameOfCycle(e.flow.flowHourCycle), r.hour) << r.zishi;
        // The lunar date moves to the next day only where the day pillar does.
        TYiDate civil{2000, 9, static_cast<int16_t>(r.zishi <= 1 ? 4 : 3), 12, 0}, lunar{};
        e.calendar.SolarToLunar(&civil, &lunar);
        EXPECT_EQ(e.flow.flowLunar.day, lunar.day) << r.zishi;
    }
}

TEST_F(FlowLayers, StarSearchNatalAndFlow) {
    castWorked();
    std::vector<int> found;
    struct { const char* name; std::vector<int> natal, flow; } rows[] = {
        {"紫微", {7}, {7}},
        {"大耗", {0, 0, 11}, {}},  // the star and the 博士 ring in 仆役, the 岁建 ring in 官禄
        {"流禄", {}, {1}},         // 癸 year: 禄存 子
        {"流马", {}, {6}},
        {"限马", {}, {3}},         // 庚 decade: 天马 寅
        {"限鸾", {}, {}},
        {"没有", {}, {}},
    };
    for (const auto& r : rows) {
        e.FindStarPalaces(r.name, &found);
        EXPECT_EQ(found, r.natal) << r.name;
    }
    ASSERT_TRUE(e.SetFlowDate(jdOf(2023, 8, 19, 3, 12)));
    for (const auto& r : rows) {
        if (std::string(r.name) == "大耗") continue;  // the rings of the flow year differ
        e.FindStarPalaces(r.name, &found);
        EXPECT_EQ(found, r.flow) << r.name;
    }
}

TEST_F(FlowLayers, FlashDrawsAnInvertingFrameAboutEachPalace) {
    castWorked();
    canvas.calls.clear();
    std::vector<int> branches = {7, 0};
    e.FlashPalaces(&branches);
    ASSERT_EQ(canvas.calls.size(), 2u);
    const auto& c = canvas.calls[0];
    int x, y;
    e.CellOrigin(7, &x, &y);
    EXPECT_EQ(c.op, RecordingCanvas::Op::Rectangle);
    EXPECT_EQ(c.x1, x);
    EXPECT_EQ(c.x2, x + e.cellWidth + 1);
    EXPECT_EQ(c.pen.mode, PenMode::Xor);
    EXPECT_EQ(c.pen.width, 5);
    EXPECT_EQ(c.pen.color, Rgb(0, 255, 255));
    EXPECT_TRUE(c.brush.clear);
    EXPECT_EQ(canvas.Pen().mode, PenMode::Copy);
}

TEST_F(FlowLayers, BirthHourShift) {
    TMlInfo p = Solar(2000, 8, 16, 23, 30, true);
    ASSERT_TRUE(e.Cast(&p));
    TMlInfo out;
    e.ShiftBirthHours(&out, -2);
    EXPECT_EQ(out.date[2], 16);
    EXPECT_EQ(out.date[3], 21);
    EXPECT_EQ(out.date[4], 30);
    e.ShiftBirthHours(&out, 2);
    EXPECT_EQ(out.date[2], 17);
    EXPECT_EQ(out.date[3], 1);
    EXPECT_EQ(out.bLeap, 0);
}

// The 中州派 flow view's selection boxes (one role per palace) stand clear of every text around them,
// however many flow-star columns a palace holds.
TEST_F(FlowLayers, ZhongZhouSelectionBoxesTouchNoText) {
    ASSERT_NO_FATAL_FAILURE(castWorked("", 0));
    const uint32_t orange = Rgb(255, 128, 0);
    int touching = 0, boxes = 0;
    for (int year = 2001; year <= 2048; year += 1) {
        ASSERT_TRUE(e.SetFlowDate(jdOf(year, 6, 1, 12, 0))) << e.lastError;
        for (int b = 0; b < 12; b += 5) {
            canvas.calls.clear();
            e.SelectPalaceZhongZhou(b);
            for (const auto& box : canvas.calls) {
                if (box.op != RecordingCanvas::Op::Rectangle || box.brush.clear || box.brush.color != orange) continue;
                ++boxes;
                for (const auto& t : canvas.calls) {
                    if (t.op != RecordingCanvas::Op::Text) continue;
                    const bool inside = t.x1 >= box.x1 && t.x1 < box.x2 && t.y1 >= box.y1 && t.y1 < box.y2;
                    const int w = canvas.TextWidth(t.text), h = canvas.TextHeight(t.text);
                    const bool meets = t.x1 < box.x2 && t.x1 + w > box.x1 && t.y1 < box.y2 && t.y1 + h > box.y1;
                    if (meets && !inside) {
                        ++touching;
                        ADD_FAILURE() << year << " " << b << " " << t.text << " at " << t.x1 << "," << t.y1
                                      << " box " << box.x1 << "," << box.y1 << "-" << box.x2 << "," << box.y2;
                    }
                }
            }
            e.SelectPalaceZhongZhou(b);
            if (touching > 3) return;
        }
    }
    EXPECT_GT(boxes, 0);
}

}  // namespace
