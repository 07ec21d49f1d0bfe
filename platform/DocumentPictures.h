// The pictures of a document a window shows, decoded at the size they are shown: Qt would decode each
// whole, keep it whole among the document's resources and scale it at every paint (a page of phone
// photos shown as thumbnails took seconds and gigabytes), and it loads a background picture again for
// every element that names it. Here each picture file of a page is read and decoded once, whatever the
// names and uses it has: first every file's pixel size is read from its header, so what the page's
// pictures cost and take is known before any is decoded; then each is decoded by the image reader, at
// the largest size any use shows it (a picture the page gives no size, and a background, at most as
// large as the view), and every use gets its size in its format, so Qt's layout never loads one. A
// JPEG is decoded at a reduced size by its decoder; any other format is decoded whole and then scaled,
// so it costs by its file's pixels whatever the size shown. Files come only as regular files inside
// the document's folder; anything else shows the sign of a missing picture. The reading and decoding
// stop as soon as they are told to.
#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTextImageFormat>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <vector>

class QTextDocument;

namespace document_pictures {

// What the decoded pictures of one document may take, in bytes (at four a pixel, with the whole
// picture a decoder that cannot reduce makes on the way), and the most pixels their files may hold
// together.
constexpr long long MaxBytes = 256LL << 20;
constexpr long long MaxSourcePixels = 1000000000LL;

// The sign a picture that cannot be shown shows: Qt's own for a missing picture.
const QImage& MissingPicture();

// How a page's files are read: stop() is asked before each read and while a picture is decoded (true
// gives up), and reading(true) and reading(false) go around each read of the system, which may
// block for as long as the file system does.
struct Reads {
    std::function<bool()> stop;
    std::function<void(bool)> reading;
};

// Where a document may take pictures and style sheets from: regular files inside root (an empty root
// allows none), and inline data.
struct Folder {
    QString root;
    // The bytes of the resource at url (resolved), false when it is none of those.
    bool Read(const QUrl& url, QByteArray* bytes, const Reads& reads = {}) const;
    // The file url names inside root (canonical), or the url itself for inline data; empty for none.
    QString Key(const QUrl& url) const;
};

// A picture decoded to fit within most (its shape kept, never enlarged); the missing sign when it
// cannot be.
QImage DecodeWithin(const QByteArray& bytes, QSize most);

// A style sheet's or a picture's resource as the browser's loader answers: never a null answer (on one
// Qt opens the name itself, a pipe too).
QVariant LoadResource(const Folder& folder, int type, const QUrl& url, QSize most);

// The pictures of one page, for a thread that builds it.
class Pictures {
public:
    // For a document whose view is view large (its page's width and its height) on a screen of
    // pixelRatio device pixels to one.
    Pictures(Folder folder, QSizeF view, qreal pixelRatio, Reads reads);

    // A background the document asks for while it is built (Qt asks again for every element that has
    // it): noted, and answered with the picture once the page's pictures are decoded, with the sign of
    // a missing one before.
    QImage Background(const QUrl& url);
    bool HasBackgrounds() const { return backgrounds_ > 0; }
    // Takes the pictures the document shows (its image formats), once it is built.
    void Collect(QTextDocument* doc);

    // Reads each file's header; false when stopped.
    bool ReadSizes();
    // Once the sizes are read: the pixels of the files, the bytes their pictures take decoded (with the
    // largest whole picture a decoder makes on the way), and the work of decoding them, in seconds of
    // an ordinary machine: a JPEG by its file's bytes and pixels and more by those it is decoded at, any
    // other format by its file's bytes and pixels.
    long long SourcePixels() const { return sourcePixels_; }
    long long Bytes() const { return heldBytes_ + passingBytes_; }
    long long DecodedBytes() const { return heldBytes_; }
    double Work() const { return work_; }
    // Decodes each file once; false when stopped.
    bool Decode();
    // Puts the pictures among the document's resources and gives every use its size in its format;
    // the document is the one Collect took them from, or built again alike.
    void Apply(QTextDocument* doc);

    // How many picture files the page shows, and how many were decoded.
    int Files() const { return static_cast<int>(files_.size()); }
    int Decoded() const { return decoded_; }

private:
    struct Use {
        int position, length;
        QTextImageFormat format;
    };
    struct File {
        QString key;
        QUrl url;             // the first name it was asked by
        QSize natural;        // of the file's header; the missing sign's when it has none
        qint64 bytes = 0;     // of the file
        bool readable = false;
        bool reduces = false; // decoded at a reduced size by its decoder
        bool background = false;
        QSize shown;          // the largest any use shows it, in device pixels
        QSize decoded;
        QImage image;
    };
    int fileOf(const QUrl& url);
    QSize shownSize(const QVariant& width, const QVariant& height, QSize natural) const;
    QSize device(QSize size) const;

    Folder folder_;
    QSizeF view_;
    qreal ratio_;
    Reads reads_;
    std::vector<File> files_;
    QHash<QString, int> byKey_;
    QHash<QUrl, int> byUrl_;        // -1: a name of no file
    std::vector<std::pair<QUrl, std::vector<Use>>> uses_;  // each name's uses, in the document
    int backgrounds_ = 0;
    bool decodedAll_ = false;
    long long sourcePixels_ = 0, heldBytes_ = 0, passingBytes_ = 0;
    double work_ = 0;
    int decoded_ = 0;
};

}  // namespace document_pictures
