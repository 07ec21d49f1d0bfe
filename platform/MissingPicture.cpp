/*
 * Builds the sign for an unshowable picture once, on first call, and gives it to a document only
 * when it asks for an image.
 */
#include "platform/MissingPicture.h"

#include <QImage>
#include <QTextDocument>

namespace missing_picture {

const QImage& Image() {
    static const QImage picture = [] {
        QImage p(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        // Without Qt's own picture in the resources, a transparent 16x16 image is used, so callers
        // never get a null image.
        if (p.isNull()) {
            p = QImage(16, 16, QImage::Format_ARGB32);
            p.fill(Qt::transparent);
        }
        return p;
    }();
    return picture;
}

QVariant Resource(int type) { return type == QTextDocument::ImageResource ? QVariant(Image()) : QVariant(QByteArray()); }

}  // namespace missing_picture
