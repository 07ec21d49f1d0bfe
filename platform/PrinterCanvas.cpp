#include "platform/PrinterCanvas.h"

#include <QPolygonF>

#include <utility>

#include "platform/PrintFonts.h"
#include "platform/QtText.h"

using canvas_paint::Colour;

PrinterCanvas::PrinterCanvas(QPainter* painter, int width, int height) : p_(painter) {
    Resize(width, height);
}

void PrinterCanvas::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    p_->setClipRect(QRect(0, 0, width, height));
}

const canvas_paint::Shaped& PrinterCanvas::shaped(const std::string& s) {
    const QString fontKey = qs(font_.name) + '\n' + QString::number(font_.size) + (font_.bold ? "b" : "") +
                            (font_.stretch != 100 ? "s" + QString::number(font_.stretch) : QString());
    const QString key = fontKey + '\n' + qs(s);
    auto it = texts_.find(key);
    if (it != texts_.end()) return *it;
    auto f = fonts_.find(fontKey);
    // The picture's font with the print faces: the same glyphs and advances, mapped back to the
    // right characters in a PDF.
    if (f == fonts_.end()) f = fonts_.insert(fontKey, print_fonts::Font(canvas_paint::MakeFont(font_)));
    return *texts_.insert(key, canvas_paint::Shape(qs(s), *f));
}

int PrinterCanvas::TextWidth(const std::string& s) { return shaped(s).width; }

int PrinterCanvas::TextHeight(const std::string&) { return PointsToPixels(font_.size); }

void PrinterCanvas::TextOut(int x, int y, const std::string& s) {
    const canvas_paint::Shaped& t = shaped(s);
    p_->setPen(Colour(font_.color));
    canvas_paint::Draw(*p_, x, y + canvas_paint::Baseline(PointsToPixels(font_.size)), t);
}

void PrinterCanvas::TextOutOpaque(int x, int y, const std::string& s, uint32_t ground) {
    p_->fillRect(QRect(x, y, shaped(s).width, PointsToPixels(font_.size)), Colour(ground));
    TextOut(x, y, s);
}

void PrinterCanvas::usePen() {
    canvas_paint::ApplyPen(*p_, pen_);
    p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// A screen pixel (x, y) is the square from (x, y) to (x + 1, y + 1): outlines run through the
// centres of the pixels they cover on screen.
void PrinterCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1) return;
    if (!brush_.clear && pen_.mode == PenMode::Copy) p_->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), Colour(brush_.color));
    usePen();
    p_->setBrush(Qt::NoBrush);
    p_->drawRect(QRectF(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1));
}

void PrinterCanvas::FillRect(int x1, int y1, int x2, int y2, uint32_t color) {
    if (x2 <= x1 || y2 <= y1) return;
    p_->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), Colour(color));
}

void PrinterCanvas::Line(int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return;
    usePen();
    // The end point is left out, as on screen: a level or upright line covers the pixels from its
    // start up to its end, whichever way it runs; a slanting one runs between the centres of its end
    // pixels.
    auto edges = [](int a, int b) { return b > a ? std::pair<qreal, qreal>(a, b) : std::pair<qreal, qreal>(a + 1, b + 1); };
    if (y1 == y2) {
        const auto [a, b] = edges(x1, x2);
        p_->drawLine(QLineF(a, y1 + 0.5, b, y1 + 0.5));
    } else if (x1 == x2) {
        const auto [a, b] = edges(y1, y2);
        p_->drawLine(QLineF(x1 + 0.5, a, x1 + 0.5, b));
    } else
        p_->drawLine(QLineF(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5));
}

void PrinterCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1) return;
    usePen();
    p_->setBrush(brush_.clear ? QBrush(Qt::NoBrush) : QBrush(Colour(brush_.color)));
    p_->drawEllipse(QRectF(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1));
}

void PrinterCanvas::Polygon(const std::vector<CanvasPoint>& points) {
    QPolygonF poly;
    for (const CanvasPoint& pt : points) poly << QPointF(pt.x + 0.5, pt.y + 0.5);
    usePen();
    p_->setBrush(brush_.clear ? QBrush(Qt::NoBrush) : QBrush(Colour(brush_.color)));
    p_->drawPolygon(poly);
}
