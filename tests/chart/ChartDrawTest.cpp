// The chart picture on a recording canvas with fixed metrics ("国" is 12 x 12 at 9 points).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "ChartFixture.h"
#include "platform/Canvas.h"

namespace {

using Op = RecordingCanvas::Op;

class ChartDraw : public ::testing::Test {
protected:
    void attach(int style, int size = 9) { e.AttachView(&canvas, nullptr, size, "宋体", style); }
    // The worked chart in the modern layout, natal view, drawn with its life palace selected.
    void drawWorked() {
        attach(1);
        e.person.iPanStyle = 1;
        e.SetFontAndLayout(9, "宋体");
        CastFromPillars(e, "庚辰", 7, 17, "寅", false);
        e.DrawChart(e.LifeBranch());
    }
    const RecordingCanvas::Call* text(int x, int y, const std::string& s) {
        for (const auto& c : canvas.calls)
            if ((c.op == Op::Text || c.op == Op::TextOpaque) && c.x1 == x && c.y1 == y && c.text == s) return &c;
        return nullptr;
    }
    int count(Op op, uint32_t color) {
        return static_cast<int>(std::count_if(canvas.calls.begin(), canvas.calls.end(), [&](const auto& c) {
            return c.op == op && (op == Op::FillRect ? c.ground : c.brush.color) == color;
        }));
    }
    RecordingCanvas canvas;
    MTeravEx e;
};

TEST_F(ChartDraw, LayoutFromTheCharacterSize) {
    struct { int style, size, width, height, grid, cw, ch, cx, cy, step; } rows[] = {
        {0, 9, 720, 612, 570, 180, 142, 360, 285, 14},
        {1, 9, 708, 566, 524, 177, 131, 354, 262, 14},
        {1, 10, 767, 613, 567, 191, 141, 383, 283, 15},
    };
    for (const auto& r : rows) {
        attach(r.style, r.size);
        SCOPED_TRACE(r.width);
        EXPECT_EQ(e.chartWidth, r.width);
        EXPECT_EQ(canvas.Width(), r.width);
        EXPECT_EQ(canvas.Height(), r.height);
        EXPECT_EQ(e.gridHeight, r.grid);
        EXPECT_EQ(e.cellWidth, r.cw);
        EXPECT_EQ(e.cellHeight, r.ch);
        EXPECT_EQ(e.centreX, r.cx);
        EXPECT_EQ(e.centreY, r.cy);
        EXPECT_EQ(e.columnStep, r.step);
        EXPECT_EQ(e.lineStep, r.step);
        EXPECT_EQ(e.castState, 0);
        EXPECT_EQ(e.chart.palaces[0].cycle, -1);
        EXPECT_EQ(e.person.iPanStyle, 0);
    }
    // A width not divisible by four: the cells start at 1, 192, 383, 574, the lines lie at 191, 382, 573.
    int x;
    int y;
    const int firstRow[4] = {6, 7, 8, 9};  // 巳 午 未 申
    const int starts[4] = {1, 192, 383, 574};
    for (int i = 0; i < 4; ++i) {
        e.CellOrigin(firstRow[i], &x, &y);
        EXPECT_EQ(x, starts[i]);
        EXPECT_EQ(y, 1);  // 567 rows: the same shift downward
    }
    e.person.iPanStyle = 1;
    e.castState = 1;
    e.chart.palaces[0].cycle = 7;
    e.DrawGrid();
    int vertical = 0;
    for (const auto& c : canvas.calls)
        if (c.op == Op::Line && c.x1 == c.x2) {
            EXPECT_TRUE(c.x1 == 191 || c.x1 == 382 || c.x1 == 573) << c.x1;
            ++vertical;
        }
    EXPECT_EQ(vertical, 4);  // the middle line is cut by the open centre
}

TEST_F(ChartDraw, SelectionSquareAndLines) {
    drawWorked();
    // Anchors: 午 (265,131), 子 (442,393), 寅 (177,393), 戌 (531,327).
    const int branches[4] = {7, 1, 3, 11};
    const int ax[4] = {265, 442, 177, 531}, ay[4] = {131, 393, 393, 327};
    for (int i = 0; i < 4; ++i) {
        int x, y;
        e.SquareAnchor(branches[i], &x, &y);
        EXPECT_EQ(x, ax[i]);
        EXPECT_EQ(y, ay[i]);
    }
    std::vector<std::string> lines;
    for (const auto& c : canvas.calls)
        if (c.op == Op::Line && c.pen.style == PenStyle::Dot) {
            EXPECT_EQ(c.pen.color, Rgb(255, 0, 0));
            lines.push_back(std::to_string(c.x1) + "," + std::to_string(c.y1) + ">" + std::to_string(c.x2) + "," +
                            std::to_string(c.y2));
        }
    const std::vector<std::string> expect = {"265,131>442,393", "265,131>177,393", "177,393>531,327",
                                             "531,327>265,131"};
    EXPECT_EQ(lines, expect);
    EXPECT_EQ(canvas.Pen().style, PenStyle::Solid);
    EXPECT_EQ(count(Op::FillRect, Rgb(202, 227, 243)), 0);  // no selection switched on

    e.selBranch = 7;
    e.selFlags[7] = 1;
    e.selSquare[0] = 7, e.selSquare[1] = 11, e.selSquare[2] = 1, e.selSquare[3] = 3;
    e.DrawChart(7);
    std::vector<std::string> filled;
    for (const auto& c : canvas.calls)
        if (c.op == Op::FillRect && c.ground == Rgb(202, 227, 243))
            filled.push_back(std::to_string(c.x1) + "," + std::to_string(c.y1) + ">" + std::to_string(c.x2) + "," +
                             std::to_string(c.y2));
    std::sort(filled.begin(), filled.end());
    const std::vector<std::string> cells = {"1,394>177,524", "178,1>354,131", "355,394>531,524", "532,263>708,393"};
    EXPECT_EQ(filled, cells);
    EXPECT_EQ(canvas.changes, 2);
}

TEST_F(ChartDraw, LifePalaceCellOfTheWorkedChart) {
    drawWorked();
    const uint32_t red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255), black = Rgb(0, 0, 0);
    struct { int x, y; const char* s; uint32_t color; } texts[] = {
        {180, 3, "紫", red},    {180, 17, "微", red},    {194, 3, "文", blue},   {194, 17, "曲", blue},
        {180, 103, "壬", black}, {180, 117, "午", black}, {194, 110, "衰", black}, {337, 103, "青", black},
        {337, 117, "龙", black}, {323, 103, "灾", black}, {309, 103, "丧", black}, {309, 117, "门", black},
        {253, 117, "3-12", black}, {283, 117, "5.", black}, {208, 3, "天", Rgb(26, 97, 153)}};
    for (const auto& t : texts) {
        const auto* c = text(t.x, t.y, t.s);
        ASSERT_NE(c, nullptr) << t.s << " at " << t.x << "," << t.y;
        EXPECT_EQ(c->font.color, t.color) << t.s;
    }
    // 紫微's own 权 colours its 庙 ground; 文曲 in 午 is 陷 on white.
    const auto* miao = text(180, 31, "庙");
    ASSERT_NE(miao, nullptr);
    EXPECT_EQ(miao->op, Op::TextOpaque);
    EXPECT_EQ(miao->ground, Rgb(0, 128, 255));
    EXPECT_EQ(miao->font.color, Rgb(255, 255, 255));
    ASSERT_NE(text(194, 31, "陷"), nullptr);
    EXPECT_EQ(text(194, 31, "陷")->op, Op::Text);

