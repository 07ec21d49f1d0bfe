// The canvas over a QImage: crisp text and lines (no antialiasing), point sizes at 96 dpi, and the
// old fonts mapped to the pinned CJK fonts (fonts::install()).
#pragma once

#include <QFont>
#include <QImage>

#include <functional>

#include "platform/Canvas.h"

class QtImageCanvas : public ICanvas {
public:
    QtImageCanvas();

    void Resize(int width, int height) override;
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void SetFont(const CanvasFont& f) override;
    CanvasFont Font() const override { return font_; }
    void SetPen(const CanvasPen& p) override { pen_ = p; }
    CanvasPen Pen() const override { return pen_; }
    void SetBrush(const CanvasBrush& b) override { brush_ = b; }
    CanvasBrush Brush() const override { return brush_; }
    int TextWidth(const std::string& s) override;
    int TextHeight(const std::string& s) override;
    void TextOut(int x, int y, const std::string& s) override;
    void TextOutOpaque(int x, int y, const std::string& s, uint32_t ground) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void FillRect(int x1, int y1, int x2, int y2, uint32_t color) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Polygon(const std::vector<CanvasPoint>& points) override;
    uint32_t Pixel(int x, int y) const override;
    void Changed() override {
        if (onChanged) onChanged();
    }

    const QImage& image() const { return image_; }
    // Called after each whole view (the widget that shows the picture repaints).
    std::function<void()> onChanged;

private:
    QFont qfont() const;
    CanvasFont font_;
    CanvasPen pen_;
    CanvasBrush brush_;
    QImage image_;
};
