#include "platform/QtImageCanvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include "platform/FontSetup.h"
#include "platform/QtText.h"

namespace {

QColor toColor(uint32_t rgb) { return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                                             static_cast<int>(rgb & 0xFF)); }

}  // namespace

QtImageCanvas::QtImageCanvas() : image_(1, 1, QImage::Format_RGB32) { image_.fill(Qt::white); }

void QtImageCanvas::Resize(int width, int height) {
    image_ = QImage(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_RGB32);
    image_.fill(Qt::white);
}

void QtImageCanvas::SetFont(const CanvasFont& f) { font_ = f; }

QFont QtImageCanvas::qfont() const {
    QFont f;
    QString name = qs(font_.name);
    // The old face names map to the pinned fonts even where the application did not install the map.
    if (QFont::substitutes(name).isEmpty())
        f.setFamilies({name, fonts::serifFamily()});
    else
        f.setFamily(name);
    f.setPixelSize(PointsToPixels(font_.size));
    f.setBold(font_.bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

int QtImageCanvas::TextWidth(const std::string& s) { return QFontMetrics(qfont()).horizontalAdvance(qs(s)); }

// The chart was laid out for a face whose character cell is exactly one em high; the CJK faces have
// generous line gaps. So a text line is one em high here, and the baseline sits where an ideograph's
// em box (0.88 em above the baseline in these faces) starts at the top of the cell.
int QtImageCanvas::TextHeight(const std::string&) { return PointsToPixels(font_.size); }

namespace {
int baseline(int em) { return (em * 88 + 50) / 100; }
}  // namespace

void QtImageCanvas::TextOut(int x, int y, const std::string& s) {
    QPainter p(&image_);
    p.setFont(qfont());
    p.setPen(toColor(font_.color));
    p.drawText(x, y + baseline(PointsToPixels(font_.size)), qs(s));
}

void QtImageCanvas::TextOutOpaque(int x, int y, const std::string& s, uint32_t ground) {
    QPainter p(&image_);
    QFont f = qfont();
    const int em = PointsToPixels(font_.size);
    p.fillRect(QRect(x, y, QFontMetrics(f).horizontalAdvance(qs(s)), em), toColor(ground));
    p.setFont(f);
    p.setPen(toColor(font_.color));
    p.drawText(x, y + baseline(em), qs(s));
}

namespace {

// A painter with the old pen: cosmetic width, solid or dotted, copy or xor.
void applyPen(QPainter& p, const CanvasPen& pen) {
    QPen q(toColor(pen.color));
    q.setWidth(pen.width);
    q.setStyle(pen.style == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    q.setCapStyle(Qt::FlatCap);
    q.setJoinStyle(Qt::MiterJoin);
    p.setPen(q);
    if (pen.mode == PenMode::Xor) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
}

}  // namespace

void QtImageCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1) return;
    QPainter p(&image_);
    if (!brush_.clear && pen_.mode == PenMode::Copy) p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), toColor(brush_.color));
    applyPen(p, pen_);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void QtImageCanvas::FillRect(int x1, int y1, int x2, int y2, uint32_t color) {
    if (x2 <= x1 || y2 <= y1) return;
    QPainter p(&image_);
    p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), toColor(color));
}

void QtImageCanvas::Line(int x1, int y1, int x2, int y2) {
    // The end point is left out, as the old line drawing did.
    int ex = x2, ey = y2;
    if (y1 == y2 && x1 != x2) ex += x2 > x1 ? -1 : 1;
    if (x1 == x2 && y1 != y2) ey += y2 > y1 ? -1 : 1;
    if (x1 == x2 && y1 == y2) return;
    QPainter p(&image_);
    applyPen(p, pen_);
    p.drawLine(x1, y1, ex, ey);
}

void QtImageCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1) return;
    QPainter p(&image_);
    applyPen(p, pen_);
    p.setBrush(brush_.clear ? QBrush(Qt::NoBrush) : QBrush(toColor(brush_.color)));
    p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void QtImageCanvas::Polygon(const std::vector<CanvasPoint>& points) {
    QPolygon poly;
    for (const CanvasPoint& pt : points) poly << QPoint(pt.x, pt.y);
    QPainter p(&image_);
    applyPen(p, pen_);
    p.setBrush(brush_.clear ? QBrush(Qt::NoBrush) : QBrush(toColor(brush_.color)));
    p.drawPolygon(poly);
}

uint32_t QtImageCanvas::Pixel(int x, int y) const {
    if (!image_.valid(x, y)) return 0;
    return image_.pixel(x, y) & 0xFFFFFF;
}
