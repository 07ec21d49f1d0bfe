#include "platform/QtImageCanvas.h"

#include <QPolygon>

#include <algorithm>

#include "platform/QtText.h"

namespace {

using canvas_paint::Baseline;
using canvas_paint::Colour;

// A chart draws a few hundred distinct texts; a canvas that somehow meets far more starts afresh.
constexpr size_t kKeptTextsPerFont = 4096;
// A text is drawn over a handful of grounds in a few colours.
constexpr size_t kKeptStampsPerText = 16;

}  // namespace

QtImageCanvas::QtImageCanvas() : image_(1, 1, QImage::Format_RGB32) { image_.fill(Qt::white); }

QtImageCanvas::~QtImageCanvas() { endPainting(); }

void QtImageCanvas::Resize(int width, int height) {
    endPainting();
    image_ = QImage(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_RGB32);
    image_.fill(Qt::white);
}

void QtImageCanvas::SetFont(const CanvasFont& f) { font_ = f; }

QPainter& QtImageCanvas::painter() {
    if (!painter_) painter_ = std::make_unique<QPainter>(&image_);
    // Every call starts from a painter's first state, as a painter of its own would.
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return *painter_;
}

void QtImageCanvas::endPainting() const { painter_.reset(); }

const QFont& QtImageCanvas::qfont() {
    std::string key = font_.name;
    key += '\n';
    key += std::to_string(font_.size);
    key += font_.bold ? "b" : "";
    if (font_.stretch != 100) key += "s" + std::to_string(font_.stretch);
    if (key == fontKey_ && fontTexts_) return qfont_;
    qfont_ = canvas_paint::MakeFont(font_);
    fontTexts_ = &texts_[key];
    fontKey_ = std::move(key);
    return qfont_;
}