    const auto* name = text(250, 99, "命宫");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->font.color, red);
    EXPECT_TRUE(name->font.bold);
    EXPECT_EQ(name->font.size, 11);
    // The body palace 官禄 (戌) reads 官身 in red.
    const auto bodies = canvas.Texts("官身");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]->font.color, red);
    EXPECT_TRUE(canvas.Texts("官禄").empty());
    ASSERT_EQ(canvas.Texts("兄弟").size(), 1u);
    EXPECT_EQ(canvas.Texts("兄弟")[0]->font.color, Rgb(0, 128, 0));

    // The natal 禄 of 太阳 in 子女 (卯, cell at 0,262): a green box under the brightness.
    bool box = false;
    for (const auto& c : canvas.calls)
        if (c.op == Op::FillRect && c.x1 == 3 && c.y1 == 306 && c.x2 == 16 && c.y2 == 320 && c.ground == Rgb(0, 128, 0))
            box = true;
    EXPECT_TRUE(box);
    ASSERT_NE(text(4, 307, "禄"), nullptr);  // condensed to 10 pixels, centred
    EXPECT_EQ(text(4, 307, "禄")->font.color, Rgb(255, 255, 255));
    // 仆役 (亥, cell at 531,393) gives 科 to 天机 across: 机 on its ground at the right of the brightness row.
    const auto* across = text(531 + 177 - 14 - 3, 393 + 3 + 28, "机");
    ASSERT_NE(across, nullptr);
    EXPECT_EQ(across->ground, Rgb(220, 107, 7));
    EXPECT_EQ(count(Op::FillRect, Rgb(0, 128, 0)), 4);
}

