#include "viewer/DocumentPictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/FileWrite.h"
#include "platform/QtText.h"
#include "platform/TextBounds.h"

namespace document_pictures {

namespace {

// A picture's bytes as the image reader reads them: inline data, or a regular file read where the
// reader asks. Once stop is set every read fails, so a decoder given up ends at its next read.
class Source : public QIODevice {
public:
    explicit Source(QByteArray data) : data_(std::move(data)), size_(data_.size()) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    Source(int fd, qint64 size) : fd_(fd), size_(size) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    const std::atomic<bool>* stop = nullptr;
    qint64 handed = 0;  // bytes read so far
    ~Source() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }

protected:
    qint64 readData(char* out, qint64 most) override {
        if (stop && stop->load(std::memory_order_relaxed)) return -1;
        const qint64 at = pos();
        if (at >= size_) return 0;
        most = std::min(most, size_ - at);
        if (fd_ < 0) {
            std::copy_n(data_.constData() + at, most, out);
            handed += most;
            return most;
        }
        ssize_t n;
        do n = ::pread(fd_, out, static_cast<size_t>(most), at);
        while (n < 0 && errno == EINTR);
        if (n < 0) return -1;
        handed += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray data_;
    const int fd_ = -1;
    const qint64 size_;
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
std::unique_ptr<Source> openSource(const Folder& folder, const QUrl& url) {
    if (isData(url)) {
        QByteArray bytes;
        if (!dataUrl(url, &bytes)) return nullptr;
        return std::make_unique<Source>(std::move(bytes));
    }
    const QString path = folder.Key(url);
    if (path.isEmpty()) return nullptr;
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > text_bounds::MaxBytes) {
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    return std::make_unique<Source>(fd, static_cast<qint64>(st.st_size));
}

// Four bytes a pixel; sixteen bits a channel (some PNGs) would take twice what is counted.
QImage fourBytes(QImage image) {
    if (image.depth() > 32) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

long long bytesOf(QSize size) { return 4LL * size.width() * size.height(); }

// How a picture given no size is shown: at its own size, or, larger than most, within it (its shape
// kept, at least a pixel); an empty most bounds nothing.
QSize within(QSize natural, QSize most) {
    if (most.isEmpty() || (natural.width() <= most.width() && natural.height() <= most.height())) return natural;
    return natural.scaled(most, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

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

// What a picture's box shows until its picture comes: a pale grey, stretched to the box.
const QImage& Pending() {
    static const QImage picture = [] {
        QImage p(1, 1, QImage::Format_ARGB32_Premultiplied);
        p.fill(QColor(226, 226, 226));
        return p;
    }();
    return picture;
}

// The placeholder of background number k: clear, and told from the others by its height alone, as
// Qt may keep it as a pixmap of its own for every element that has it.
QImage BackgroundPlaceholder(int k) {
    QImage p(1, k + 1, QImage::Format_ARGB32_Premultiplied);
    p.fill(Qt::transparent);
    return p;
}

}  // namespace

QString Folder::Key(const QUrl& url) const {
    if (isData(url)) return url.toString();
    if (!url.isLocalFile() || root.isEmpty()) return QString();
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !path.isEmpty() && path.startsWith(root + '/') ? path : QString();
}

bool Folder::Read(const QUrl& url, QByteArray* bytes) const {
    if (isData(url)) return dataUrl(url, bytes);
    const QString path = Key(url);
    if (path.isEmpty()) return false;
    std::string read;
    if (file_write::readRegularFile(ss(path), text_bounds::MaxBytes, &read) != file_write::ReadStatus::Read) return false;
    *bytes = QByteArray(read.data(), static_cast<qsizetype>(read.size()));
    return true;
}

QImage DecodeWithin(const QByteArray& bytes, QSize most) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    const QSize size = within(natural, most);
    if (natural.isValid() && size != natural) reader.setScaledSize(size);
    const QImage image = reader.read();
    return image.isNull() ? MissingPicture() : fourBytes(image);
}

QVariant LoadResource(const Folder& folder, int type, const QUrl& url, QSize most) {
    const bool picture = type == QTextDocument::ImageResource;
    QByteArray bytes;
    if (!folder.Read(url, &bytes)) return picture ? QVariant(MissingPicture()) : QVariant(QByteArray());
    return picture ? QVariant(DecodeWithin(bytes, most)) : QVariant(bytes);
}

Pictures::Pictures(Folder folder, QSizeF view, qreal pixelRatio)
    : folder_(std::move(folder)), view_(view), ratio_(pixelRatio > 0 ? pixelRatio : 1) {}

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
    if (file < 0) return MissingPicture();
    File& f = files_[static_cast<size_t>(file)];
    if (f.background < 0) {
        f.background = static_cast<int>(backgrounds_.size());
        f.position = 0;
        backgrounds_.push_back(file);
    }
    return BackgroundPlaceholder(f.background);
}

void Pictures::Collect(const QTextDocument& doc) {
    uses_.clear();
    QHash<QUrl, int> named;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat()) continue;
            const QTextImageFormat format = f.charFormat().toImageFormat();
            const QUrl url = resourceUrl(doc, format.name());
            auto at = named.constFind(url);
            if (at == named.constEnd()) {
                at = named.insert(url, static_cast<int>(uses_.size()));
                uses_.push_back({url, {}});
                const int file = fileOf(url);
                if (file >= 0 && files_[static_cast<size_t>(file)].position < 0) files_[static_cast<size_t>(file)].position = f.position();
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
    if (!hasWidth && !hasHeight) return within(natural, QSize(static_cast<int>(view_.width()), static_cast<int>(view_.height())));
    if (!hasWidth) size.setWidth(qRound(size.height() * (natural.width() / static_cast<qreal>(natural.height()))));
    if (!hasHeight) size.setHeight(qRound(size.width() * (natural.height() / static_cast<qreal>(natural.width()))));
    return size;
}

QSize Pictures::device(QSize size) const {
    return QSize(static_cast<int>(std::ceil(size.width() * ratio_)), static_cast<int>(std::ceil(size.height() * ratio_)));
}

bool Pictures::ReadSizes(const std::function<bool(int files, long long bytes)>& goOn) {
    sourcePixels_ = heldBytes_ = passingBytes_ = headerBytes_ = 0;
    int read = 0;
    for (File& f : files_) {
        f.natural = QSize();
        f.reduces = false;
        if (std::unique_ptr<Source> source = openSource(folder_, f.url)) {
            QImageReader reader(source.get());
            f.natural = reader.size();
            f.reduces = reader.format() == "jpeg";
            headerBytes_ += source->handed;
        }
        f.readable = f.natural.isValid() && !f.natural.isEmpty();
        if (!f.readable) f.natural = MissingPicture().size();
        f.shown = f.decoded = QSize();
        // A background is shown at its own size, here at most as large as the view.
        if (f.background >= 0) f.shown = within(f.natural, device(view_.toSize()));
        if (goOn && !goOn(++read, headerBytes_)) return false;
    }
    for (const auto& [url, uses] : uses_) {
        const int file = byUrl_.value(url, -1);
        if (file < 0) continue;
        File& f = files_[static_cast<size_t>(file)];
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
        sourcePixels_ += static_cast<long long>(f.natural.width()) * f.natural.height();
        heldBytes_ += bytesOf(f.decoded);
        passingBytes_ = std::max(passingBytes_, Passing(static_cast<int>(&f - files_.data())));
    }
    return true;
}

long long Pictures::Passing(int k) const {
    const File& f = files_[static_cast<size_t>(k)];
    if (f.decoded.isEmpty()) return 0;
    const QSize made = f.reduces ? reducedOnTheWay(f.natural, f.decoded) : f.natural;
    return made != f.decoded ? bytesOf(made) : 0;
}

void Pictures::Reserve(QTextDocument* doc) {
    // One edit for all uses: each format set on its own would lay its paragraph out again, which for
    // thousands of uses in one paragraph takes seconds.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    for (const auto& [url, uses] : uses_) {
        const int file = byUrl_.value(url, -1);
        const bool coming = file >= 0 && !files_[static_cast<size_t>(file)].decoded.isEmpty();
        doc->addResource(QTextDocument::ImageResource, url, coming ? Pending() : MissingPicture());
        const QSize natural = file >= 0 ? files_[static_cast<size_t>(file)].natural : MissingPicture().size();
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
    edit.endEditBlock();
    backgroundImages_.assign(backgrounds_.size(), QImage());
    backgroundsIn_ = 0;
    // A background that will not come is there already, as the sign of a missing picture.
    for (size_t b = 0; b < backgrounds_.size(); ++b)
        if (files_[static_cast<size_t>(backgrounds_[b])].decoded.isEmpty()) Put(doc, backgrounds_[b], MissingPicture());
}

QImage Pictures::Decode(int k, const std::atomic<bool>* stop) const {
    const File& f = files_[static_cast<size_t>(k)];
    QImage image;
    if (std::unique_ptr<Source> source = openSource(folder_, f.url)) {
        source->stop = stop;
        QImageReader reader(source.get());
        if (f.decoded != f.natural) reader.setScaledSize(f.decoded);
        image = fourBytes(reader.read());
    }
    if (stop && stop->load()) return QImage();
    return image.isNull() ? MissingPicture() : image;
}

void Pictures::Put(QTextDocument* doc, int k, const QImage& image) {
    for (const auto& [url, uses] : uses_)
        if (byUrl_.value(url, -1) == k) doc->addResource(QTextDocument::ImageResource, url, image);
    const int b = files_[static_cast<size_t>(k)].background;
    if (b < 0 || !backgroundImages_[static_cast<size_t>(b)].isNull()) return;
    backgroundImages_[static_cast<size_t>(b)] = image;
    if (++backgroundsIn_ == static_cast<int>(backgrounds_.size())) putBackgrounds(doc);
}

// Qt keeps a background in the format of each element that has it, as a brush of its own: every
// format whose brush is a placeholder takes its picture, in one edit of the document.
void Pictures::putBackgrounds(QTextDocument* doc) {
    const int count = static_cast<int>(backgroundImages_.size());
    auto replace = [&](QTextFormat& format) {
        const QBrush brush = format.background();
        if (brush.style() != Qt::TexturePattern) return false;
        const QImage texture = brush.textureImage();
        const int k = texture.height() - 1;
        if (texture.width() != 1 || k < 0 || k >= count || qAlpha(texture.pixel(0, 0)) != 0) return false;
        format.setBackground(QBrush(backgroundImages_[static_cast<size_t>(k)]));
        return true;
    };
    QTextCursor edit(doc);
    edit.beginEditBlock();
    std::function<void(QTextFrame*)> frame = [&](QTextFrame* f) {
        QTextFrameFormat ff = f->frameFormat();
        if (replace(ff)) f->setFrameFormat(ff);
        if (auto* table = qobject_cast<QTextTable*>(f))
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < table->columns(); ++c) {
                    QTextTableCell cell = table->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c) continue;
                    QTextCharFormat cf = cell.format();
                    if (replace(cf)) cell.setFormat(cf);
                }
        for (QTextFrame* child : f->childFrames()) frame(child);
    };
    frame(doc->rootFrame());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat bf = b.blockFormat();
        if (replace(bf)) QTextCursor(b).setBlockFormat(bf);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QTextCharFormat cf = f.charFormat();
            if (!replace(cf)) continue;
            QTextCursor c(doc);
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(cf);
        }
    }
    edit.endEditBlock();
}

