// A small stateful drawing surface in the manner of the old canvas: the chart sets a font, a pen and
// a brush and draws text, lines and boxes in picture pixels. Colours are 0xRRGGBB. Boxes and lines
// follow the old conventions: a rectangle (x1, y1)-(x2, y2) covers x1..x2-1 and y1..y2-1, and a
// line leaves out its end point; text is placed by the top-left corner of its cell.
// QtImageCanvas (platform_ui) draws into a QImage, PrinterCanvas on a printer's page; RecordingCanvas
// below keeps the calls with fixed metrics for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t Rgb(int r, int g, int b) {
    return (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
           static_cast<uint32_t>(b & 0xFF);
}

struct CanvasFont {
    std::string name = "宋体";
    int size = 9;         // points at 96 dpi, as the old screen fonts
    bool bold = false;
    uint32_t color = 0;
    int stretch = 100;    // width in percent of the face's own: below 100 the glyphs are drawn condensed
    bool operator==(const CanvasFont&) const = default;
};

enum class PenStyle { Solid, Dot };
enum class PenMode { Copy, Xor };

struct CanvasPen {
    uint32_t color = 0;
    int width = 1;
    PenStyle style = PenStyle::Solid;
    PenMode mode = PenMode::Copy;
    bool operator==(const CanvasPen&) const = default;
};

struct CanvasBrush {
    uint32_t color = Rgb(255, 255, 255);
    bool clear = false;   // no fill
    bool operator==(const CanvasBrush&) const = default;
};

struct CanvasPoint {
    int x = 0, y = 0;
    bool operator==(const CanvasPoint&) const = default;
};

// Pixel size of a point size on the old 96-dpi screens (9 pt -> 12 px).
inline int PointsToPixels(int points) { return (points * 96 + 36) / 72; }

class ICanvas {
public:
    virtual ~ICanvas() = default;

    // Discards the picture and starts a white one of this size.
    virtual void Resize(int width, int height) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    virtual void SetFont(const CanvasFont& f) = 0;
    virtual CanvasFont Font() const = 0;
    virtual void SetPen(const CanvasPen& p) = 0;
    virtual CanvasPen Pen() const = 0;
    virtual void SetBrush(const CanvasBrush& b) = 0;
    virtual CanvasBrush Brush() const = 0;

    virtual int TextWidth(const std::string& s) = 0;
    virtual int TextHeight(const std::string& s) = 0;
    // Transparent text in the font colour.
    virtual void TextOut(int x, int y, const std::string& s) = 0;
    // Text on its own cell filled with ground (no outline).
    virtual void TextOutOpaque(int x, int y, const std::string& s, uint32_t ground) = 0;
    // Outline in the pen, inside filled with the brush unless it is clear.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    // Fill without outline.
    virtual void FillRect(int x1, int y1, int x2, int y2, uint32_t color) = 0;
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // Outline of the ellipse in the bounding box, filled with the brush unless it is clear.
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    // Closed polygon in the pen, filled with the brush unless it is clear.
    virtual void Polygon(const std::vector<CanvasPoint>& points) = 0;
    virtual uint32_t Pixel(int x, int y) const = 0;

    // A whole view has been drawn (a widget showing the picture repaints).
    virtual void Changed() {}

    // Shorthands.
    void SetFontSize(int size) { CanvasFont f = Font(); f.size = size; SetFont(f); }
    void SetFontColor(uint32_t c) { CanvasFont f = Font(); f.color = c; SetFont(f); }
    void SetFontBold(bool b) { CanvasFont f = Font(); f.bold = b; SetFont(f); }
};

// Keeps every drawing call with the state it was made in. Metrics are fixed: a CJK (or other
// non-ASCII) character is as wide and as high as the font's pixel size (12 x 12 at 9 pt), an ASCII
// character half as wide; bold changes nothing.
class RecordingCanvas : public ICanvas {
public:
    enum class Op { Text, TextOpaque, Rectangle, FillRect, Line, Ellipse, Polygon };
    struct Call {
        Op op = Op::Text;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::string text;
        uint32_t ground = 0;
        std::vector<CanvasPoint> points;
        CanvasFont font;
        CanvasPen pen;
        CanvasBrush brush;
        bool operator==(const Call&) const = default;
    };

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
    uint32_t Pixel(int x, int y) const override { return Rgb(255, 255, 255); }
    void Changed() override { ++changes; }

    // Text calls (plain or opaque) whose text equals s.
    std::vector<const Call*> Texts(const std::string& s) const;
    // The first text call at (x, y), or null.
    const Call* TextAt(int x, int y) const;

    std::vector<Call> calls;
    int resizes = 0;
    int changes = 0;

private:
    Call make(Op op) const;
    int width_ = 0, height_ = 0;
    CanvasFont font_;
    CanvasPen pen_;
    CanvasBrush brush_;
};
