// The pictures of a document the viewer shows. Qt would decode each whole, keep it whole among the
// document's resources and scale it at every paint (a page of phone photos shown as thumbnails took
// seconds and gigabytes), and it asks for a background picture again for every element that has one.
// Here each picture file of a page is read once for its header, so what the page's pictures would
// take is known before any is decoded, and the text is shown at once with every picture's box
// reserved at the size it is shown (a placeholder in its place). The pictures are then decoded away
// from the window, each file once whatever its names and uses, at the largest size any use shows it
// (a picture the page gives no size, and a background, at most as large as the view), on several
// threads, the nearest to the place read first, and put in as they come (Decoder). A JPEG is decoded
// at a reduced size by its decoder; any other format is decoded whole and then scaled. Files come only
// as regular files inside the document's folder; anything else shows the sign of a missing picture.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTextImageFormat>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/MissingPicture.h"

class QTextDocument;

namespace document_pictures {

// What the decoded pictures of one page may take together, at four bytes a pixel, with the whole
// picture a decoder that cannot reduce makes on the way (so much is held at once at most: the decoding
// goes on side by side only within it); and the most pixels the page's picture files may hold. Beyond
// them a page is refused unread: a page of 30 photos shown large would take 360 MB, a single PNG of
// 40,000 x 25,000 pixels 4 GB on its way to a thumbnail.
constexpr long long MaxBytes = 256LL << 20;
constexpr long long MaxSourcePixels = 1000000000LL;

// The sign a picture that cannot be shown shows (platform/MissingPicture.h).
inline const QImage& MissingPicture() { return missing_picture::Image(); }

// Where a document may take pictures and style sheets from: regular files inside root (an empty root
// allows none), and inline data.
struct Folder {
    QString root;
    // The bytes of the resource at url (resolved), false when it is none of those.
    bool Read(const QUrl& url, QByteArray* bytes) const;
    // The file url names inside root (canonical), or the url itself for inline data; empty for none.
    QString Key(const QUrl& url) const;
};

// A picture decoded to fit within most (its shape kept, never enlarged); the missing sign when it
// cannot be.
QImage DecodeWithin(const QByteArray& bytes, QSize most);

// A style sheet's or a picture's resource as the browser's loader answers: never a null answer (on one
// Qt opens the name itself, a pipe too).
QVariant LoadResource(const Folder& folder, int type, const QUrl& url, QSize most);

// The pictures of one page: found while it is built and once it is built, measured from their
// headers, and put into it as they are decoded.
class Pictures {
public:
    // For a document whose view is view large (its page's width and its height) on a screen of
    // pixelRatio device pixels to one.
    Pictures(Folder folder, QSizeF view, qreal pixelRatio);

    // A background the document asks for while it is built (Qt asks again for every element that has
    // it): noted, and answered with a placeholder of its own, which Put replaces once it is decoded.
    QImage Background(const QUrl& url);
    // Takes the pictures the document shows (its image formats), once it is built.
    void Collect(const QTextDocument& doc);
    // The names looked for inside the folder (a background's among them), each once.
    int Names() const { return static_cast<int>(byUrl_.size()); }
    // Reads the files' headers one by one, asking goOn(files read, bytes read) after each; false once
    // it says no (the sizes are then not to be used).
    bool ReadSizes(const std::function<bool(int files, long long bytes)>& goOn = {});
    // What reading the headers read of the files.
    long long HeaderBytes() const { return headerBytes_; }
    // Once the sizes are read: the pixels of the files, and the bytes their pictures take decoded (with
    // the largest whole picture a decoder makes on the way).
    long long SourcePixels() const { return sourcePixels_; }
    long long Bytes() const { return heldBytes_ + passingBytes_; }
    long long DecodedBytes() const { return heldBytes_; }
    bool WithinBounds() const { return Bytes() <= MaxBytes && SourcePixels() <= MaxSourcePixels; }
    // Gives every use its size in its format and a placeholder to show meanwhile, so the layout never
    // asks for a picture and never changes when one comes; the document is the one Collect took.
    void Reserve(QTextDocument* doc);