namespace {

// The decoding threads, one a core, for the life of the process: never deleted, so neither a page
// left nor the program's end waits for a decoding.
QThreadPool& decodingThreads() {
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

// The test's hold, kept for the life of the process too, as a decoding given up may still ask for it.
struct Hold {
    std::mutex mutex;
    std::function<void()> hold;
};
Hold& decodeHold() {
    static Hold* const hold = new Hold;
    return *hold;
}

}  // namespace

void Decoder::SetDecodeHold(std::function<void()> hold) {
    Hold& h = decodeHold();
    const std::lock_guard lock(h.mutex);
    h.hold = std::move(hold);
}

Decoder::Decoder(std::shared_ptr<Pictures> pictures, QTextDocument* doc, std::function<int()> place, std::function<void()> came)
    : pictures_(std::move(pictures)), doc_(doc), place_(std::move(place)), came_(std::move(came)), shared_(std::make_shared<Shared>()) {
    for (int k = 0; k < pictures_->Files(); ++k)
        if (pictures_->Coming(k)) waiting_.push_back(k);
    total_ = static_cast<int>(waiting_.size());
    shared_->decoder = this;
}

Decoder::~Decoder() {
    shared_->stop = true;
    // Once this is done no decoding brings its picture here; one brought before is dropped with the
    // object's posted events.
    const std::lock_guard lock(shared_->mutex);
    shared_->decoder = nullptr;
}

void Decoder::Start() { startNext(); }

void Decoder::startNext() {
    // The decodings side by side hold at most what the page's bound leaves beside its pictures.
    const long long room = MaxBytes - pictures_->DecodedBytes();
    QThreadPool& threads = decodingThreads();
    while (!waiting_.empty() && running_ < threads.maxThreadCount()) {
        const int place = place_ ? place_() : 0;
        const auto nearest = std::min_element(waiting_.begin(), waiting_.end(), [&](int a, int b) {
            return std::abs(pictures_->Position(a) - place) < std::abs(pictures_->Position(b) - place);
        });
        const int k = *nearest;
        const long long need = pictures_->Passing(k);
        if (running_ > 0 && passing_ + need > room) return;
        waiting_.erase(nearest);
        passing_ += need;
        ++running_;
        threads.start([k, pictures = pictures_, shared = shared_] {
            std::function<void()> hold;
            {
                Hold& h = decodeHold();
                const std::lock_guard lock(h.mutex);
                hold = h.hold;
            }
            if (hold) hold();
            if (shared->stop) return;
            const QImage image = pictures->Decode(k, &shared->stop);
            const std::lock_guard lock(shared->mutex);
            if (Decoder* d = shared->decoder)
                QMetaObject::invokeMethod(d, [d, k, image] { d->arrived(k, image); }, Qt::QueuedConnection);
        });
    }
}

void Decoder::arrived(int k, const QImage& image) {
    --running_;
    passing_ -= pictures_->Passing(k);
    ++done_;
    pictures_->Put(doc_, k, image);
    if (came_) came_();
    startNext();
}

}  // namespace document_pictures
