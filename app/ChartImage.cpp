/*
 * Shows the canvas image at its own size: white when blanked or when there is no image, and a
 * greyscale copy under a translucent white wash when stale. SetCanvas and PictureChanged clear the
 * blank flag and resize the widget to the image, while Blank and SetStale only set flags and
 * repaint.
 */
#include "app/ChartImage.h"

#include <QPainter>

#include "platform/QtImageCanvas.h"

TChartImage::TChartImage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(1, 1);
}

void TChartImage::SetCanvas(QtImageCanvas* canvas) {
    canvas_ = canvas;
    PictureChanged();
}

void TChartImage::PictureChanged() {
    blank_ = false;
    if (canvas_ && !canvas_->image().isNull()) resize(canvas_->image().size());
    update();
}

void TChartImage::Blank() {
    blank_ = true;
    update();
}

void TChartImage::SetStale(bool stale) {
    // An unchanged flag asks for no repaint.
    if (stale_ == stale) return;
    stale_ = stale;
    update();
}

void TChartImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (blank_ || !canvas_ || canvas_->image().isNull()) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    if (!stale_) {
        p.drawImage(0, 0, canvas_->image());
        return;
    }
    // Grey and faded, so it reads as a picture of the past rather than of the panel's data.
    p.drawImage(0, 0, canvas_->image().convertToFormat(QImage::Format_Grayscale8));
    p.fillRect(rect(), QColor(255, 255, 255, 150));
}
