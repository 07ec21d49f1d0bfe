// The 中州派 cells of the worked chart on a recording canvas ("国" is 12 x 12 at 9 points): cell 午 of
// 命宫 lies at (180, 1), columnStep and lineStep are 14.
#include <gtest/gtest.h>

#include <algorithm>

#include "ChartFixture.h"
#include "platform/Canvas.h"

namespace {

using Op = RecordingCanvas::Op;

class ZhongZhouDraw : public ::testing::Test {
protected:
    void SetUp() override {
        e.AttachView(&canvas, nullptr, 9, "宋体", 0);
        CastFromPillars(e, "庚辰", 7, 17, "寅", false);
    }
    void draw() {
        canvas.calls.clear();
        e.DrawChart(e.LifeBranch());
    }
    const RecordingCanvas::Call* text(int x, int y, const std::string& s) {
        for (const auto& c : canvas.calls)
            if ((c.op == Op::Text || c.op == Op::TextOpaque) && c.x1 == x && c.y1 == y && c.text == s) return &c;
        return nullptr;
    }
    // Outlined boxes and the plain ones of the transformation marks.
    std::vector<const RecordingCanvas::Call*> boxes(uint32_t colour) {
        std::vector<const RecordingCanvas::Call*> out;
        for (const auto& c : canvas.calls)
            if ((c.op == Op::Rectangle && !c.brush.clear && c.brush.color == colour) ||
                (c.op == Op::FillRect && c.ground == colour))
                out.push_back(&c);
        return out;
    }
    RecordingCanvas canvas;
    MTeravEx e;
};

const uint32_t kRed = Rgb(255, 0, 0), kBlue = Rgb(0, 0, 255), kBlack = Rgb(0, 0, 0);
const uint32_t kGreen = Rgb(0, 128, 0), kOrange = Rgb(255, 128, 0), kOther = Rgb(26, 97, 153);

TEST_F(ZhongZhouDraw, LifePalaceCellInItsPlaces) {
    draw();
    struct { int x, y; const char* s; uint32_t colour; } rows[] = {
        {256, 4, "紫", kRed},     {256, 18, "微", kRed},      // first main star just left of the centre line
        {343, 4, "文", kBlue},    {343, 18, "曲", kBlue},     // lucky stars from the right
        {183, 87, "天", kOther},  {197, 87, "凤", kOther},    // the others in the second row from the left
        {211, 87, "蜚", kOther},
        {343, 115, "壬", kBlack}, {343, 129, "午", kBlack},   // stem and branch right of the name
        {183, 115, "青", kBlack}, {197, 115, "灾", kBlack},   // the rings at the left
        {211, 115, "丧", kBlack}, {264, 129, "衰", kBlack},   // growth stage centred on the bottom line
        {282, 129, "5.17.", kBlack}, {258, 115, "3-12", kBlack},
    };
    for (const auto& r : rows) {
        const auto* c = text(r.x, r.y, r.s);
        ASSERT_NE(c, nullptr) << r.s << " at " << r.x << "," << r.y;
        EXPECT_EQ(c->font.color, r.colour) << r.s;
    }
    // 紫微's brightness on the ground of its self 权.
    const auto* bright = text(256, 32, "庙");
    ASSERT_NE(bright, nullptr);
    EXPECT_EQ(bright->op, Op::TextOpaque);
    EXPECT_EQ(bright->ground, Rgb(0, 128, 255));
    // The name drawn bold, two points larger, upward from the cell's bottom: lines 16 apart at 9 + 2 pt.
    const auto* ming = text(327, 111, "命");
    ASSERT_NE(ming, nullptr);
    EXPECT_TRUE(ming->font.bold);
    EXPECT_EQ(ming->font.size, 11);
    EXPECT_EQ(ming->font.color, kRed);
    EXPECT_NE(text(327, 127, "宫"), nullptr);
    // The body palace (官禄, 戌) reads 官身 in red.
    int cx, cy;
    e.CellOrigin(11, &cx, &cy);
    const auto* body = text(cx + 180 - 14 - 3 - 16, cy + 142 - 32 + 16, "身");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->font.color, kRed);
    // The drawing leaves the ring positions it drew in the palaces.
    EXPECT_EQ(e.chart.palaces[0].boshiPos, 2);
}

TEST_F(ZhongZhouDraw, NatalMarksCentredUnderTheirStar) {
    draw();
    // 太阳 化禄 in 子女 (卯, cell at 0, 285): the star at x 76; the mark 3 rows down, its box the 14-pixel
    // pitch of columns less the pixel between two marks and the whole row, the character at the star's size.
    const auto* sun = text(76, 288, "太");
    ASSERT_NE(sun, nullptr);
    auto green = boxes(kGreen);
    ASSERT_EQ(green.size(), 4u);  // 禄 权 科 忌 of 庚
    bool found = false;
    for (const auto* b : green)
        if (b->op == Op::FillRect && b->x1 == 76 && b->y1 == 329 && b->x2 == 89 && b->y2 == 343) found = true;
    EXPECT_TRUE(found);
    const auto* lu = text(77, 330, "禄");  // condensed to 10 pixels (12-pixel characters, 14-pixel columns), centred
    ASSERT_NE(lu, nullptr);
    EXPECT_EQ(lu->font.color, Rgb(255, 255, 255));
    EXPECT_EQ(lu->font.size, sun->font.size);
    // The work list of 子女 holds (slot 0, 禄).
    EXPECT_EQ(e.chart.palaces[3].columnLists[0][0], 1);
    EXPECT_EQ(e.chart.palaces[3].columnLists[0][1], 0);
    EXPECT_EQ(e.chart.palaces[3].columnLists[0][2], 1);
}

