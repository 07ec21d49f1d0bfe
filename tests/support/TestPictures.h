// Pictures as pages hold them, for the document viewer's tests and benchmark: a photo-like picture
// (a gradient under coloured patches, which compresses as a photo does) and a picture's file bytes.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSize>

inline QImage PhotoLike(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(220, 180, 90));
    p.fillRect(image.rect(), g);
    for (int i = 0; i < 400; ++i)
        p.fillRect((i * 7919) % size.width(), (i * 104729) % size.height(), 40 + i % 90, 30 + i % 70,
                   QColor::fromHsv(i * 37 % 360, 160, 200));
    p.end();
    return image;
}

// The picture's file in format ("JPEG", "PNG"); quality as QImage::save takes it.
inline QByteArray Encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return out;
}
