// The image canvas as it first drew: a painter and a font made afresh for every call. Kept as the
// oracle the faster QtImageCanvas must match pixel for pixel, and as today's path in the benchmark.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include "platform/Canvas.h"
#include "platform/FontSetup.h"
#include "platform/QtText.h"

// Font, pen and brush are plain values read again at every call. Each drawing call builds its own
// QPainter on image_, and that painter ends with the call, so no painter state (font, pen,
// composition mode) carries over from one call to the next.
class PainterPerCallCanvas : public ICanvas {
public:
    PainterPerCallCanvas() : image_(1, 1, QImage::Format_RGB32) { image_.fill(Qt::white); }

    void Resize(int width, int height) override {
        // A zero or negative side becomes one pixel: Resize(0, 30) gives a white 1x30 image.
        image_ = QImage(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_RGB32);
        image_.fill(Qt::white);
    }
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void SetFont(const CanvasFont& f) override { font_ = f; }
    CanvasFont Font() const override { return font_; }
    void SetPen(const CanvasPen& p) override { pen_ = p; }
    CanvasPen Pen() const override { return pen_; }
    void SetBrush(const CanvasBrush& b) override { brush_ = b; }
    CanvasBrush Brush() const override { return brush_; }

    int TextWidth(const std::string& s) override { return QFontMetrics(qfont()).horizontalAdvance(qs(s)); }
    // The height is the font's em in pixels, whatever the text.
    int TextHeight(const std::string&) override { return PointsToPixels(font_.size); }
    void TextOut(int x, int y, const std::string& s) override {
        QPainter p(&image_);
        p.setFont(qfont());
        p.setPen(color(font_.color));
        // drawText takes a baseline y, so the cell's top y is moved down by baseline(em).
        p.drawText(x, y + baseline(PointsToPixels(font_.size)), qs(s));
    }
    void TextOutOpaque(int x, int y, const std::string& s, uint32_t ground) override {
        QPainter p(&image_);
        QFont f = qfont();
        const int em = PointsToPixels(font_.size);
        // The ground covers the text's advance width by one em and is filled before the glyphs so
        // they land on it.
        p.fillRect(QRect(x, y, QFontMetrics(f).horizontalAdvance(qs(s)), em), color(ground));
        p.setFont(f);
        p.setPen(color(font_.color));
        p.drawText(x, y + baseline(em), qs(s));
    }
    void Rectangle(int x1, int y1, int x2, int y2) override {
        if (x2 <= x1 || y2 <= y1) return;
        QPainter p(&image_);
        // The inside is filled only in Copy mode. The outline's rect is one pixel smaller on each
        // side so a one-pixel pen ends on column x2-1 and row y2-1, like the fill.
        if (!brush_.clear && pen_.mode == PenMode::Copy) p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), color(brush_.color));
        applyPen(p);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    }
    void FillRect(int x1, int y1, int x2, int y2, uint32_t c) override {
        if (x2 <= x1 || y2 <= y1) return;
        QPainter p(&image_);
        p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), color(c));
    }
    void Line(int x1, int y1, int x2, int y2) override {
        int ex = x2, ey = y2;
        // Horizontal and vertical lines have their end pulled one pixel toward the start, so
        // Line(0,5,10,5) covers x 0..9. Diagonal lines keep their end, and a zero-length line
        // draws nothing.
        if (y1 == y2 && x1 != x2) ex += x2 > x1 ? -1 : 1;
        if (x1 == x2 && y1 != y2) ey += y2 > y1 ? -1 : 1;
        if (x1 == x2 && y1 == y2) return;
        QPainter p(&image_);
        applyPen(p);
        p.drawLine(x1, y1, ex, ey);
    }
    void Ellipse(int x1, int y1, int x2, int y2) override {
        if (x2 <= x1 || y2 <= y1) return;
        QPainter p(&image_);
        applyPen(p);
        p.setBrush(brush_.clear ? QBrush(Qt::NoBrush) : QBrush(color(brush_.color)));
        // The rect is one less in width and height, as in Rectangle, so the ellipse stays inside
        // x2 and y2.
        p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    }
    void Polygon(const std::vector<CanvasPoint>& points) override {
        QPolygon poly;
        for (const CanvasPoint& pt : points) poly << QPoint(pt.x, pt.y);
        QPainter p(&image_);
        applyPen(p);
        p.setBrush(brush_.clear ? QBrush(Qt::NoBrush) : QBrush(color(brush_.color)));
        p.drawPolygon(poly);
    }
    // Alpha is dropped. Outside the image the result is 0.
    uint32_t Pixel(int x, int y) const override { return image_.valid(x, y) ? image_.pixel(x, y) & 0xFFFFFF : 0; }

    const QImage& image() const { return image_; }

private:
    static QColor color(uint32_t rgb) {
        // 0xRRGGBB split into channels: 0x336699 gives red 0x33, green 0x66, blue 0x99.
        return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
    }
    // 88% of em, rounded: em 16 gives (1408 + 50) / 100 = 14.
    static int baseline(int em) { return (em * 88 + 50) / 100; }
    QFont qfont() const {
        QFont f;
        QString name = qs(font_.name);
        // A name with no substitutes registered gets the serif family as a fallback behind it.
        if (QFont::substitutes(name).isEmpty()) f.setFamilies({name, fonts::serifFamily()});
        else f.setFamily(name);
        f.setPixelSize(PointsToPixels(font_.size));
        f.setBold(font_.bold);
        // Stretch 100 is left unset, keeping the font's default.
        if (font_.stretch != 100) f.setStretch(font_.stretch);
        f.setStyleStrategy(QFont::PreferAntialias);
        f.setHintingPreference(QFont::PreferFullHinting);
        return f;
    }
    void applyPen(QPainter& p) const {
        QPen q(color(pen_.color));
        q.setWidth(pen_.width);
        q.setStyle(pen_.style == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
        p.setPen(q);
        // In Xor mode the pen's colour is XORed with the pixels under it.
        if (pen_.mode == PenMode::Xor) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    }

    CanvasFont font_;
    CanvasPen pen_;
    CanvasBrush brush_;
    QImage image_;
};
