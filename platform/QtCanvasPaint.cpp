/*
 * Converts canvas colours, fonts and pens to Qt's, and shapes text once so that it can be measured
 * and drawn alike on both canvases. Shape lays the text out as glyph runs relative to their line's
 * top, and Draw places those runs so that the given baseline falls one ascent below it.
 */
#include "platform/QtCanvasPaint.h"

#include <QFontMetrics>
#include <QTextLayout>

#include "platform/FontSetup.h"
#include "platform/QtText.h"

namespace canvas_paint {

QColor Colour(uint32_t rgb) {
    // The top byte is ignored: 0x336699 gives red 0x33, green 0x66 and blue 0x99.
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

// 0.88 em, rounded to the nearest pixel: em 16 gives (1408 + 50) / 100 = 14.
int Baseline(int em) { return (em * 88 + 50) / 100; }

QFont MakeFont(const CanvasFont& font) {
    QFont f;
    const QString name = qs(font.name);
    // The old face names map to the pinned fonts even where the application did not install the map.
    if (QFont::substitutes(name).isEmpty())
        f.setFamilies({name, fonts::serifFamily()});
    else
        f.setFamily(name);
    f.setPixelSize(PointsToPixels(font.size));
    f.setBold(font.bold);
    if (font.stretch != 100) f.setStretch(font.stretch);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

Shaped Shape(const QString& text, const QFont& f) {
    Shaped t;
    t.width = QFontMetrics(f).horizontalAdvance(text);
    QTextLayout layout(text, f);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // Without a valid line there are no glyphs to draw, though the width above is still measured.
    if (line.isValid()) {
        t.runs = layout.glyphRuns();
        t.ascent = line.ascent();
    }
    return t;
}

void Draw(QPainter& p, qreal x, qreal baselineY, const Shaped& t) {
    for (const QGlyphRun& run : t.runs) p.drawGlyphRun(QPointF(x, baselineY - t.ascent), run);
}

void ApplyPen(QPainter& p, const CanvasPen& pen) {
    QPen q(Colour(pen.color));
    q.setWidth(pen.width);
    q.setStyle(pen.style == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    q.setCapStyle(Qt::FlatCap);
    q.setJoinStyle(Qt::MiterJoin);
    p.setPen(q);
    // Copy mode leaves the composition mode as it is, so each canvas sets source-over again
    // itself.
    if (pen.mode == PenMode::Xor) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
}

}  // namespace canvas_paint
