#include "platform/DocumentPictures.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/FileWrite.h"
#include "platform/QtText.h"
#include "platform/TextBounds.h"

namespace document_pictures {

namespace {

// The file's picture, read at size (its own when size is not valid), in four bytes a pixel; a null
// image when it cannot be.
QImage decode(const QByteArray& bytes, QSize size) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (size.isValid()) reader.setScaledSize(size);
    QImage image = reader.read();
    // Sixteen bits a channel (some PNGs) would take twice what is counted.
    if (image.depth() > 32) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// Inline data, as Qt reads it: "data:[type][;base64],payload".
bool dataUrl(const QUrl& url, QByteArray* bytes) {
    const QByteArray all = QByteArray::fromPercentEncoding(url.url(QUrl::FullyEncoded | QUrl::RemoveScheme).toLatin1());
    const qsizetype comma = all.indexOf(',');
    if (comma < 0) return false;
    const QByteArray payload = all.mid(comma + 1);
    *bytes = all.left(comma).trimmed().toLower().endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
    return true;
}

// The name under which Qt's layout and painter ask a document for a picture, resolved as the document
// resolves it.
QUrl resourceUrl(const QTextDocument& doc, const QString& name) {
    const QUrl url = name.startsWith(QLatin1String(":/")) ? QUrl(QLatin1String("qrc") + name) : QUrl(name);
    return doc.baseUrl().resolved(url);
}

}  // namespace

const QImage& MissingPicture() {
    static const QImage picture = [] {
        QImage p(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (p.isNull()) {
            p = QImage(16, 16, QImage::Format_ARGB32);
            p.fill(Qt::transparent);
        }
        return p;
    }();
    return picture;
}

bool Folder::Read(const QUrl& url, QByteArray* bytes) const {
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) return dataUrl(url, bytes);
    if (!url.isLocalFile() || root.isEmpty()) return false;
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (path.isEmpty() || !path.startsWith(root + '/')) return false;
    std::string read;
    if (file_write::readRegularFile(ss(path), text_bounds::MaxBytes, &read) != file_write::ReadStatus::Read) return false;
    *bytes = QByteArray(read.data(), static_cast<qsizetype>(read.size()));
    return true;
}

QSize HeaderSize(const QByteArray& bytes) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

QImage DecodeWithin(const QByteArray& bytes, QSize most) {
    const QSize natural = HeaderSize(bytes);
    QSize size;
    if (natural.isValid() && most.isValid() && (natural.width() > most.width() || natural.height() > most.height()))
        size = natural.scaled(most, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QImage image = decode(bytes, size);
    return image.isNull() ? MissingPicture() : image;
}

QVariant LoadResource(const Folder& folder, int type, const QUrl& url, QSize most) {
    const bool picture = type == QTextDocument::ImageResource;
    QByteArray bytes;
    if (!folder.Read(url, &bytes)) return picture ? QVariant(MissingPicture()) : QVariant(QByteArray());
    return picture ? QVariant(DecodeWithin(bytes, most)) : QVariant(bytes);
}

Pictures::Pictures(QTextDocument* doc, Folder folder, QSizeF view, qreal pixelRatio)
    : doc_(doc), folder_(std::move(folder)), view_(view), ratio_(pixelRatio > 0 ? pixelRatio : 1) {
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat()) continue;
            const QUrl url = resourceUrl(*doc, f.charFormat().toImageFormat().name());
            auto at = index_.constFind(url);
            if (at == index_.constEnd()) {
                at = index_.insert(url, static_cast<int>(pictures_.size()));
                pictures_.emplace_back();
                pictures_.back().url = url;
            }
            pictures_[*at].uses.push_back({f.position(), f.length(), f.charFormat().toImageFormat()});
        }
}

// As Qt's layout sizes a picture from its format and the picture's own size: a size the page gives
// is taken as it is (rounded), one it leaves out follows the other in the picture's shape, and with
// neither the picture's own size stands, here at most the view's.
QSize Pictures::shownSize(const QVariant& width, const QVariant& height, QSize natural) const {
    const bool hasWidth = width.isValid(), hasHeight = height.isValid();
    QSize size(hasWidth ? qRound(width.toReal()) : 0, hasHeight ? qRound(height.toReal()) : 0);
    if (natural.isEmpty()) return size;
    if (!hasWidth && !hasHeight) {
        const QSize view(static_cast<int>(view_.width()), static_cast<int>(view_.height()));
        return view.isEmpty() || (natural.width() <= view.width() && natural.height() <= view.height())
                   ? natural
                   : natural.scaled(view, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    if (!hasWidth) size.setWidth(qRound(size.height() * (natural.width() / static_cast<qreal>(natural.height()))));
    if (!hasHeight) size.setHeight(qRound(size.width() * (natural.height() / static_cast<qreal>(natural.width()))));
    return size;
}

bool Pictures::ReadSizes(const std::function<bool()>& keepGoing) {
    sourcePixels_ = decodedBytes_ = 0;
    for (Picture& p : pictures_) {
        if (!keepGoing()) return false;
        QByteArray bytes;
        const QSize natural = folder_.Read(p.url, &bytes) ? HeaderSize(bytes) : QSize();
        p.readable = natural.isValid() && !natural.isEmpty();
        p.natural = p.readable ? natural : MissingPicture().size();
        p.shown = p.decoded = QSize();
        for (const Use& use : p.uses) {
            const QSize shown = shownSize(use.format.property(QTextFormat::ImageWidth),
                                          use.format.property(QTextFormat::ImageHeight), p.natural);
            // Qt shows nothing of a picture given no room (a width in per cent, which it does not take).
            if (shown.isEmpty()) continue;
            p.shown = p.shown.expandedTo(shown);
        }
        if (!p.readable || p.shown.isEmpty()) continue;
        const QSize device(static_cast<int>(std::ceil(p.shown.width() * ratio_)), static_cast<int>(std::ceil(p.shown.height() * ratio_)));
        p.decoded = device.boundedTo(p.natural);
        sourcePixels_ += static_cast<long long>(p.natural.width()) * p.natural.height();
        decodedBytes_ += 4LL * p.decoded.width() * p.decoded.height();
    }
    return true;
}

bool Pictures::Decode(const std::function<bool()>& keepGoing) {
    for (Picture& p : pictures_) {
        if (!keepGoing()) return false;
        QImage image;
        if (!p.decoded.isEmpty()) {
            QByteArray bytes;
            if (folder_.Read(p.url, &bytes)) image = decode(bytes, p.decoded == p.natural ? QSize() : p.decoded);
        }
        if (image.isNull()) image = MissingPicture();
        doc_->addResource(QTextDocument::ImageResource, p.url, image);
        // Each use gets the size it is shown at, so the layout never asks for the picture.
        for (const Use& use : p.uses) {
            QTextImageFormat format = use.format;
            const QSize shown = shownSize(format.property(QTextFormat::ImageWidth), format.property(QTextFormat::ImageHeight), p.natural);
            if (shown.isEmpty()) continue;
            QTextCursor c(doc_);
            c.setPosition(use.position);
            c.setPosition(use.position + use.length, QTextCursor::KeepAnchor);
            format.setWidth(shown.width());
            format.setHeight(shown.height());
            c.setCharFormat(format);
        }
    }
    return true;
}

}  // namespace document_pictures