    // How many picture files the page shows, and whether file k is to be decoded (it can be read and
    // is shown).
    int Files() const { return static_cast<int>(files_.size()); }
    bool Coming(int k) const { return !files_[static_cast<size_t>(k)].decoded.isEmpty(); }
    // Decodes file k as Reserve sized it: safe on any thread, as it touches only what it reads. Once
    // stop is set its reads fail, so it ends at once, with a null picture.
    QImage Decode(int k, const std::atomic<bool>* stop = nullptr) const;
    // The bytes decoding file k holds at most on its way, and the document's position nearest its uses.
    long long Passing(int k) const;
    int Position(int k) const { return files_[static_cast<size_t>(k)].position; }
    // Puts file k's decoded picture into the document under each name it goes by; once the last
    // background has come, every background placeholder in the document gives way to its picture.
    void Put(QTextDocument* doc, int k, const QImage& image);

private:
    struct Use {
        int position, length;
        QTextImageFormat format;
    };
    struct File {
        QString key;
        QUrl url;             // the first name it was asked by
        QSize natural;        // of the file's header; the missing sign's when it has none
        bool readable = false;
        bool reduces = false; // decoded at a reduced size by its decoder
        int background = -1;  // its placeholder's number, when it is a background
        QSize shown;          // the largest any use shows it, in device pixels
        QSize decoded;
        int position = -1;    // of its first use in the document, or 0 for a background
    };
    int fileOf(const QUrl& url);
    QSize shownSize(const QVariant& width, const QVariant& height, QSize natural) const;
    QSize device(QSize size) const;
    void putBackgrounds(QTextDocument* doc);

    Folder folder_;
    QSizeF view_;
    qreal ratio_;
    std::vector<File> files_;
    QHash<QString, int> byKey_;
    QHash<QUrl, int> byUrl_;        // -1: a name of no file
    std::vector<std::pair<QUrl, std::vector<Use>>> uses_;  // each name's uses, in the document
    std::vector<int> backgrounds_;  // the files of the backgrounds, by placeholder
    std::vector<QImage> backgroundImages_;
    int backgroundsIn_ = 0;
    long long sourcePixels_ = 0, heldBytes_ = 0, passingBytes_ = 0, headerBytes_ = 0;
};

// Decodes a page's pictures after its first screen: side by side on the machine's cores, as many at
// once as the memory bound leaves room for, the file nearest the place read first (asked again before
// each), each put into the document on the window's thread as it comes. Deleting it waits for nothing:
// the decodings begun hold what they use, stop at their next read, and what they bring is dropped, so
// a link followed (or the window closed) is never held by the pictures of the page left.
class Decoder : public QObject {
    Q_OBJECT
public:
    // place() gives the document's position read now; came() is called after each picture is put in.
    Decoder(std::shared_ptr<Pictures> pictures, QTextDocument* doc, std::function<int()> place, std::function<void()> came);
    ~Decoder() override;
    void Start();
    // A test's seam: called on a decoding thread before each picture is decoded (an empty function
    // ends it).
    static void SetDecodeHold(std::function<void()> hold);
    bool Finished() const { return done_ == total_; }
    int Done() const { return done_; }

private:
    void startNext();
    void arrived(int k, const QImage& image);

    // What the decodings in flight share with it: whom to bring their pictures to, none once it is gone.
    struct Shared {
        std::atomic<bool> stop{false};
        std::mutex mutex;
        Decoder* decoder = nullptr;
    };

    std::shared_ptr<Pictures> pictures_;
    QTextDocument* doc_;
    std::function<int()> place_;
    std::function<void()> came_;
    std::vector<int> waiting_;
    long long passing_ = 0;  // of the decodings going on
    int running_ = 0;
    int done_ = 0;
    int total_ = 0;
    std::shared_ptr<Shared> shared_;
};

}  // namespace document_pictures
