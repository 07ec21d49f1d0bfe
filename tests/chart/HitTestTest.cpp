// Clicks on the worked chart in both layouts (recording canvas, "国" 12 x 12): star and mark texts from
// a fake text store, palace selection, the layer selector of the modern flow view.
#include <gtest/gtest.h>

#include "ChartFixture.h"
#include "platform/Canvas.h"
#include "tests/support/TempAppDir.h"

namespace {

// Star 紫微 and every transformation text exist; the stars above 28 have none.
class TextStore : public IChartReport {
public:
    std::string NumberedText(int id) const override { return id >= 701 && id <= 728 ? "星" + std::to_string(id) : ""; }
    std::string InfoText(const std::string& res, const std::string& key) const override {
        return res == "shinfo" ? res + key : "";
    }
};

class HitTest : public ::testing::Test {
protected:
    void attach(int style) {
        e.SetReport(std::make_unique<TextStore>());
        e.AttachView(&canvas, nullptr, 9, "宋体", style);
        e.person.iPanStyle = static_cast<uint8_t>(style);
        e.SetFontAndLayout(9, "宋体");
        CastFromPillars(e, "庚辰", 7, 17, "寅", false);
        e.DrawChart(e.LifeBranch());
    }
    int click(int x, int y) { return e.HitTest(x, y, &text); }
    RecordingCanvas canvas;
    MTeravEx e;
    std::string text;
};

TEST_F(HitTest, ModernStarsMarksAndPalaces) {
    attach(1);
    // 命宫 (午) at (177, 0): 紫微 in column 0, rows 0 and 1.
    EXPECT_EQ(click(185, 5), 0);
    EXPECT_EQ(text, "星701");
    EXPECT_EQ(e.hitName, "紫微");
    EXPECT_EQ(click(185, 20), 0);
    // 天福 (column 2) has no text.
    EXPECT_EQ(click(177 + 3 + 2 * 14 + 2, 5), 4);
    EXPECT_EQ(text, "");
    EXPECT_EQ(e.hitName, "");
    // 子女 (卯) at (0, 262): 太阳 with its natal 禄 at row 3, a second (decade 权) mark at row 4.
    const int16_t decade[4] = {1, 3, 2, 4};
    e.ApplySiHua(1, decade);
    EXPECT_EQ(click(5, 262 + 3 + 3 * 14 + 5), 0);
    EXPECT_EQ(text, "shinfo[1-3]");
    EXPECT_EQ(e.hitName, "太阳化禄");
    EXPECT_EQ(click(5, 262 + 3 + 4 * 14 + 5), 0);
    EXPECT_EQ(text, "shinfo[2-3]");
    EXPECT_EQ(e.hitName, "太阳化权");
    // Row 2 (the brightness) selects the palace and marks its stem (己: 武曲 贪狼 天梁 文曲) as layer 6.
    EXPECT_EQ(click(5, 262 + 3 + 2 * 14 + 5), 3);
    EXPECT_EQ(e.hitName, "");
    EXPECT_EQ(e.selBranch, 4);
    EXPECT_EQ(e.selFlags[4], 1);
    int selected = 0;
    for (const TPalaceInfo& p : e.chart.palaces)
        for (int i = 0; i < 28 && p.marks[i].kind; ++i) selected += (p.marks[i].kind - 1) / 4 == kLayerSelected;
    EXPECT_EQ(selected, 4);
    EXPECT_EQ(click(5, 262 + 3 + 2 * 14 + 5), 3);
    EXPECT_EQ(e.selFlags[4], 0);
    selected = 0;
    for (const TPalaceInfo& p : e.chart.palaces)
        for (int i = 0; i < 28 && p.marks[i].kind; ++i) selected += (p.marks[i].kind - 1) / 4 == kLayerSelected;
    EXPECT_EQ(selected, 0);
    // The centre, and below the grid of a natal chart.
    EXPECT_EQ(click(354, 262), 1);
    EXPECT_EQ(click(100, e.gridHeight + 10), 1);
}

TEST_F(HitTest, ClickRightOfTheDrawnStarsSelects) {
    e.options.showfu = 0;
    attach(1);
    // 命宫 shows only 紫微 and 文曲; column 3 would be 凤阁 in the star list.
    EXPECT_EQ(click(177 + 3 + 3 * 14 + 2, 5), 3);
    EXPECT_EQ(text, "");
    EXPECT_EQ(e.selBranch, 7);
}

TEST_F(HitTest, NoChartIsTwo) {
    EXPECT_EQ(e.HitTest(10, 10, &text), 2);
    e.AttachView(&canvas, nullptr, 9, "宋体", 0);
    EXPECT_EQ(e.HitTest(10, 10, &text), 2);
}

TEST_F(HitTest, ZhongZhouStarsMarksAndSelection) {
    attach(0);
    // 紫微 just left of the centre line of 命宫 (180, 1).
    EXPECT_EQ(click(260, 8), 0);
    EXPECT_EQ(text, "星701");
    EXPECT_EQ(e.hitName, "紫微");
    // 太阳's natal 禄 in 子女 (0, 285), centred three rows under the star at (76, 288).
    EXPECT_EQ(click(80, 288 + 3 * 14 + 4), 0);
    EXPECT_EQ(text, "shinfo[1-3]");
    EXPECT_EQ(e.hitName, "太阳化禄");
    // Elsewhere in the cell: the selection of this layout.
    EXPECT_EQ(click(150, 350), 3);
    EXPECT_EQ(e.selFlags[4], 1);
    EXPECT_EQ(click(150, 350), 3);
    EXPECT_EQ(e.selFlags[4], 0);
    // No selector below the grid of this layout.
    EXPECT_EQ(click(e.chartWidth / 3, e.gridHeight + 20), 1);
}

// At 8 points the 中州派 flow view draws the decade's and the year's marks closer than a line apart, to
// leave room for the flow stars' labels under them: a click on each mark's box still gives its text.
TEST_F(HitTest, ZhongZhouFlowMarksAtEightPoints) {
    TempAppDir home;
    e.SetReport(std::make_unique<TextStore>());
    e.AttachView(&canvas, nullptr, 8, "宋体", 0);
    TMlInfo p;
    p.bMale = 0;
    p.iPanStyle = 0;
    const int16_t date[5] = {2000, 8, 16, 4, 0};
    std::copy(date, date + 5, p.date);
    ASSERT_TRUE(e.Cast(&p));
    TYiDate t{2023, 8, 19, 3, 12};
    canvas.calls.clear();
    ASSERT_TRUE(e.SetFlowDate(e.calendar.DateToJd(&t)));
    std::vector<RecordingCanvas::Call> boxes;
    for (const auto& c : canvas.calls)
        if (c.op == RecordingCanvas::Op::FillRect && (c.ground == Rgb(128, 0, 0) || c.ground == Rgb(0, 0, 255)))
            boxes.push_back(c);
    ASSERT_EQ(boxes.size(), 8u);  // 禄 权 科 忌 of the decade's stem and of the year's
    std::string kept;
    for (const auto& box : boxes)
        for (int y : {box.y1 + 1, (box.y1 + box.y2) / 2, box.y2 - 2}) {  // its top, middle and foot
            SCOPED_TRACE(testing::Message() << box.x1 << "," << y);
            ASSERT_EQ(click((box.x1 + box.x2) / 2, y), 0);
            EXPECT_EQ(text.substr(0, 7), "shinfo[");
            const std::string mark = e.hitName;
            EXPECT_NE(mark.find("化"), std::string::npos);
            // The same mark all over its box.
            if (y != box.y1 + 1) EXPECT_EQ(mark, kept);
            kept = mark;
        }
}

TEST_F(HitTest, LayerSelectorOfTheModernFlowView) {
    TempAppDir home;
    e.AttachView(&canvas, nullptr, 9, "宋体", 1);
    TMlInfo p;
    p.bMale = 0;
    p.iPanStyle = 1;
    const int16_t date[5] = {2000, 8, 16, 4, 0};
    std::copy(date, date + 5, p.date);
    ASSERT_TRUE(e.Cast(&p));
    EXPECT_EQ(e.layerRect[2], 0);  // no selector in the natal view
    TYiDate t{2023, 8, 19, 3, 12};
    ASSERT_TRUE(e.SetFlowDate(e.calendar.DateToJd(&t)));
    const int32_t* r = e.layerRect;
    ASSERT_GT(r[2], r[0]);
    EXPECT_EQ(r[2] - r[0], 7 * 12);
    EXPECT_LE(r[3], canvas.Height());
    auto monthMarks = [&] {
        int n = 0;
        for (const TPalaceInfo& pal : e.chart.palaces)
            for (int i = 0; i < 28 && pal.marks[i].kind; ++i) n += (pal.marks[i].kind - 1) / 4 == 3;
        return n;
    };
    EXPECT_EQ(monthMarks(), 0);
    const int w = (r[2] - r[0]) / 5;
    const int y = (r[1] + r[3]) / 2;
    EXPECT_EQ(click(r[0] + 2 * w + 2, y), 2);  // 流月 on
    EXPECT_EQ(e.options.bShowLayer[2], 1);
    EXPECT_EQ(monthMarks(), 4);
    int monthBoxes = 0;
    for (const auto& c : canvas.calls)
        monthBoxes += (c.op == RecordingCanvas::Op::Rectangle && !c.brush.clear && c.brush.color == Rgb(226, 143, 241)) ||
                      (c.op == RecordingCanvas::Op::FillRect && c.ground == Rgb(226, 143, 241));
    EXPECT_EQ(monthBoxes, 12 + 4 + 1);  // a label in every cell, the four marks, its selector column
    EXPECT_EQ(click(r[0] + 2 * w + 2, y), 2);  // and off again
    EXPECT_EQ(e.options.bShowLayer[2], 0);
    EXPECT_EQ(monthMarks(), 0);
    EXPECT_EQ(click(r[2] + 5, y), 1);
}

}  // namespace
