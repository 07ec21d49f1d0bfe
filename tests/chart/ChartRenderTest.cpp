// The worked chart drawn into a QImage with the pinned font (offscreen); kept as a PNG to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QtGlobal>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include <QImage>

#include "chart/ChartEngine.h"
#include "platform/QtImageCanvas.h"
#include "tests/support/TextInkCanvas.h"
#include "tests/support/TempAppDir.h"

namespace {

// The worked birth: a woman, 2000-08-16 04:00.
TMlInfo WorkedBirth(const char* name = "张三", const char* place = "北京市") {
    TMlInfo p;
    p.name = name;
    p.addrName = place;
    p.bMale = 0;
    const int16_t date[5] = {2000, 8, 16, 4, 0};
    std::copy(date, date + 5, p.date);
    return p;
}

TEST(ChartRender, WorkedChartIntoAnImage) {
    TempAppDir home;
    QtImageCanvas canvas;
    int changes = 0;
    canvas.onChanged = [&] { ++changes; };
    MTeravEx e;
    e.AttachView(&canvas, nullptr, 9, "宋体", 1);
    TMlInfo p = WorkedBirth();
    p.iPanStyle = 1;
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

    // A selected palace paints its four squares light blue.
    e.selBranch = 7;
    e.selFlags[7] = 1;
    const int16_t square[4] = {7, 11, 1, 3};
    std::copy(square, square + 4, e.selSquare);
    e.DrawChart(7);
    int cx, cy;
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

// The boxes a canvas filled and the texts it drew, kept as they were drawn.
class BoxRecordingCanvas : public QtImageCanvas {
public:
    void FillRect(int x1, int y1, int x2, int y2, uint32_t colour) override {
        boxes.push_back({QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), colour});
        QtImageCanvas::FillRect(x1, y1, x2, y2, colour);
    }
    void TextOut(int x, int y, const std::string& s) override {
        texts.push_back({QPoint(x, y), s});
        QtImageCanvas::TextOut(x, y, s);
    }
    std::vector<std::pair<QRect, uint32_t>> boxes;
    std::vector<std::pair<QPoint, std::string>> texts;  // where each text was drawn
};

// The pixels of an area that strokes of one colour cover at least half of, over a ground of another.
QRect InkIn(const QtImageCanvas& c, QRect area, uint32_t ink, uint32_t ground) {
    auto distance = [](uint32_t a, uint32_t b) {
        return std::abs(int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF)) + std::abs(int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF)) +
               std::abs(int(a & 0xFF) - int(b & 0xFF));
    };
    QRect out;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (distance(c.Pixel(x, y), ink) < distance(c.Pixel(x, y), ground)) out |= QRect(x, y, 1, 1);
    return out;
}

// The four natal marks at 8 points, the smallest fitted chart, in both layouts: each character is
// drawn as wide and as tall as a star name would draw it (not condensed), and a band of the box's
// colour shows all round it. Kept as PNGs to look at.
TEST(ChartRender, MarksAtEightPointsAreStarSizedWithRoomAround) {
    TempAppDir home;
    // The ink of the four characters drawn as star names are: black on white at the chart's font.
    std::map<std::string, QSize> names;
    for (const char* glyph : {"禄", "权", "科", "忌"}) {
        QtImageCanvas name;
        name.Resize(40, 40);
        name.SetFont({"宋体", 8, false, Rgb(0, 0, 0)});
        name.TextOut(10, 10, glyph);
        names[glyph] = InkIn(name, QRect(0, 0, 40, 40), Rgb(0, 0, 0), Rgb(255, 255, 255)).size();
    }

    BoxRecordingCanvas canvas;
    MTeravEx e;
    e.AttachView(&canvas, nullptr, 8, "宋体", 0);
    TMlInfo p = WorkedBirth();
    QDir().mkpath(QStringLiteral(TERAV_TEST_OUT));
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        p.iPanStyle = static_cast<uint8_t>(style);
        ASSERT_TRUE(e.SetFontSize(8, "宋体"));
        canvas.boxes.clear();
        canvas.texts.clear();
        ASSERT_TRUE(e.Cast(&p));
        int marks = 0;
        for (const auto& [box, colour] : canvas.boxes) {
            if (colour != Rgb(0, 128, 0) || box.width() != e.columnStep - 1) continue;
            const auto drawn = std::find_if(canvas.texts.begin(), canvas.texts.end(),
                                            [&](const auto& t) { return box.contains(t.first); });
            ASSERT_NE(drawn, canvas.texts.end());
            const QRect ink = InkIn(canvas, box, Rgb(255, 255, 255), colour);
            SCOPED_TRACE(drawn->second + " box " + std::to_string(box.width()) + "x" + std::to_string(box.height()) +
                         ", ink " + std::to_string(ink.width()) + "x" + std::to_string(ink.height()));
            EXPECT_TRUE(box.adjusted(1, 1, -1, -1).contains(ink));
            EXPECT_GE(ink.width(), names[drawn->second].width());
            EXPECT_GE(ink.height(), names[drawn->second].height());
            ++marks;
        }
        EXPECT_EQ(marks, 4);
        EXPECT_TRUE(canvas.image().save(QStringLiteral(TERAV_TEST_OUT "/chart_marks_style%1_8pt.png").arg(style)));
    }
}