// In both layouts and in every layer a mark's character has the star names' size (condensed where the
// columns are too close for its width and a pixel of ground either side), sits in the middle of its box
// in a colour that stands out on it, and marks never overlap: side by side a pixel parts them; stacked
// (in 中州派 a character and a pixel apart) their boxes may touch or share a band of ground, being of
// different layers, but a pixel parts the characters.
TEST_F(ChartDraw, MarksKeepTheStarSizeAndNeverTouch) {
    const std::vector<std::string> marks = {"禄", "权", "科", "忌"};
    const int16_t four[4] = {1, 50, 51, 52};  // marks of the flow layers on 紫微 (modern layout)
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        attach(style);
        e.person.iPanStyle = style;
        e.SetFontAndLayout(9, "宋体");
        CastFromPillars(e, "庚辰", 7, 17, "寅", false);
        for (int layer = 1; layer <= 5; ++layer) e.ApplySiHua(layer, four);
        canvas.calls.clear();
        // The selected palace's stem (丙 of 官禄) adds its four marks in orange.
        if (style == 0) e.SelectPalaceZhongZhou(11);
        else e.SelectPalace(11);
        std::vector<const RecordingCanvas::Call*> boxes, glyphs;
        for (size_t i = 0; i + 1 < canvas.calls.size(); ++i) {
            const auto& box = canvas.calls[i];
            const auto& glyph = canvas.calls[i + 1];
            if (box.op != Op::FillRect || glyph.op != Op::Text ||
                std::find(marks.begin(), marks.end(), glyph.text) == marks.end())
                continue;
            boxes.push_back(&box);
            glyphs.push_back(&glyph);
            EXPECT_EQ(glyph.font.size, 9);
            EXPECT_LT(glyph.font.stretch, 100);  // 14-pixel columns, 12-pixel characters
            const bool light = box.ground == Rgb(226, 143, 241) || box.ground == Rgb(213, 172, 82) ||
                               box.ground == Rgb(151, 154, 210) || box.ground == Rgb(255, 128, 0);
            EXPECT_EQ(glyph.font.color, light ? Rgb(0, 0, 0) : Rgb(255, 255, 255)) << std::hex << box.ground;
            // The recording canvas's cell, narrowed by the stretch.
            const int px = PointsToPixels(glyph.font.size), wide = px * glyph.font.stretch / 100;
            const int left = glyph.x1 - box.x1, right = box.x2 - glyph.x1 - wide;
            const int top = glyph.y1 - box.y1, bottom = box.y2 - glyph.y1 - px;
            EXPECT_GE(std::min({left, right, top, bottom}), 1) << glyph.text;
            EXPECT_LE(std::abs(left - right), 1) << glyph.text;
            EXPECT_LE(std::abs(top - bottom), 1) << glyph.text;
        }
        EXPECT_GE(boxes.size(), 8u);  // 庚's four and 丙's four at least
        for (size_t a = 0; a < boxes.size(); ++a)
            for (size_t b = a + 1; b < boxes.size(); ++b) {
                const auto &p = *boxes[a], &q = *boxes[b];
                const bool apart = p.x2 < q.x1 || q.x2 < p.x1 || p.y2 < q.y1 || q.y2 < p.y1;
                // Stacked: the same column, the characters' cells a pixel apart at least.
                const int px = PointsToPixels(glyphs[a]->font.size);
                const int top = std::min(glyphs[a]->y1, glyphs[b]->y1), bottom = std::max(glyphs[a]->y1, glyphs[b]->y1);
                const bool stacked = p.x1 == q.x1 && bottom - top >= px + 1;
                EXPECT_TRUE(apart || (stacked && p.ground != q.ground)) << p.x1 << "," << p.y1 << " and " << q.x1 << "," << q.y1;
            }
    }
}

