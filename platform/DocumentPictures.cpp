#include "platform/DocumentPictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QIODevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <string>

#include "platform/FileWrite.h"
#include "platform/QtText.h"
#include "platform/TextBounds.h"

namespace document_pictures {

namespace {

// What decoding costs on an ordinary machine (Qt 6.4's readers, photos and noise): opening a file and
// reading its header; a JPEG's every byte (its decoder undoes the compression of all of it at any
// reduced size), its every pixel, and each pixel its decoder makes at the reduced size, scaling the rest
// of the way included; any other format's every byte and pixel, and scaling each pixel down when it is
// shown smaller.
constexpr double FileSeconds = 50e-6;
constexpr double JpegByteSeconds = 10e-9;
constexpr double JpegPixelSeconds = 0.5e-9;
constexpr double JpegMadePixelSeconds = 5e-9;
constexpr double ByteSeconds = 3e-9;
constexpr double WholePixelSeconds = 10e-9;
constexpr double ScaledPixelSeconds = 7e-9;

// A picture's bytes as the image reader reads them: inline data, or a regular file read where the
// reader asks, each read told and none made once the reading is to stop (the reader then fails).
class Source : public QIODevice {
public:
    Source(QByteArray data, const Reads& reads) : data_(std::move(data)), size_(data_.size()), reads_(reads) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    Source(int fd, qint64 size, const Reads& reads) : fd_(fd), size_(size), reads_(reads) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~Source() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }

protected:
    qint64 readData(char* out, qint64 most) override {
        if (reads_.stop && reads_.stop()) return -1;
        const qint64 at = pos();
        if (at >= size_) return 0;
        most = std::min(most, size_ - at);
        if (fd_ < 0) {
            std::copy_n(data_.constData() + at, most, out);
            return most;
        }
        ssize_t n;
        if (reads_.reading) reads_.reading(true);
        do n = ::pread(fd_, out, static_cast<size_t>(most), at);
        while (n < 0 && errno == EINTR);
        if (reads_.reading) reads_.reading(false);
        return n < 0 ? -1 : n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray data_;
    const int fd_ = -1;
    const qint64 size_;
    const Reads& reads_;
};

// Inline data, as Qt reads it: "data:[type][;base64],payload".
bool dataUrl(const QUrl& url, QByteArray* bytes) {
    const QByteArray all = QByteArray::fromPercentEncoding(url.url(QUrl::FullyEncoded | QUrl::RemoveScheme).toLatin1());
    const qsizetype comma = all.indexOf(',');
    if (comma < 0) return false;
    const QByteArray payload = all.mid(comma + 1);
    *bytes = all.left(comma).trimmed().toLower().endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
    return true;
}

bool isData(const QUrl& url) { return url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0; }

// The source of the picture named by url: none when it is not inline data or a regular file inside
// the folder (opened without waiting, so a pipe never blocks).
std::unique_ptr<Source> openSource(const Folder& folder, const QUrl& url, const Reads& reads) {
    if (isData(url)) {
        QByteArray bytes;
        if (!dataUrl(url, &bytes)) return nullptr;
        return std::make_unique<Source>(std::move(bytes), reads);
    }
    const QString path = folder.Key(url);
    if (path.isEmpty()) return nullptr;
    if (reads.reading) reads.reading(true);
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= text_bounds::MaxBytes;
    if (reads.reading) reads.reading(false);
    if (!regular) {
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    return std::make_unique<Source>(fd, static_cast<qint64>(st.st_size), reads);
}

// Four bytes a pixel; sixteen bits a channel (some PNGs) would take twice what is counted.
QImage fourBytes(QImage image) {
    if (image.depth() > 32) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

long long bytesOf(QSize size) { return 4LL * size.width() * size.height(); }

// The name under which Qt's layout and painter ask a document for a picture, resolved as the document
// resolves it.
QUrl resourceUrl(const QTextDocument& doc, const QString& name) {
    const QUrl url = name.startsWith(QLatin1String(":/")) ? QUrl(QLatin1String("qrc") + name) : QUrl(name);
    return doc.baseUrl().resolved(url);
}

// The size a JPEG's decoder makes on the way to size: its own, halved as long as that stays at least
// size, at most three times.
QSize reducedOnTheWay(QSize natural, QSize size) {
    QSize made = natural;
    for (int i = 0; i < 3; ++i) {
        const QSize half((made.width() + 1) / 2, (made.height() + 1) / 2);
        if (half.width() < size.width() || half.height() < size.height()) break;
        made = half;
    }
    return made;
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

QString Folder::Key(const QUrl& url) const {
    if (isData(url)) return url.toString();
    if (!url.isLocalFile() || root.isEmpty()) return QString();
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !path.isEmpty() && path.startsWith(root + '/') ? path : QString();
}

bool Folder::Read(const QUrl& url, QByteArray* bytes, const Reads& reads) const {
    if (isData(url)) return dataUrl(url, bytes);
    const QString path = Key(url);
    if (path.isEmpty()) return false;
    std::string read;
    if (reads.reading) reads.reading(true);
    const file_write::ReadStatus status = file_write::readRegularFile(ss(path), text_bounds::MaxBytes, &read);
    if (reads.reading) reads.reading(false);
    if (status != file_write::ReadStatus::Read) return false;
    *bytes = QByteArray(read.data(), static_cast<qsizetype>(read.size()));
    return true;
}

QImage DecodeWithin(const QByteArray& bytes, QSize most) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    if (natural.isValid() && most.isValid() && (natural.width() > most.width() || natural.height() > most.height()))
        reader.setScaledSize(natural.scaled(most, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage image = reader.read();
    return image.isNull() ? MissingPicture() : fourBytes(image);
}

QVariant LoadResource(const Folder& folder, int type, const QUrl& url, QSize most) {
    const bool picture = type == QTextDocument::ImageResource;
    QByteArray bytes;
    if (!folder.Read(url, &bytes)) return picture ? QVariant(MissingPicture()) : QVariant(QByteArray());
    return picture ? QVariant(DecodeWithin(bytes, most)) : QVariant(bytes);
}

Pictures::Pictures(Folder folder, QSizeF view, qreal pixelRatio, Reads reads)
    : folder_(std::move(folder)), view_(view), ratio_(pixelRatio > 0 ? pixelRatio : 1), reads_(std::move(reads)) {}

int Pictures::fileOf(const QUrl& url) {
    const auto known = byUrl_.constFind(url);
    if (known != byUrl_.constEnd()) return *known;
    const QString key = folder_.Key(url);
    int index = -1;
    if (!key.isEmpty()) {
        const auto same = byKey_.constFind(key);
        if (same != byKey_.constEnd()) {
            index = *same;
        } else {
            index = static_cast<int>(files_.size());
            files_.emplace_back();
            files_.back().key = key;
            files_.back().url = url;
            byKey_.insert(key, index);
        }
    }
    byUrl_.insert(url, index);
    return index;
}

QImage Pictures::Background(const QUrl& url) {
    const int file = fileOf(url);
    if (file >= 0 && !decodedAll_ && !files_[file].background) {
        files_[file].background = true;
        ++backgrounds_;
    }
    return file >= 0 && decodedAll_ && !files_[file].image.isNull() ? files_[file].image : MissingPicture();
}

void Pictures::Collect(QTextDocument* doc) {
    uses_.clear();
    QHash<QUrl, int> named;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat()) continue;
            const QTextImageFormat format = f.charFormat().toImageFormat();
            const QUrl url = resourceUrl(*doc, format.name());
            auto at = named.constFind(url);
            if (at == named.constEnd()) {
                at = named.insert(url, static_cast<int>(uses_.size()));
                uses_.push_back({url, {}});
                fileOf(url);
            }
            uses_[*at].second.push_back({f.position(), f.length(), format});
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

QSize Pictures::device(QSize size) const {
    return QSize(static_cast<int>(std::ceil(size.width() * ratio_)), static_cast<int>(std::ceil(size.height() * ratio_)));
}

bool Pictures::ReadSizes() {
    sourcePixels_ = heldBytes_ = passingBytes_ = 0;
    work_ = 0;
    for (File& f : files_) {
        if (reads_.stop && reads_.stop()) return false;
        f.natural = QSize();
        f.reduces = false;
        if (std::unique_ptr<Source> source = openSource(folder_, f.url, reads_)) {
            QImageReader reader(source.get());
            f.natural = reader.size();
            f.reduces = reader.format() == "jpeg";
            f.bytes = source->size();
        }
        if (reads_.stop && reads_.stop()) return false;
        f.readable = f.natural.isValid() && !f.natural.isEmpty();
        if (!f.readable) f.natural = MissingPicture().size();
        f.shown = f.decoded = QSize();
        // A background is shown at its own size, here at most as large as the view.
        if (f.background) {
            const QSize most = device(view_.toSize());
            f.shown = most.isEmpty() || (f.natural.width() <= most.width() && f.natural.height() <= most.height())
                          ? f.natural
                          : f.natural.scaled(most, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        }
    }
    for (const auto& [url, uses] : uses_) {
        const int file = byUrl_.value(url, -1);
        if (file < 0) continue;
        File& f = files_[file];
        for (const Use& use : uses) {
            const QSize shown = shownSize(use.format.property(QTextFormat::ImageWidth), use.format.property(QTextFormat::ImageHeight), f.natural);
            // Qt shows nothing of a picture given no room (a width in per cent, which it does not take).
            if (shown.isEmpty()) continue;
            f.shown = f.shown.expandedTo(device(shown));
        }
    }
    for (File& f : files_) {
        if (!f.readable || f.shown.isEmpty()) continue;
        f.decoded = f.shown.boundedTo(f.natural);
        const long long pixels = static_cast<long long>(f.natural.width()) * f.natural.height();
        sourcePixels_ += pixels;
        heldBytes_ += bytesOf(f.decoded);
        work_ += FileSeconds;
        if (f.reduces) {
            const QSize made = reducedOnTheWay(f.natural, f.decoded);
            if (made != f.decoded) passingBytes_ = std::max(passingBytes_, bytesOf(made));
            work_ += JpegByteSeconds * static_cast<double>(f.bytes) + JpegPixelSeconds * static_cast<double>(pixels) +
                     JpegMadePixelSeconds * made.width() * made.height();
        } else {
            if (f.decoded != f.natural) passingBytes_ = std::max(passingBytes_, bytesOf(f.natural));
            work_ += ByteSeconds * static_cast<double>(f.bytes) +
                     (WholePixelSeconds + (f.decoded != f.natural ? ScaledPixelSeconds : 0)) * static_cast<double>(pixels);
        }
    }
    return true;
}

bool Pictures::Decode() {
    for (File& f : files_) {
        if (reads_.stop && reads_.stop()) return false;
        f.image = QImage();
        if (f.decoded.isEmpty()) continue;
        if (std::unique_ptr<Source> source = openSource(folder_, f.url, reads_)) {
            QImageReader reader(source.get());
            if (f.decoded != f.natural) reader.setScaledSize(f.decoded);
            f.image = fourBytes(reader.read());
            ++decoded_;
        }
        if (reads_.stop && reads_.stop()) return false;
    }
    decodedAll_ = true;
    return true;
}

void Pictures::Apply(QTextDocument* doc) {
    Collect(doc);
    for (const auto& [url, uses] : uses_) {
        const int file = byUrl_.value(url, -1);
        const bool shown = file >= 0 && !files_[file].image.isNull();
        doc->addResource(QTextDocument::ImageResource, url, shown ? files_[file].image : MissingPicture());
        const QSize natural = file >= 0 ? files_[file].natural : MissingPicture().size();
        // Each use gets the size it is shown at, so the layout never asks for the picture.
        for (const Use& use : uses) {
            QTextImageFormat format = use.format;
            const QSize size = shownSize(format.property(QTextFormat::ImageWidth), format.property(QTextFormat::ImageHeight), natural);
            if (size.isEmpty()) continue;
            QTextCursor c(doc);
            c.setPosition(use.position);
            c.setPosition(use.position + use.length, QTextCursor::KeepAnchor);
            format.setWidth(size.width());
            format.setHeight(size.height());
            c.setCharFormat(format);
        }
    }
}

}  // namespace document_pictures