TEST_F(ZhongZhouDraw, MainStarsAlternateAboutTheCentreLine) {
    TPalaceInfo& p = e.chart.palaces[0];
    const uint8_t ids[4] = {1, 2, 3, 4};
    std::copy(ids, ids + 4, p.starIds);
    p.starCount = 4;
    draw();
    // Third, first, second, fourth from the left: columns -2, -1, 0, +1 from x 270.
    const char* first[4] = {"紫", "天", "太", "武"};
    const int columns[4] = {-1, 0, -2, 1};
    for (int i = 0; i < 4; ++i) EXPECT_NE(text(270 + columns[i] * 14, 4, first[i]), nullptr) << first[i];
}

TEST_F(ZhongZhouDraw, WithoutMinorStarsTheMarksKeepTheirPlaces) {
    e.options.showfu = 0;
    draw();
    EXPECT_EQ(text(183, 87, "天"), nullptr);
    EXPECT_NE(text(256, 4, "紫"), nullptr);
    bool found = false;
    for (const auto* b : boxes(kGreen))
        if (b->x1 == 76 && b->y1 == 329) found = true;
    EXPECT_TRUE(found);
}

TEST_F(ZhongZhouDraw, DouCircleMovesRightUnderAFullRowOfOtherStars) {
    draw();
    // 子年斗君 申 (cell 540, 1): three other stars in 福德, the circle at the centre.
    auto ellipse = [&]() -> const RecordingCanvas::Call* {
        for (const auto& c : canvas.calls)
            if (c.op == Op::Ellipse) return &c;
        return nullptr;
    };
    ASSERT_NE(ellipse(), nullptr);
    EXPECT_EQ(ellipse()->x1, 621);
    EXPECT_EQ(ellipse()->y1, 94);
    EXPECT_EQ(ellipse()->x2, 639);
    EXPECT_NE(text(624, 97, "斗"), nullptr);
    // In 财帛 (寅, cell 0, 427) seven other stars: one column and the radius further right.
    e.chart.douJun = 3;
    draw();
    EXPECT_EQ(ellipse()->x1, 90 - 9 + 14 + 9);
}

TEST_F(ZhongZhouDraw, SelectionOverlaysRolesAndASecondSelectionRemovesIt) {
    draw();
    e.SelectPalaceZhongZhou(11);  // 官禄 (戌), stem 丙: 天同 禄 天机 权 文昌 科 廉贞 忌
    auto orange = boxes(kOrange);
    // Twelve role boxes and the four marks of 丙.
    EXPECT_EQ(orange.size(), 16u);
    int cx, cy;
    e.CellOrigin(11, &cx, &cy);
    EXPECT_NE(text(cx + 3 * 14 + 3, cy + 142 - 28, "命"), nullptr);
    EXPECT_EQ(e.selBranch, 11);
    EXPECT_EQ(e.selFlags[11], 1);
    const int16_t square[4] = {11, 3, 5, 7};
    EXPECT_TRUE(std::equal(square, square + 4, e.selSquare));
    // The four squares are painted light blue before the texts.
    int painted = 0;
    for (const auto& c : canvas.calls) painted += c.op == Op::FillRect && c.ground == Rgb(202, 227, 243);
    EXPECT_EQ(painted, 4);

    canvas.calls.clear();
    e.SelectPalaceZhongZhou(11);
    EXPECT_EQ(e.selFlags[11], 0);
    EXPECT_TRUE(boxes(kOrange).empty());

    // Another palace moves the selection.
    e.SelectPalaceZhongZhou(11);
    e.SelectPalaceZhongZhou(7);
    EXPECT_EQ(e.selFlags[11], 0);
    EXPECT_EQ(e.selFlags[7], 1);
}

TEST_F(ZhongZhouDraw, CentreTextsAreCutAtTheBlockEdge) {
    e.person.name = "欧阳一二三四五六七八";
    e.person.addrName = "内蒙古自治区呼伦贝尔市鄂温克族自治旗巴彦托海镇";
    draw();
    const int left = e.centreX - e.cellWidth + e.marginX, right = e.centreX + e.cellWidth - e.marginX;
    int lines = 0;
    for (const auto& c : canvas.calls)
        if (c.op == Op::Text && c.x1 == left && c.y1 < e.centreY) {
            ++lines;
            EXPECT_LE(c.x1 + canvas.TextWidth(c.text), right) << c.text;
        }
    EXPECT_GE(lines, 3);
    EXPECT_FALSE(canvas.Texts("姓名:欧阳一二三四五六七八,内蒙古自治区呼伦贝尔市鄂温克族自").empty());
}

}  // namespace