// Both layouts at 9 and 12 points, with a ten-character name and a long place, kept to look at: the
// centre texts stay inside their block.
TEST(ChartRender, BothLayoutsAtTwoSizes) {
    TempAppDir home;
    QtImageCanvas canvas;
    MTeravEx e;
    e.AttachView(&canvas, nullptr, 9, "宋体", 0);
    TMlInfo p = WorkedBirth("欧阳一二三四五六七八", "内蒙古自治区呼伦贝尔市鄂温克族自治旗巴彦托海镇");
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
    TMlInfo p = WorkedBirth();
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

// The natal and the flow views of charts of sixteen births, in both layouts, at the sizes a chart is
// fitted to on the screens it is made for, with a palace selected: no text in the palaces touches
// another (the 中州派 flow view stacks three layers of marks over the flow stars' labels in a cell ten
// lines high). The modern flow view is drawn without a selection: its tag stands in the middle of the
// cell on the flow stars' line, which a sixth flow star reaches.
TEST(ChartRender, NoTextTouchesAnother) {
    TempAppDir home;
    TextInkCanvas canvas;
    MTeravEx e;
    e.AttachView(&canvas, nullptr, 9, "宋体", 0);
    for (int i = 0; i < 16; ++i) {
        TMlInfo p = WorkedBirth();
        const int16_t date[5] = {static_cast<int16_t>(1940 + i * 37 % 60), static_cast<int16_t>(1 + i * 5 % 12),
                                 static_cast<int16_t>(1 + i * 11 % 28), static_cast<int16_t>(i * 13 % 24), 0};
        std::copy(date, date + 5, p.date);
        p.bMale = static_cast<uint8_t>(i % 2);
        TYiDate flowTime{static_cast<int16_t>(date[0] + 25 + i), 6, 15, 12, 0};
        for (int style : {0, 1})
            for (int size : {8, 9, 10, 12})
                for (bool flow : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "birth " << i << ", style " << style << ", " << size << " pt"
                                                    << (flow ? ", flow" : ""));
                    p.iPanStyle = static_cast<uint8_t>(style);
                    ASSERT_TRUE(e.SetFontSize(size, "宋体"));
                    ASSERT_TRUE(e.Cast(&p));
                    if (flow) {
                        ASSERT_TRUE(e.SetFlowDate(e.calendar.DateToJd(&flowTime))) << e.lastError;
                    }
                    canvas.texts.clear();
                    if (style == 0) {
                        e.SelectPalaceZhongZhou(i % 12);
                    } else if (!flow) {
                        e.SelectPalace(i % 12);
                    } else {
                        e.DrawFlowChart(e.flow.flowYearCycle % 12);
                    }
                    for (const std::string& pair : TextInkCanvas::Touching(canvas.Words(), e.gridHeight)) ADD_FAILURE() << pair;
                }
    }
}

// Qt warns at every face it is asked to make without a size and at a painter on a glyph probe of no size;
// while one lives, those warnings stay out of the test's output.
class QuietSizelessFaces {
public:
    QuietSizelessFaces() { passOn() = qInstallMessageHandler(&filter); }
    ~QuietSizelessFaces() { qInstallMessageHandler(passOn()); }

private:
    static QtMessageHandler& passOn() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void filter(QtMsgType type, const QMessageLogContext& where, const QString& text) {
        if (text.startsWith(QLatin1String("QFont::setPixelSize")) || text.startsWith(QLatin1String("QPainter::")))
            return;
        if (passOn()) passOn()(type, where, text);
    }
};

// A chart font of size 0 or below, which AttachView takes as it comes: the recording canvas measures such a
// face as nothing (or less), the image canvas by Qt's default size but with no height. Either way both layouts
// draw their natal and flow views, answer clicks all over the picture and zoom back to a real size.
TEST(ChartRender, FontSizesOfZeroAndBelowDrawAndAnswerClicks) {
    TempAppDir home;
    QuietSizelessFaces quiet;
    RecordingCanvas recording;
    QtImageCanvas image;
    TMlInfo p = WorkedBirth();
    TYiDate flowTime{2023, 8, 19, 3, 12};
    for (ICanvas* canvas : {static_cast<ICanvas*>(&recording), static_cast<ICanvas*>(&image)})
        for (int style : {0, 1})
            for (int size : {0, -12}) {
                SCOPED_TRACE(testing::Message() << (canvas == &image ? "image" : "recording") << " style " << style
                                                << " size " << size);
                MTeravEx e;
                e.AttachView(canvas, nullptr, size, "宋体", style);
                p.iPanStyle = static_cast<uint8_t>(style);
                ASSERT_TRUE(e.Cast(&p)) << e.lastError;
                ASSERT_TRUE(e.SetFlowDate(e.calendar.DateToJd(&flowTime))) << e.lastError;
                const int w = std::max(e.chartWidth, 100), h = std::max(e.chartHeight, 100);
                // Points all over the picture, and in the 中州派 layout a line through the star names of the top
                // row of palaces, whose narrow columns the others may miss.
                std::vector<std::pair<int, int>> points;
                for (int y = 0; y <= h; y += h / 12)
                    for (int x = 0; x <= w; x += w / 12) points.emplace_back(x, y);
                if (style == 0)
                    for (int x = 0; x <= w; x += 3) points.emplace_back(x, h / 8);
                std::string text;
                for (const auto& [x, y] : points) {
                    const int hit = e.HitTest(x, y, &text);
                    EXPECT_TRUE(hit >= 0 && hit <= 4) << x << "," << y;
                }
                e.ZoomFont(0);
                EXPECT_EQ(e.fontSize, 7);
                EXPECT_GT(e.charWidth, 0);
            }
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

