// The judge of the documents the viewer shows: the three shapes the cost model priced far below Qt's
// layout (big pictures shown small, one plain table of many cells, long words in narrow cells), each
// accepted or refused as its real layout decides; pictures decoded at the size they are shown (their
// pixels counted); and the judge's own behaviour through its clock seam: a refusal given while the
// thread is still in a piece it cannot leave, and 取消.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextCursor>
#include <QTextObjectInterface>
#include <QTimer>

#include <random>
#include <string>
#include <vector>

#include "platform/DocumentJudge.h"
#include "platform/DocumentPictures.h"
#include "platform/QtText.h"
#include "tests/support/JudgeClocks.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TempAppDir.h"

using document_judge::Verdict;

namespace {

std::string repeated(const std::string& piece, int n) {
    std::string s;
    s.reserve(piece.size() * n);
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

struct Judged {
    Verdict verdict = Verdict::Waiting;
    document_judge::Figures figures;
    std::unique_ptr<QTextDocument> doc;
};

// The window of the viewer on the smallest screen the program is made for: its browser's page.
const QSizeF kView(1290, 640);

document_judge::Request request(const TempAppDir& dir, const std::string& name, QSizeF view = kView, qreal ratio = 1) {
    document_judge::Request r;
    r.kind = name.ends_with(".html") ? document_judge::Kind::Html : document_judge::Kind::Rich;
    r.path = dir.path() + "doc/x/" + name;
    r.root = QFileInfo(qs(dir.path() + "doc")).canonicalFilePath();
    r.font = QFont(QStringLiteral("宋体"), 11);
    // As a browser's: a word wider than its line is broken anywhere.
    r.option = QTextDocument().defaultTextOption();
    r.view = view;
    r.pixelRatio = ratio;
    return r;
}

// Judges a file of the folder's doc/x/ as the viewer does, waiting on an event loop for the verdict.
Judged judge(const TempAppDir& dir, const std::string& name, QSizeF view = kView, qreal ratio = 1) {
    const document_judge::Request r = request(dir, name, view, ratio);
    QEventLoop loop;
    document_judge::Judgement j(r, [&loop] { loop.quit(); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (j.Poll() != Verdict::Waiting) loop.quit();
    });
    poll.start(10);
    if (j.Poll() == Verdict::Waiting) loop.exec();
    Judged out;
    out.verdict = j.Poll();
    out.figures = j.figures();
    out.doc = j.TakeDocument();
    return out;
}

std::string table(int rows, int columns) {
    std::string s = "<table>";
    for (int r = 0; r < rows; ++r) s += "<tr>" + repeated("<td>x</td>", columns) + "</tr>";
    return s + "</table>";
}

// Cells 10 pixels wide, each holding one word of letters, cells to a row and one table a row.
std::string narrowCells(int cells, int letters, int tables = 1) {
    return repeated("<table><tr>" + repeated("<td width=\"10\">" + std::string(letters, 'a') + "</td>", cells) + "</tr></table>", tables);
}

// A phone's photo: 4000 x 3000 pixels in a JPEG of some 250 KB, made once.
const QByteArray& photo() {
    static const QByteArray bytes = Encoded(PhotoLike(QSize(4000, 3000)), "JPEG", 80);
    return bytes;
}

// A page of n photos, each its own file, shown as `size`.
std::string photoPage(const TempAppDir& dir, int n, const std::string& size) {
    std::string page;
    for (int i = 0; i < n; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        dir.writeFile("doc/x/" + name, photo().toStdString());
        page += "<img src=\"" + name + "\" " + size + ">";
    }
    return page;
}

// The same photo under n names (a query makes another resource of one file), each decoded.
std::string photoNames(const TempAppDir& dir, int n, const std::string& size) {
    dir.writeFile("doc/x/photo.jpg", photo().toStdString());
    std::string page;
    for (int i = 0; i < n; ++i) page += "<img src=\"photo.jpg?" + std::to_string(i) + "\" " + size + ">";
    return page;
}

// A PNG of 5000 x 5000 pixels under n names.
std::string bigPngNames(const TempAppDir& dir, int n, const std::string& size) {
    static const QByteArray png = [] {
        QImage image(5000, 5000, QImage::Format_RGB32);
        image.fill(QColor(90, 120, 40));
        return Encoded(image, "PNG");
    }();
    dir.writeFile("doc/x/big.png", png.toStdString());
    std::string page;
    for (int i = 0; i < n; ++i) page += "<img src=\"big.png?" + std::to_string(i) + "\" " + size + ">";
    return page;
}

QImage picture(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Each picture of the document: its position, the size it is laid out at (as Qt's own handler of
// pictures sizes it) and its resource.
struct Shown {
    int position;
    QSizeF size;
    QString name;
    QImage resource;
};
std::vector<Shown> shownPictures(QTextDocument& doc) {
    std::vector<Shown> out;
    QTextObjectInterface* handler = doc.documentLayout()->handlerForObject(QTextFormat::ImageObject);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat()) continue;
            const QTextImageFormat format = f.charFormat().toImageFormat();
            for (int i = 0; i < f.length(); ++i)
                out.push_back({f.position() + i, handler->intrinsicSize(&doc, f.position() + i, format), format.name(),
                               doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>()});
        }
    return out;
}

}  // namespace


// The three shapes the cost model priced far below Qt's layout, at sizes on both sides of the time: the
// small ones take a tenth of it or less, the large ones several times it, on any machine.
TEST(DocumentJudge, TheThreeShapesAreJudgedByTheirRealLayout) {
    TempAppDir dir;
    struct Row {
        const char* why;
        std::string page;
        Verdict verdict;
    };
    const Row rows[] = {
        // One plain table of one-letter cells, 100 columns: Qt lays it out whole, in time that grows
        // faster than its rows.
        {"a table of 20 rows", table(20, 100), Verdict::Shown},
        {"a table of 600 rows", table(600, 100), Verdict::TooSlow},
        // Words in cells 10 pixels wide: Qt breaks them a letter or two a line.
        {"a word of 2,000 letters in a narrow cell", narrowCells(1, 2000), Verdict::Shown},
        {"a row of 5 narrow cells of 9,999 letters", narrowCells(5, 9999), Verdict::TooSlow},
        {"20 tables of one such cell each", narrowCells(1, 9999, 20), Verdict::TooSlow},
        // Phone photos shown as thumbnails, each decoded at the size shown.
        {"12 photos shown 100 x 75", photoPage(dir, 12, "width=\"100\" height=\"75\""), Verdict::Shown},
        // Their files' pixels, read from their headers, are too many to decode in time.
        {"100 of them", photoNames(dir, 100, "width=\"100\" height=\"75\""), Verdict::TooManyPictures},
        // 30 photos shown 2000 x 1500 would take 360 MB decoded.
        {"30 photos shown large", photoNames(dir, 30, "width=\"2000\" height=\"1500\""), Verdict::TooManyPictures},
        // A PNG is decoded whole, whatever the size it is shown at.
        {"20 pictures of 5000 x 5000 shown 60 x 60", bigPngNames(dir, 20, "width=\"60\" height=\"60\""), Verdict::TooSlow},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        dir.writeFile("doc/x/page.html", row.page);
        const Judged j = judge(dir, "page.html");
        EXPECT_EQ(j.verdict, row.verdict);
        EXPECT_EQ(j.doc != nullptr, row.verdict == Verdict::Shown);
        // Refused from their headers, before any is decoded.
        if (row.verdict == Verdict::TooManyPictures) {
            EXPECT_EQ(j.figures.pictures, 0);
        }
    }
}

// Each picture is decoded once, at the largest size it is shown (in device pixels), never larger than
// its file; a picture the page gives no size fits the view; one that cannot be read shows the sign
// for a missing one. Each use keeps the size Qt's layout gives it.
TEST(DocumentJudge, PicturesAreDecodedAtTheSizeTheyAreShown) {
    TempAppDir dir;
    for (const char* name : {"p.jpg", "q.jpg", "r.jpg", "s.jpg", "t.jpg"}) dir.writeFile(std::string("doc/x/") + name, photo().toStdString());
    dir.writeFile("doc/x/small.png", Encoded(picture(4, 3, Qt::red), "PNG").toStdString());
    dir.writeFile("doc/x/text.png", "no picture");
    dir.writeFile("doc/x/page.html",
                  "<p><img src=p.jpg width=100 height=75><img src=q.jpg width=100><img src=r.jpg height=30><img src=s.jpg>"
                  "<img src=t.jpg width=20 height=15><img src=t.jpg width=200 height=150>"
                  "<img src=small.png><img src=small.png width=400 height=300><img src=text.png><img src=/dev/zero width=50 height=50></p>");
    const QSize missing = document_pictures::MissingPicture().size();
    struct Row {
        QSize laidOut, decoded;  // decoded at a pixel ratio of 1, and of 2
        QSize decodedTwice;
    };
    const Row rows[] = {
        {{100, 75}, {100, 75}, {200, 150}},
        {{100, 75}, {100, 75}, {200, 150}},
        {{40, 30}, {40, 30}, {80, 60}},
        // 4000 x 3000 in a view of 1290 x 640.
        {{853, 640}, {853, 640}, {1706, 1280}},
        {{20, 15}, {200, 150}, {400, 300}},
        {{200, 150}, {200, 150}, {400, 300}},
        {{4, 3}, {4, 3}, {4, 3}},
        {{400, 300}, {4, 3}, {4, 3}},
        {missing, missing, missing},
        {{50, 50}, missing, missing},
    };
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        Judged j = judge(dir, "page.html", kView, ratio);
        ASSERT_EQ(j.verdict, Verdict::Shown);
        const std::vector<Shown> pictures = shownPictures(*j.doc);
        ASSERT_EQ(pictures.size(), std::size(rows));
        long long pixels = 0;
        QSet<QString> counted;
        for (size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(pictures[i].name.toStdString());
            EXPECT_EQ(pictures[i].size.toSize(), rows[i].laidOut);
            EXPECT_EQ(pictures[i].resource.size(), ratio == 1 ? rows[i].decoded : rows[i].decodedTwice);
            if (pictures[i].resource.cacheKey() != document_pictures::MissingPicture().cacheKey() && !counted.contains(pictures[i].name)) {
                counted.insert(pictures[i].name);
                pixels += static_cast<long long>(pictures[i].resource.width()) * pictures[i].resource.height();
            }
        }
        EXPECT_EQ(j.figures.pictureBytes, 4 * pixels);
    }
}

