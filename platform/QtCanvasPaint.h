// What the Qt canvases share: the QFont of a canvas font, a text shaped in it, colours and the pen.
// The picture's canvas (QtImageCanvas) and the printer's (PrinterCanvas) measure and place text alike
// through these, so a chart drawn on paper has the picture's geometry.
#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainter>

#include "platform/Canvas.h"

namespace canvas_paint {

QColor Colour(uint32_t rgb);
// Baseline of a text cell one em high, from its top.
int Baseline(int em);
// The QFont of a canvas font: the old face names on the pinned fonts, its pixel size at 96 dpi,
// smoothed, and hinted so that advances are whole pixels.
QFont MakeFont(const CanvasFont& f);

// A text shaped in one font: its glyphs (relative to the top of its line), the line's ascent and its
// advance width.
struct Shaped {
    QList<QGlyphRun> runs;
    qreal ascent = 0;
    int width = 0;
};
Shaped Shape(const QString& text, const QFont& f);
void Draw(QPainter& p, qreal x, qreal baselineY, const Shaped& t);

// The old pen: its width, solid or dotted, copy or xor.
void ApplyPen(QPainter& p, const CanvasPen& pen);

}  // namespace canvas_paint
