// The canvas on a printer's page: a picture's drawing calls painted again in vector form through a
// painter whose transform places the picture on the page. Coordinates, text measures and fonts are
// the picture canvas's (QtImageCanvas), so the page shows the picture's geometry at the printer's
// resolution; text is real text in the print fonts (print_fonts), so a PDF of it can be searched.
// Lines and outlines cover the same picture pixels as on screen. Nothing can be read back: Pixel is
// white and xor pens paint as plain ones.
#pragma once

#include <QHash>
#include <QPainter>
#include <string>

#include "platform/Canvas.h"
#include "platform/QtCanvasPaint.h"

class PrinterCanvas : public ICanvas {
public:
    // A picture of width x height on the painter, clipped to it.
    PrinterCanvas(QPainter* painter, int width, int height);

    void Resize(int width, int height) override;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetFont(const CanvasFont& f) override { font_ = f; }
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
    uint32_t Pixel(int, int) const override { return Rgb(255, 255, 255); }

private:
    const canvas_paint::Shaped& shaped(const std::string& s);
    void usePen();

    QPainter* p_;
    int width_, height_;
    CanvasFont font_;
    CanvasPen pen_;
    CanvasBrush brush_;
    QHash<QString, QFont> fonts_;            // by font key
    QHash<QString, canvas_paint::Shaped> texts_;  // by font key and text
};
