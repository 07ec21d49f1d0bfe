// The image canvas keeps one painter and its laid-out texts across a redraw; its pictures must be
// the very bytes a painter made afresh for every call draws (both layouts, two font sizes, a
// selection, redraws on the same canvas, the period grid, and the xor pen over text).
#include <gtest/gtest.h>

#include <QImage>

#include "chart/ChartEngine.h"
#include "platform/QtImageCanvas.h"
#include "tests/support/PainterPerCallCanvas.h"
#include "tests/support/TempAppDir.h"

namespace {

bool SameBytes(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(a.width()) * 4) != 0) return false;
    return true;
}

TMlInfo Birth(int year, int style) {
    TMlInfo p;
    p.name = "张三";
    p.addrName = "北京市";
    p.bMale = static_cast<uint8_t>(year % 2);
    const int16_t date[5] = {static_cast<int16_t>(year), 8, 16, 4, 0};
    for (int i = 0; i < 5; ++i) p.date[i] = date[i];
    p.iPanStyle = static_cast<uint8_t>(style);
    return p;
}

TEST(ImageCanvas, RedrawsAreThePixelsOfAPainterPerCall) {
    TempAppDir home;
    for (int style : {1, 0})
        for (int size : {9, 12}) {
            QtImageCanvas kept;
            PainterPerCallCanvas fresh;
            MTeravEx a, b;
            a.AttachView(&kept, nullptr, size, "宋体", style);
            b.AttachView(&fresh, nullptr, size, "宋体", style);
            for (int year : {2000, 1987}) {  // the second cast redraws on the same canvas
                TMlInfo p = Birth(year, style);
                ASSERT_TRUE(a.Cast(&p));
                ASSERT_TRUE(b.Cast(&p));
                EXPECT_TRUE(SameBytes(kept.image(), fresh.image())) << "style " << style << " size " << size << " " << year;
                // A selected palace with its four-square (dotted pen, blue cells).
                const int branch = (a.LifeBranch() + 3) % 12;
                for (MTeravEx* e : {&a, &b}) {
                    e->selBranch = static_cast<int16_t>(branch);
                    e->selFlags[branch] = 1;
                    e->DrawChart(branch);
                }
                EXPECT_TRUE(SameBytes(kept.image(), fresh.image())) << "selection, style " << style << " size " << size;
            }
            a.SetFlowNow();
            b.SetFlowNow();
            QtImageCanvas keptGrid;
            PainterPerCallCanvas freshGrid;
            for (ICanvas* c : {static_cast<ICanvas*>(&keptGrid), static_cast<ICanvas*>(&freshGrid)}) {
                c->Resize(1123, 230);
                c->SetFont({"宋体", 12});
            }
            a.DrawPeriodGrid(&keptGrid, 2);
            b.DrawPeriodGrid(&freshGrid, 2);
            EXPECT_TRUE(SameBytes(keptGrid.image(), freshGrid.image())) << "period grid, style " << style;
        }
}

TEST(ImageCanvas, StateOfOneCallNeverLeaksIntoTheNext) {
    QtImageCanvas kept;
    PainterPerCallCanvas fresh;
    for (ICanvas* c : {static_cast<ICanvas*>(&kept), static_cast<ICanvas*>(&fresh)}) {
        c->Resize(200, 120);
        c->SetFont({"宋体", 12, true, Rgb(200, 0, 0)});
        c->TextOutOpaque(5, 5, "命宫 Ab", Rgb(0, 0, 255));
        c->SetPen({Rgb(0, 255, 0), 3, PenStyle::Solid, PenMode::Xor});
        c->Line(0, 10, 150, 10);           // xor over the text
        c->Rectangle(20, 20, 120, 60);     // xor outline, no fill in xor mode
        c->FillRect(30, 70, 90, 90, Rgb(10, 20, 30));  // a plain fill after the xor pen
        c->SetBrush({Rgb(255, 255, 0)});
        c->Ellipse(100, 60, 180, 110);
        c->SetPen({Rgb(0, 0, 0), 1, PenStyle::Dot});
        c->Polygon({{10, 100}, {60, 115}, {40, 80}});
        c->SetFont({"宋体", 9});
        c->TextOut(120, 5, "天机");
        c->TextOut(120, 25, "天机");      // the kept layout of a text already drawn
        EXPECT_EQ(c->TextWidth("天机"), 2 * c->TextWidth("天"));
        // A text kept from one ground drawn over others: a fill, a line through it, the image's edges.
        c->FillRect(0, 40, 60, 60, Rgb(255, 255, 0));
        c->TextOut(5, 42, "天机");
        c->SetPen({Rgb(0, 0, 0), 1});
        c->Line(0, 52, 60, 52);
        c->TextOut(25, 42, "天机");
        c->TextOut(-6, 62, "天机");
        c->TextOut(185, 110, "天机");
        c->SetFont({"宋体", 9, false, Rgb(0, 0, 200)});
        c->TextOut(5, 42, "天机");
    }
    EXPECT_EQ(kept.Pixel(6, 10), fresh.Pixel(6, 10));  // read while the painter is open
    EXPECT_TRUE(SameBytes(kept.image(), fresh.image()));
}

}  // namespace
