// The worked chart drawn into a QImage with the pinned font (offscreen); kept as a PNG to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>
#include <QImage>

#include "chart/ChartEngine.h"
#include "platform/QtImageCanvas.h"
#include "tests/support/TempAppDir.h"

namespace {

TEST(ChartRender, WorkedChartIntoAnImage) {
    TempAppDir home;
    QtImageCanvas canvas;
    int changes = 0;
    canvas.onChanged = [&] { ++changes; };
    MTeravEx e;
    e.AttachView(&canvas, nullptr, 9, "宋体", 1);
    TMlInfo p;
    p.name = "张三";
    p.addrName = "北京市";
    p.bMale = 0;
    p.iPanStyle = 1;
    int16_t date[5] = {2000, 8, 16, 4, 0};
    std::copy(date, date + 5, p.date);
    ASSERT_TRUE(e.Cast(&p));
    EXPECT_EQ(changes, 1);
    const QImage& img = canvas.image();
    EXPECT_EQ(img.width(), e.chartWidth);
    EXPECT_EQ(img.width(), 59 * e.charWidth);
    EXPECT_EQ(img.height(), static_cast<int>(e.chartWidth * 0.8));

    // Grid lines, frame and the open centre.
    EXPECT_EQ(canvas.Pixel(0, 10), Rgb(0, 0, 0));
    EXPECT_EQ(canvas.Pixel(e.cellWidth, 10), Rgb(0, 0, 0));
    EXPECT_EQ(canvas.Pixel(2 * e.cellWidth, e.centreY - e.cellHeight + 1), Rgb(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(e.chartWidth - 1, e.gridHeight - 1), Rgb(0, 0, 0));
    EXPECT_EQ(canvas.Pixel(e.chartWidth - 1, e.gridHeight), Rgb(255, 255, 255));

    // The natal 禄 box of 太阳 in 子女 (卯): outlined black, filled green.
    int cx, cy;
    e.CellOrigin(4, &cx, &cy);
    int bx = cx + e.marginX, by = cy + e.marginY + 3 * e.lineStep;
    EXPECT_EQ(canvas.Pixel(bx, by), Rgb(0, 0, 0));
    int green = 0;
    for (int y = by + 1; y < by + e.charHeight - 1; ++y)
        for (int x = bx + 1; x < bx + e.charWidth - 1; ++x) {
            // The white character is antialiased: its edges blend into the ground.
            uint32_t px = canvas.Pixel(x, y);
            int r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
            green += g > r && g > b;
        }
    EXPECT_GT(green, (e.charWidth - 2) * (e.charHeight - 2) / 3);
    // Room around the character: the ring of pixels just inside the outline shows the ground.
    int ring = 0, ground = 0;
    for (int y = by + 1; y < by + e.charHeight - 1; ++y)
        for (int x = bx + 1; x < bx + e.charWidth - 1; ++x) {
            if (x != bx + 1 && x != bx + e.charWidth - 2 && y != by + 1 && y != by + e.charHeight - 2) continue;
            uint32_t px = canvas.Pixel(x, y);
            int r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
            ++ring;
            ground += r + std::abs(g - 128) + b <= 90;
        }
    EXPECT_GE(ground * 10, ring * 9) << ground << " of " << ring;

    // A selected palace paints its four squares light blue.
    e.selBranch = 7;
    e.selFlags[7] = 1;
    const int16_t square[4] = {7, 11, 1, 3};
    std::copy(square, square + 4, e.selSquare);
    e.DrawChart(7);
    e.CellOrigin(1, &cx, &cy);
    EXPECT_EQ(canvas.Pixel(cx + e.cellWidth / 2, cy + e.cellHeight / 2 + 3), Rgb(202, 227, 243));
    e.selFlags[7] = 0;
    e.selBranch = -1;
    e.DrawChart(e.LifeBranch());

    QDir().mkpath(QStringLiteral(TERAV_TEST_OUT));
    EXPECT_TRUE(img.save(QStringLiteral(TERAV_TEST_OUT "/chart_worked.png")));
    ASSERT_TRUE(e.SetFontSize(12, "宋体"));
    e.ZoomFont(0);
    EXPECT_TRUE(canvas.image().save(QStringLiteral(TERAV_TEST_OUT "/chart_worked_12.png")));
}

// Both layouts at 9 and 12 points, with a ten-character name and a long place, kept to look at: the
// centre texts stay inside their block.
TEST(ChartRender, BothLayoutsAtTwoSizes) {
    TempAppDir home;
    QtImageCanvas canvas;
    MTeravEx e;
    e.AttachView(&canvas, nullptr, 9, "宋体", 0);
    TMlInfo p;
    p.name = "欧阳一二三四五六七八";
    p.addrName = "内蒙古自治区呼伦贝尔市鄂温克族自治旗巴彦托海镇";
    p.bMale = 0;
    int16_t date[5] = {2000, 8, 16, 4, 0};
    std::copy(date, date + 5, p.date);
    QDir().mkpath(QStringLiteral(TERAV_TEST_OUT));
    for (int style : {0, 1})
        for (int size : {9, 12}) {
            p.iPanStyle = static_cast<uint8_t>(style);
            ASSERT_TRUE(e.SetFontSize(size, "宋体"));
            ASSERT_TRUE(e.Cast(&p));
            // Right of the centre block, in the row of the name line, the margin of the next cell stays white.
            const int x1 = e.centreX + e.cellWidth + 1, y = e.centreY - e.cellHeight + 3 + e.charHeight * 4 / 3;
            for (int x = x1; x < x1 + 2; ++x)
                for (int dy = 0; dy < e.charHeight; ++dy)
                    ASSERT_EQ(canvas.Pixel(x, y + dy), Rgb(255, 255, 255)) << style << " " << size << " " << x;
            QString name = QStringLiteral(TERAV_TEST_OUT "/chart_style%1_%2pt.png").arg(style).arg(size);
            EXPECT_TRUE(canvas.image().save(name));
        }
}

// The worked chart's flow view of 2023-08-19 03:12 in both layouts, kept to look at; a refused flow time
// leaves the picture as it was, and six flash steps leave it byte for byte.
TEST(ChartRender, FlowViewsFlashAndARefusedFlowTime) {
    TempAppDir home;
    QtImageCanvas canvas;
    MTeravEx e;
    e.AttachView(&canvas, nullptr, 9, "宋体", 0);
    TMlInfo p;
    p.name = "张三";
    p.addrName = "北京市";
    p.bMale = 0;
    int16_t date[5] = {2000, 8, 16, 4, 0};
    std::copy(date, date + 5, p.date);
    TYiDate flowTime{2023, 8, 19, 3, 12};
    QDir().mkpath(QStringLiteral(TERAV_TEST_OUT));
    for (int style : {0, 1})
        for (int size : {9, 12}) {
            p.iPanStyle = static_cast<uint8_t>(style);
            ASSERT_TRUE(e.SetFontSize(size, "宋体"));
            ASSERT_TRUE(e.Cast(&p));
            ASSERT_TRUE(e.SetFlowDate(e.calendar.DateToJd(&flowTime))) << e.lastError;
            QString name = QStringLiteral(TERAV_TEST_OUT "/chart_flow_style%1_%2pt.png").arg(style).arg(size);
            EXPECT_TRUE(canvas.image().save(name));
        }
    const QImage before = canvas.image().copy();
    EXPECT_FALSE(e.SetFlowDate(e.birthJd - 1));
    EXPECT_EQ(canvas.image(), before);

    std::vector<int> found;
    e.FindStarPalaces("大耗", &found);
    ASSERT_FALSE(found.empty());
    for (int tick = 1; tick <= 6; ++tick) {
        e.FlashPalaces(&found);
        if (tick == 1) {
            EXPECT_NE(canvas.image(), before);
        }
    }
    EXPECT_EQ(canvas.image(), before);
}

// An inverting frame drawn twice leaves the picture as it was (the palace flashing relies on it).
TEST(ChartRender, XorFrameRestoresThePicture) {
    QtImageCanvas canvas;
    canvas.Resize(60, 40);
    canvas.SetBrush({Rgb(0, 128, 0)});
    canvas.SetPen({Rgb(0, 0, 0)});
    canvas.Rectangle(5, 5, 30, 20);
    canvas.SetFont({"宋体", 9, false, Rgb(255, 0, 0)});
    canvas.TextOut(8, 22, "国");
    QImage before = canvas.image().copy();
    canvas.SetPen({Rgb(0, 255, 255), 5, PenStyle::Solid, PenMode::Xor});
    canvas.SetBrush({Rgb(255, 255, 255), true});
    canvas.Rectangle(2, 2, 50, 35);
    EXPECT_NE(canvas.image(), before);
    EXPECT_EQ(canvas.Pixel(2, 10), Rgb(255, 0, 0));  // cyan over white inverts to red
    canvas.Rectangle(2, 2, 50, 35);
    EXPECT_EQ(canvas.image(), before);
}

}  // namespace