TEST_F(ChartDraw, StarColumnsMarksAndLimits) {
    drawWorked();
    auto drawnIn = [&](int cx, int cy) {
        std::vector<std::string> s;
        for (const auto& c : canvas.calls)
            if (c.op == Op::Text && c.y1 == cy + 3 && c.x1 >= cx && c.x1 < cx + 177) s.push_back(c.text);
        return s;
    };
    // showfu 0: only ids up to 28, closed up to the left.
    e.options.showfu = 0;
    canvas.calls.clear();
    e.DrawChart(7);
    EXPECT_EQ(drawnIn(177, 0), (std::vector<std::string>{"紫", "文"}));

    // Twelve stars at most.
    e.options.showfu = 1;
    TPalaceInfo& life = e.chart.palaces[0];
    for (int j = 0; j < 14; ++j) life.starIds[j] = static_cast<uint8_t>(j + 1);
    life.starCount = 14;
    life.marks[0].kind = 0;
    e.chart.ziHua[0] = TZiHuaInfo{};
    canvas.calls.clear();
    e.DrawChart(7);
    EXPECT_EQ(drawnIn(177, 0).size(), 12u);

    // Six layers on 紫微: four boxes, and nothing after the fifth.
    const int16_t ziwei[4] = {1, 50, 51, 52};
    for (int layer = 1; layer <= 6; ++layer) e.ApplySiHua(layer, ziwei);
    canvas.calls.clear();
    e.DrawChart(7);
    int boxes = 0;
    for (const auto& c : canvas.calls)
        if (c.op == Op::FillRect && c.x1 == 180 && c.y1 >= 44 && c.y1 < 131) ++boxes;
    EXPECT_EQ(boxes, 4);

    // Decades from 100 on read "%d岁".
    life.decadeStartAge = 102;
    canvas.calls.clear();
    e.DrawChart(7);
    EXPECT_EQ(canvas.Texts("102岁").size(), 1u);
    EXPECT_TRUE(canvas.Texts("102-111").empty());

    // showxiao other than 1 hides the rings.
    e.options.showxiao = 2;
    canvas.calls.clear();
    e.DrawChart(7);
    EXPECT_TRUE(canvas.Texts("青").empty());
}

TEST_F(ChartDraw, BodyInTheLifePalaceAndSelectionTag) {
    attach(1);
    e.person.iPanStyle = 1;
    e.SetFontAndLayout(9, "宋体");
    CastFromPillars(e, "甲子", 1, 1, "子", true);  // life and body on 寅
    e.selBranch = 3;
    e.selFlags[3] = 1;
    e.DrawChart(3);
    ASSERT_EQ(canvas.Texts("命身").size(), 1u);
    EXPECT_EQ(canvas.Texts("命身")[0]->font.color, Rgb(255, 0, 0));
    // Every cell carries its role seen from the selected palace on an orange box.
    EXPECT_EQ(count(Op::Rectangle, Rgb(255, 128, 0)), 12);
    int cx, cy;
    e.CellOrigin(3, &cx, &cy);
    ASSERT_NE(text(cx + 2 * 14 + 3, cy + 131 - 28, "命"), nullptr);
}

TEST_F(ChartDraw, VerticalTextCutsByCharacter) {
    attach(1);
    canvas.calls.clear();
    e.DrawVerticalText(10, 20, "国a");
    ASSERT_EQ(canvas.calls.size(), 1u);
    EXPECT_EQ(canvas.calls[0].text, "国");
    canvas.calls.clear();
    e.DrawVerticalText(10, 20, "天同");
    ASSERT_EQ(canvas.calls.size(), 2u);
    EXPECT_EQ(canvas.calls[1].y1, 34);
}