// The window's reading of the thread's clock refuses a judgement past its time while the thread is
// still in a piece it cannot leave; the thread, let go, gives no verdict of its own and no document.
TEST(DocumentJudge, ARefusalComesWhileTheLayoutCannotStop) {
    TempAppDir dir;
    dir.writeFile("doc/x/a.html", "<p>紫微</p>");
    for (const bool past : {false, true}) {
        SCOPED_TRACE(past);
        HeldJudge held(past ? document_judge::FirstScreenSeconds + 0.1 : document_judge::FirstScreenSeconds);
        document_judge::Judgement j(request(dir, "a.html"));
        held.WaitUntilHeld();
        EXPECT_EQ(j.Poll(), past ? Verdict::TooSlow : Verdict::Waiting);
        if (!past) j.Cancel();
        held.Release();
        document_judge::WaitForAll();
        EXPECT_EQ(j.Poll(), past ? Verdict::TooSlow : Verdict::Cancelled);
        EXPECT_EQ(j.TakeDocument(), nullptr);
    }
}

namespace {

// Parts of generated pages: tables wide and long, narrow cells of fixed widths holding long words,
// pictures of many sizes shown small and large, lists, and text of both directions.
std::string generatedPart(std::mt19937& random, const std::vector<std::string>& pictures) {
    auto pick = [&](int from, int to) { return from + static_cast<int>(random() % static_cast<unsigned>(to - from + 1)); };
    switch (pick(0, 7)) {
    case 0: {  // wide
        std::string s = "<table border=1>";
        const int columns = pick(10, 60);
        for (int r = pick(1, 6); r > 0; --r) s += "<tr>" + repeated("<td>命宫</td>", columns) + "</tr>";
        return s + "</table>";
    }
    case 1: {  // long
        std::string s = "<table>";
        const int columns = pick(2, 5);
        for (int r = pick(20, 150); r > 0; --r) s += "<tr>" + repeated("<td>紫微 star</td>", columns) + "</tr>";
        return s + "</table>";
    }
    case 2: {  // narrow cells, a word of up to 3,000 letters, now and then 9,000
        const int width = std::vector<int>{5, 10, 30}[random() % 3];
        const int letters = random() % 8 ? pick(10, 3000) : 9000;
        std::string s = "<table><tr>";
        for (int c = pick(1, 4); c > 0; --c) s += "<td width=" + std::to_string(width) + ">" + std::string(letters, 'a' + c) + "</td>";
        return s + "</tr></table>";
    }
    case 3:
    case 4: {  // a picture: no size, a width, a height or both, small or large
        const std::string& name = pictures[random() % pictures.size()];
        const int small = pick(10, 200), large = pick(500, 3000);
        const std::string sizes[] = {"", "width=" + std::to_string(small), "height=" + std::to_string(large),
                                     "width=" + std::to_string(small) + " height=" + std::to_string(small),
                                     "width=" + std::to_string(large) + " height=" + std::to_string(pick(10, 3000))};
        return "<p>图<img src=\"" + name + "\" " + sizes[random() % std::size(sizes)] + ">片</p>";
    }
    case 5: {  // lists, nested
        std::string s;
        const int depth = pick(1, 4);
        for (int d = 0; d < depth; ++d) s += d % 2 ? "<ol>" : "<ul>";
        for (int i = pick(1, 30); i > 0; --i) s += "<li>天府守命，财帛有余</li>";
        for (int d = depth - 1; d >= 0; --d) s += d % 2 ? "</ol>" : "</ul>";
        return s;
    }
    case 6:  // both directions
        return random() % 2 ? "<p dir=rtl>مرحبا بالعالم 123 abc " + repeated("שלום עולם (hello) 42 ", pick(1, 40)) + "</p>"
                            : "<p>" + repeated("命宫 مرحبا 12 abc שלום ", pick(1, 60)) + "</p>";
    default:
        return "<p>" + repeated("紫微星入命宫，格局端正。", pick(1, 80)) + "</p>";
    }
}

}  // namespace

