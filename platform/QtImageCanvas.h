// The canvas over a QImage: lines without antialiasing, smoothed text, point sizes at 96 dpi, and the
// old fonts mapped to the pinned CJK fonts (fonts::install()). One painter stays open on the image
// from the first drawing call until the view is complete (Changed), the image is read or resized;
// fonts and the laid-out texts are kept by font and text.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/Canvas.h"
#include "platform/QtCanvasPaint.h"

class QtImageCanvas : public ICanvas {
public:
    QtImageCanvas();
    ~QtImageCanvas() override;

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
        endPainting();
        if (onChanged) onChanged();
    }

    // The picture with every drawing call so far in it.
    const QImage& image() const {
        endPainting();
        return image_;
    }
    // Called after each whole view (the widget that shows the picture repaints).
    std::function<void()> onChanged;

private:
    // A text of one font as drawn: its shaped glyphs; the pixels they can touch (relative to the
    // top-left of its cell), and the text as drawn over one colour, kept by text colour and ground.
    struct LaidOutText {
        canvas_paint::Shaped shaped;
        QRect ink;
        std::unordered_map<uint64_t, QImage> stamps;
    };
    // Draws the text at the top-left of its cell in the font colour.
    void drawText(int x, int y, LaidOutText& t);
    // The one colour of the image inside r, if it is all one colour and inside the image.
    std::optional<uint32_t> uniformColour(const QRect& r) const;
    // The painter on the image in its default state, begun on first use.
    QPainter& painter();
    void endPainting() const;
    // The QFont of the current font (kept while the font's face, size and weight stay).
    const QFont& qfont();
    LaidOutText& laidOut(const std::string& s);

    CanvasFont font_;
    CanvasPen pen_;
    CanvasBrush brush_;
    QImage image_;
    mutable std::unique_ptr<QPainter> painter_;  // after image_: ends before the image goes
    std::string fontKey_;                        // face, size and weight of qfont_
    QFont qfont_;
    std::unordered_map<std::string, std::unordered_map<std::string, LaidOutText>> texts_;  // by font key
    std::unordered_map<std::string, LaidOutText>* fontTexts_ = nullptr;
};