TEST_F(ChartDraw, LuckStripMarksTheCurrentPeriod) {
    drawWorked();
    e.castState = 2;
    e.chart.luckStartAge = 4;
    e.flow.flowYearCycle = static_cast<int16_t>(CycleOf("癸卯"));
    const int x0 = 354 - 177 + 3;
    const int c8 = 2 * 177 / 8;
    auto blueStemX = [&] {
        for (const auto& c : canvas.calls)
            if (c.op == Op::Text && c.text == "癸" && c.font.color == Rgb(0, 0, 255)) return c.x1;
        return -1;
    };
    struct { int age, x; } rows[] = {{73, static_cast<int>(x0 + 6 * c8 + (c8 - 12) / 2 + 14.4)},
                                     {84, static_cast<int>(x0 + 7 * c8 + (c8 - 12) / 2 + 14.4)},
                                     {2, static_cast<int>(x0 + (c8 - 12) / 2 - 14.4)}};
    for (const auto& r : rows) {
        e.chart.age = static_cast<int16_t>(r.age);
        canvas.calls.clear();
        e.DrawPillarStrip(x0, 200);
        EXPECT_EQ(blueStemX(), r.x) << r.age;
    }
    e.castState = 1;
    canvas.calls.clear();
    e.DrawPillarStrip(x0, 200);
    EXPECT_EQ(blueStemX(), -1);
}

TEST_F(ChartDraw, ZoomAndFontSize) {
    RecordingCanvas none;
    EXPECT_FALSE(e.SetFontSize(9, "宋体"));  // no picture bound
    drawWorked();
    EXPECT_FALSE(e.SetFontSize(21, "宋体"));
    EXPECT_FALSE(e.SetFontSize(6, "宋体"));
    EXPECT_EQ(e.fontSize, 9);
    EXPECT_TRUE(e.SetFontSize(20, "宋体"));
    int changes = canvas.changes;
    e.ZoomFont(+1);
    EXPECT_EQ(e.fontSize, 20);
    EXPECT_EQ(canvas.changes, changes + 1);
    e.SetFontSize(7, "宋体");
    e.ZoomFont(-1);
    EXPECT_EQ(e.fontSize, 7);
    e.ZoomFont(+2);
    EXPECT_EQ(e.fontSize, 9);
    EXPECT_EQ(e.chartWidth, 708);
    e.castState = 0;
    changes = canvas.changes;
    e.ZoomFont(+1);
    EXPECT_EQ(e.fontSize, 9);
    EXPECT_EQ(canvas.changes, changes);
}

TEST_F(ChartDraw, FontSizeToFitTakesTheLargestPictureThatFits) {
    // "国" is 12 px at 9 points: 720 x 612 (style 0), 708 x 566 (style 1); 8 points is 11 px, 10 is 13.
    struct { int style, width, height, size; } rows[] = {
        {0, 720, 612, 9},  {0, 719, 612, 8},  {0, 720, 611, 8},  {0, 780, 663, 10},
        {1, 708, 566, 9},  {1, 708, 565, 8},  {0, 100, 100, 7},  {1, 5000, 5000, 20},
    };
    attach(0, 11);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.style << " " << r.width << "x" << r.height);
        EXPECT_EQ(e.FontSizeToFit(r.width, r.height, r.style), r.size);
    }
    // The palace grid alone is 3.5 lines (of 12 px at 9 points) less high: 570 (style 0), 524 (style 1).
    struct { int style, width, height, size; } palaces[] = {
        {0, 720, 570, 9}, {0, 720, 569, 8}, {1, 708, 524, 9}, {1, 708, 523, 8}, {0, 719, 570, 8},
    };
    for (const auto& r : palaces) {
        SCOPED_TRACE(testing::Message() << "palaces " << r.style << " " << r.width << "x" << r.height);
        EXPECT_EQ(e.FontSizeToFit(r.width, r.height, r.style, true), r.size);
    }
    // Measuring lays nothing out and leaves the canvas font as it was.
    EXPECT_EQ(e.fontSize, 11);
    EXPECT_EQ(e.chartWidth, 900);
    EXPECT_EQ(canvas.Font().size, 11);
}

}  // namespace