QtImageCanvas::LaidOutText& QtImageCanvas::laidOut(const std::string& s) {
    const QFont& f = qfont();
    auto it = fontTexts_->find(s);
    if (it != fontTexts_->end()) return it->second;
    if (fontTexts_->size() >= kKeptTextsPerFont) fontTexts_->clear();
    LaidOutText t;
    t.shaped = canvas_paint::Shape(qs(s), f);
    // The pixels the glyphs touch, found by drawing them once on a clear image with room all round
    // (antialiased edges included), plus a pixel of margin.
    const int em = PointsToPixels(font_.size);
    const int pad = 2 * em + 4;
    QImage probe(t.shaped.width + 2 * pad, em + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    {
        QPainter p(&probe);
        p.setFont(f);
        p.setPen(Qt::black);
        canvas_paint::Draw(p, pad, pad + Baseline(em), t.shaped);
    }
    int x0 = probe.width(), y0 = probe.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < probe.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        for (int x = 0; x < probe.width(); ++x)
            if (qAlpha(row[x]) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    if (x1 >= 0) t.ink = QRect(QPoint(x0 - pad - 1, y0 - pad - 1), QPoint(x1 - pad + 1, y1 - pad + 1));
    return fontTexts_->emplace(s, std::move(t)).first->second;
}

int QtImageCanvas::TextWidth(const std::string& s) { return laidOut(s).shaped.width; }

// The chart was laid out for a face whose character cell is exactly one em high; the CJK faces have
// generous line gaps. So a text line is one em high here, and the baseline sits where an ideograph's
// em box (0.88 em above the baseline in these faces) starts at the top of the cell.
int QtImageCanvas::TextHeight(const std::string&) { return PointsToPixels(font_.size); }

void QtImageCanvas::TextOut(int x, int y, const std::string& s) { drawText(x, y, laidOut(s)); }

void QtImageCanvas::TextOutOpaque(int x, int y, const std::string& s, uint32_t ground) {
    LaidOutText& t = laidOut(s);
    painter().fillRect(QRect(x, y, t.shaped.width, PointsToPixels(font_.size)), Colour(ground));
    drawText(x, y, t);
}

// Blending antialiased glyphs is most of a redraw. Over one colour the result depends only on the
// glyphs, the text colour and that colour, so such a text is drawn once and then copied.
void QtImageCanvas::drawText(int x, int y, LaidOutText& t) {
    QPainter& p = painter();
    const int em = PointsToPixels(font_.size);
    const QRect ink = t.ink.translated(x, y);
    if (ink.isEmpty()) return;  // nothing visible (blanks)
    if (const std::optional<uint32_t> ground = uniformColour(ink)) {
        const uint64_t key = (static_cast<uint64_t>(font_.color & 0xFFFFFF) << 24) | *ground;
        auto it = t.stamps.find(key);
        if (it == t.stamps.end()) {
            if (t.stamps.size() >= kKeptStampsPerText) t.stamps.clear();
            QImage stamp(ink.size(), QImage::Format_RGB32);
            stamp.fill(Colour(*ground));
            QPainter sp(&stamp);
            sp.setFont(qfont_);
            sp.setPen(Colour(font_.color));
            canvas_paint::Draw(sp, -t.ink.left(), Baseline(em) - t.ink.top(), t.shaped);
            sp.end();
            it = t.stamps.emplace(key, std::move(stamp)).first;
        }
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(ink.topLeft(), it->second);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    p.setFont(qfont_);
    p.setPen(Colour(font_.color));
    canvas_paint::Draw(p, x, y + Baseline(em), t.shaped);
}

std::optional<uint32_t> QtImageCanvas::uniformColour(const QRect& r) const {
    if (!image_.rect().contains(r)) return std::nullopt;
    // The raster painter writes straight into the image, so its pixels are current while it is open.
    const uint32_t first = reinterpret_cast<const QRgb*>(image_.constScanLine(r.top()))[r.left()];
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            if (row[x] != first) return std::nullopt;
    }
    return first & 0xFFFFFF;
}

using canvas_paint::ApplyPen;

void QtImageCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1) return;
    QPainter& p = painter();
    if (!brush_.clear && pen_.mode == PenMode::Copy) p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), Colour(brush_.color));
    ApplyPen(p, pen_);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void QtImageCanvas::FillRect(int x1, int y1, int x2, int y2, uint32_t color) {
    if (x2 <= x1 || y2 <= y1) return;
    painter().fillRect(QRect(x1, y1, x2 - x1, y2 - y1), Colour(color));
}

void QtImageCanvas::Line(int x1, int y1, int x2, int y2) {
    // The end point is left out, as the old line drawing did.
    int ex = x2, ey = y2;
    if (y1 == y2 && x1 != x2) ex += x2 > x1 ? -1 : 1;
    if (x1 == x2 && y1 != y2) ey += y2 > y1 ? -1 : 1;
    if (x1 == x2 && y1 == y2) return;
    QPainter& p = painter();
    ApplyPen(p, pen_);
    p.drawLine(x1, y1, ex, ey);
}

void QtImageCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1) return;
    QPainter& p = painter();
    ApplyPen(p, pen_);
    p.setBrush(brush_.clear ? QBrush(Qt::NoBrush) : QBrush(Colour(brush_.color)));
    p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void QtImageCanvas::Polygon(const std::vector<CanvasPoint>& points) {
    QPolygon poly;
    for (const CanvasPoint& pt : points) poly << QPoint(pt.x, pt.y);
    QPainter& p = painter();
    ApplyPen(p, pen_);
    p.setBrush(brush_.clear ? QBrush(Qt::NoBrush) : QBrush(Colour(brush_.color)));
    p.drawPolygon(poly);
}

uint32_t QtImageCanvas::Pixel(int x, int y) const {
    // The raster painter writes straight into the image, so its pixels are current while it is open.
    if (!image_.valid(x, y)) return 0;
    return image_.pixel(x, y) & 0xFFFFFF;
}
