// The pictures of a document a window shows, decoded at the size they are shown: Qt would decode each
// whole, keep it whole among the document's resources and scale it at every paint (a page of phone
// photos shown as thumbnails took seconds and gigabytes). Each picture's pixel size is read from its
// file's header before any is decoded, so what they cost and take is known first; then each is
// decoded once, by the image reader's scaled decoding, at the size it is shown (a picture the page
// gives no size is shown at most as large as the view), and every picture gets that size in its
// format, so Qt's layout never loads one. Files come only as regular files inside the document's
// folder; anything else shows the sign of a missing picture. Any thread may use them.
#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QTextImageFormat>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <vector>

class QTextDocument;

namespace document_pictures {

// What the decoded pictures of one document may take, in bytes (at four a pixel), and the most pixels
// their files may hold together: decoding more, even at an eighth of their size, takes about a second.
constexpr long long MaxBytes = 256LL << 20;
constexpr long long MaxSourcePixels = 1000000000LL;

// The sign a picture that cannot be shown shows: Qt's own for a missing picture.
const QImage& MissingPicture();

// Where a document may take pictures and style sheets from: regular files inside root (an empty root
// allows none), and inline data.
struct Folder {
    QString root;
    // The bytes of the resource at url (resolved), false when it is none of those.
    bool Read(const QUrl& url, QByteArray* bytes) const;
};

// The pixel size a picture's file gives in its header, read without decoding it; invalid when it is none.
QSize HeaderSize(const QByteArray& bytes);

// A picture decoded to fit within most (its shape kept, never enlarged); the missing sign when it
// cannot be. For resources asked for outside the pictures (a background), never larger than a view.
QImage DecodeWithin(const QByteArray& bytes, QSize most);

// A style sheet's or a picture's resource as the browser's loader answers: never a null answer (on one
// Qt opens the name itself, a pipe too).
QVariant LoadResource(const Folder& folder, int type, const QUrl& url, QSize most);

class Pictures {
public:
    // The pictures of a document whose view is view large (its page's width and its height) on a
    // screen of pixelRatio device pixels to one.
    Pictures(QTextDocument* doc, Folder folder, QSizeF view, qreal pixelRatio);

    // Reads each picture's header; keepGoing is asked between files and a false stops it (false then).
    bool ReadSizes(const std::function<bool()>& keepGoing);
    // Once the sizes are read: the pixels of the pictures' files, and the bytes they take decoded at
    // the size they are shown.
    long long SourcePixels() const { return sourcePixels_; }
    long long DecodedBytes() const { return decodedBytes_; }
    // Decodes each picture at its size into the document's resources and gives every picture its
    // shown size in its format; false when keepGoing stopped it.
    bool Decode(const std::function<bool()>& keepGoing);

    // How many pictures the document shows, one a name (as resolved).
    int Count() const { return static_cast<int>(pictures_.size()); }

private:
    struct Use {
        int position, length;
        QTextImageFormat format;
    };
    struct Picture {
        QUrl url;           // resolved
        QSize natural;      // of the file's header; the missing sign's when it has none
        bool readable = false;
        QSize shown;        // the largest any use of it is shown at, in the view's pixels
        QSize decoded;      // in device pixels
        std::vector<Use> uses;
    };
    QSize shownSize(const QVariant& width, const QVariant& height, QSize natural) const;

    QTextDocument* doc_;
    Folder folder_;
    QSizeF view_;
    qreal ratio_;
    std::vector<Picture> pictures_;
    QHash<QUrl, int> index_;
    long long sourcePixels_ = 0;
    long long decodedBytes_ = 0;
};

}  // namespace document_pictures