// Generated pages against the document Qt builds from them itself: a page the judge shows holds the
// same text, each picture laid out as Qt lays it out (one the page gives no size fits the view) and
// decoded at no more than the size shown; the pictures counted are those decoded. A page refused
// gives no document.
TEST(DocumentJudge, GeneratedPagesShowAsQtLaysThemOut) {
    TempAppDir dir;
    const std::vector<std::pair<std::string, QByteArray>> files = {
        {"a.jpg", photo()},
        {"b.png", Encoded(picture(640, 480, Qt::blue), "PNG")},
        {"c.jpg", Encoded(picture(300, 2000, Qt::green), "JPEG")},
        {"d.png", Encoded(picture(24, 24, Qt::yellow), "PNG")},
        {"e.jpg", Encoded(picture(1600, 1200, Qt::gray), "JPEG")},
    };
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        dir.writeFile("doc/x/" + name, bytes.toStdString());
        names.push_back(name);
    }
    names.push_back("gone.png");
    std::mt19937 random(76);
    int shown = 0;
    for (int page = 0; page < 40; ++page) {
        std::string html;
        for (int i = 3 + static_cast<int>(random() % 10); i > 0; --i) html += generatedPart(random, names);
        SCOPED_TRACE(html.substr(0, 300));
        dir.writeFile("doc/x/page.html", html);
        Judged j = judge(dir, "page.html");
        if (j.verdict != Verdict::Shown) {
            EXPECT_TRUE(j.verdict == Verdict::TooSlow || j.verdict == Verdict::TooManyPictures) << static_cast<int>(j.verdict);
            EXPECT_EQ(j.doc, nullptr);
            continue;
        }
        ++shown;
        QTextDocument qt;
        qt.setBaseUrl(j.doc->baseUrl());
        qt.setHtml(qs(html));
        ASSERT_EQ(j.doc->toPlainText(), qt.toPlainText());
        const std::vector<Shown> ours = shownPictures(*j.doc), own = shownPictures(qt);
        ASSERT_EQ(ours.size(), own.size());
        long long pixels = 0;
        QHash<QString, QSize> largest;
        for (size_t i = 0; i < ours.size(); ++i) {
            SCOPED_TRACE(ours[i].name.toStdString());
            QTextCursor c(&qt);
            c.setPosition(own[i].position + 1);
            const QTextImageFormat format = c.charFormat().toImageFormat();
            const bool sized = format.hasProperty(QTextFormat::ImageWidth) || format.hasProperty(QTextFormat::ImageHeight);
            QSize expected = own[i].size.toSize();
            if (!sized && (expected.width() > kView.width() || expected.height() > kView.height()))
                expected = expected.scaled(kView.toSize(), Qt::KeepAspectRatio);
            EXPECT_EQ(ours[i].size.toSize(), expected);
            largest[ours[i].name] = largest.value(ours[i].name).expandedTo(ours[i].size.toSize());
        }
        for (const Shown& p : ours) {
            if (!largest.contains(p.name)) continue;
            const QSize most = largest.take(p.name);
            if (p.resource.cacheKey() == document_pictures::MissingPicture().cacheKey()) continue;
            EXPECT_LE(p.resource.width(), most.width());
            EXPECT_LE(p.resource.height(), most.height());
            pixels += static_cast<long long>(p.resource.width()) * p.resource.height();
        }
        EXPECT_EQ(j.figures.pictureBytes, 4 * pixels);
    }
    EXPECT_GT(shown, 0);
}
