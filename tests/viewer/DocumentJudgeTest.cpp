// The judge of the documents the viewer shows: the shapes whose layout takes long (one plain table of
// many cells, tables deep in tables, long words in narrow cells) and the pages whose pictures would
// fill the memory, each accepted or refused by what it counts, the same in every run on any machine;
// pictures reserved at the size they are shown, then decoded once a file at that size and put in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextCursor>
#include <QTextObjectInterface>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/QtText.h"
#include "platform/TextBounds.h"
#include "tests/support/TempAppDir.h"
#include "tests/support/TestPictures.h"
#include "viewer/DocumentJudge.h"
#include "viewer/DocumentPictures.h"
#include "viewer/HtmlBounds.h"

using document_judge::Verdict;

namespace {

std::string repeated(const std::string& piece, int n) {
    std::string s;
    s.reserve(piece.size() * n);
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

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

// Judges a file of the folder's doc/x/ as the viewer does.
document_judge::Outcome judge(const TempAppDir& dir, const std::string& name, QSizeF view = kView, qreal ratio = 1) {
    return document_judge::Judge(request(dir, name, view, ratio));
}

// Decodes the pictures of a page shown, as the viewer does after its first screen, and waits until the
// last is in; how many files were decoded.
int decodeAll(document_judge::Outcome& o) {
    QEventLoop loop;
    document_pictures::Decoder decoder(o.pictures, o.doc.get(), [] { return 0; }, [&] {
        if (decoder.Finished()) loop.quit();
    });
    decoder.Start();
    if (!decoder.Finished()) loop.exec();
    return decoder.Done();
}

std::string table(int rows, int columns) {
    std::string s = "<table>";
    for (int r = 0; r < rows; ++r) s += "<tr>" + repeated("<td>x</td>", columns) + "</tr>";
    return s + "</table>";
}

// Paragraphs of prose in a table in a table …, levels deep.
std::string nested(int levels, int paragraphs = 20) {
    return repeated("<table><tr><td>", levels) + repeated("<p>" + repeated("紫微星入命宫，格局端正。Notes: see p.12 ", 8) + "</p>", paragraphs) +
           repeated("</td></tr></table>", levels);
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

// A phone's photo as a PNG: 4000 x 3000 pixels, made once.
const QByteArray& pngPhoto() {
    static const QByteArray bytes = Encoded(PhotoLike(QSize(4000, 3000)), "PNG");
    return bytes;
}

// n PNG photos, each its own file, shown as `size`.
std::string pngPhotoPage(const TempAppDir& dir, int n, const std::string& size) {
    std::string page;
    for (int i = 0; i < n; ++i) {
        const std::string name = "q" + std::to_string(i) + ".png";
        dir.writeFile("doc/x/" + name, pngPhoto().toStdString());
        page += "<img src=\"" + name + "\" " + size + ">";
    }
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


// The shapes that take Qt long, at sizes on both sides of the time: the small ones take a tenth of it
// or less, the large ones several times it; and pages whose pictures would fill the memory, refused
// from their files' headers. The verdicts, and the work counted, are the same in every judgement,
// whatever the machine does meanwhile.
TEST(DocumentJudge, TheShapesThatTakeLongAreJudgedByTheWorkTheyAsk) {
    TempAppDir dir;
    struct Row {
        const char* why;
        std::string page;
        Verdict verdict;
    };
    const Row rows[] = {
        // One plain table of one-letter cells, 100 columns: Qt lays it out whole.
        {"a table of 20 rows", table(20, 100), Verdict::Shown},
        {"a table of 600 rows", table(600, 100), Verdict::TooSlow},
        // Each level of tables lays its cells out twice, the prose within too.
        {"prose six tables deep", nested(6), Verdict::Shown},
        {"prose eight tables deep", nested(8), Verdict::TooSlow},
        {"a short page ten tables deep", nested(10, 3), Verdict::TooSlow},
        // Words in cells 10 pixels wide: Qt breaks them a letter or two a line, going over the rest of
        // the word for every line.
        {"a word of 2,000 letters in a narrow cell", narrowCells(1, 2000), Verdict::Shown},
        {"a row of 5 narrow cells of 9,999 letters", narrowCells(5, 9999), Verdict::TooSlow},
        {"20 tables of one such cell each", narrowCells(1, 9999, 20), Verdict::TooSlow},
        // Phone photos shown as thumbnails: decoded after the first screen, whatever their number, as
        // long as their files hold no more pixels than the bound (83 of 12 million).
        {"64 photos shown 120 wide", photoPage(dir, 64, "width=\"120\""), Verdict::Shown},
        {"100 of them", photoPage(dir, 100, "width=\"100\" height=\"75\""), Verdict::TooManyPictures},
        // 30 photos shown 2000 x 1500 would take 360 MB decoded.
        {"30 photos shown large", photoPage(dir, 30, "width=\"2000\" height=\"1500\""), Verdict::TooManyPictures},
        // A PNG is decoded whole, whatever the size it is shown at: 48 MB on its way to a thumbnail, one
        // at a time within the bound.
        {"6 PNG photos shown 100 x 75", pngPhotoPage(dir, 6, "width=\"100\" height=\"75\""), Verdict::Shown},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        dir.writeFile("doc/x/page.html", row.page);
        const document_judge::Outcome j = judge(dir, "page.html");
        EXPECT_EQ(j.verdict, row.verdict);
        EXPECT_EQ(j.doc != nullptr, row.verdict == Verdict::Shown);
        const document_judge::Outcome again = judge(dir, "page.html");
        EXPECT_EQ(again.verdict, j.verdict);
        EXPECT_EQ(again.figures.firstScreen, j.figures.firstScreen);
        EXPECT_EQ(again.figures.longestStep, j.figures.longestStep);
        EXPECT_EQ(again.figures.layout, j.figures.layout);
    }
}

// The text never waits for a picture: the document the judge gives holds every picture's box at the
// size it is shown (in device pixels), none decoded; each is then decoded once, at the largest size it
// is shown, never larger than its file; a picture the page gives no size fits the view; one that
// cannot be read shows the sign for a missing one from the start.
TEST(DocumentJudge, PicturesAreReservedAtTheSizeTheyAreShownAndDecodedThere) {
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
        document_judge::Outcome j = judge(dir, "page.html", kView, ratio);
        ASSERT_EQ(j.verdict, Verdict::Shown);
        std::vector<Shown> pictures = shownPictures(*j.doc);
        ASSERT_EQ(pictures.size(), std::size(rows));
        for (size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(pictures[i].name.toStdString());
            EXPECT_EQ(pictures[i].size.toSize(), rows[i].laidOut);
            // Nothing decoded yet: a placeholder stands in, or the sign of a missing one.
            const bool missed = rows[i].decoded == missing;
            EXPECT_EQ(pictures[i].resource.cacheKey() == document_pictures::MissingPicture().cacheKey(), missed);
            if (!missed) EXPECT_EQ(pictures[i].resource.size(), QSize(1, 1));
        }
        EXPECT_EQ(decodeAll(j), 6);
        pictures = shownPictures(*j.doc);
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

namespace {

// Parts of generated pages: tables wide and long, narrow cells of fixed widths holding long words,
// pictures of many sizes shown small and large, lists, and text of both directions.
std::string generatedPart(std::mt19937& random, const std::vector<std::string>& pictures) {
    auto pick = [&](int from, int to) { return from + static_cast<int>(random() % static_cast<unsigned>(to - from + 1)); };
    switch (pick(0, 9)) {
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
    case 7: {  // paragraphs as pages write them: attributes, empty and inline-ending ones, entities
        const std::string kinds[] = {"<p dir=rtl>", "<p align=center>", "<p style=\"page-break-before: always\">",
                                     "<p style=\"page-break-after: always; margin: 20px 3em\">", "<div style=\"background-color: #eef\">",
                                     "<p style=\"background-image: url(bg.png)\">", "<p>"};
        std::string s;
        for (int i = pick(1, 6); i > 0; --i) {
            s += kinds[random() % std::size(kinds)];
            switch (random() % 6) {
            case 0: s += "</p>"; break;                                       // empty
            case 1: s += "命宫<b>天府</b><i></i>"; break;                       // ending inline
            case 2: s += "&amp;&#x4E2D;&nbsp;&lt;td&gt; 紫微</p>"; break;        // entities
            case 3: s += "甲<br>乙<br></p>"; break;                              // breaks
            case 4: s += "<!-- 注 <table><tr><td> -->丙</p>"; break;             // a comment holding a tag
            default: s += "<pre>甲\n  乙</pre>"; break;                          // preformatted
            }
        }
        return s;
    }
    case 8:  // backgrounds of the page's parts
        return random() % 2 ? "<table><tr><td background=\"bg.png\">格</td><td background=\"gone.png\">格</td></tr></table>"
                            : "<div style=\"background-image: url(bg.png)\"><p>格</p></div>";
    default:
        return "<p>" + repeated("紫微星入命宫，格局端正。", pick(1, 80)) + "</p>";
    }
}

// The formats of the document (its frames, table cells, paragraphs and texts) whose background is a
// placeholder: a picture one pixel wide and clear.
int backgroundPlaceholders(QTextDocument& doc) {
    int n = 0;
    auto placeholder = [&](const QBrush& b) {
        if (b.style() != Qt::TexturePattern) return;
        const QImage t = b.textureImage();
        n += t.width() == 1 && qAlpha(t.pixel(0, 0)) == 0;
    };
    std::function<void(QTextFrame*)> frame = [&](QTextFrame* f) {
        placeholder(f->frameFormat().background());
        if (auto* t = qobject_cast<QTextTable*>(f))
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) placeholder(t->cellAt(r, c).format().background());
        for (QTextFrame* child : f->childFrames()) frame(child);
    };
    frame(doc.rootFrame());
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        placeholder(b.blockFormat().background());
        for (auto it = b.begin(); !it.atEnd(); ++it) placeholder(it.fragment().charFormat().background());
    }
    return n;
}

}  // namespace

// Generated pages against the document Qt builds from them itself: a page the judge shows holds the
// same text, each picture laid out as Qt lays it out (one the page gives no size fits the view) and
// decoded at no more than the size shown; the pictures counted are those decoded; every background
// is in once its pictures are decoded. A page refused gives no document.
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
    // Backgrounds have a file of their own: a background is decoded at most as large as the view.
    dir.writeFile("doc/x/bg.png", Encoded(picture(50, 40, Qt::cyan), "PNG").toStdString());
    std::mt19937 random(76);
    int shown = 0;
    for (int page = 0; page < 40; ++page) {
        std::string html;
        for (int i = 3 + static_cast<int>(random() % 10); i > 0; --i) html += generatedPart(random, names);
        SCOPED_TRACE(html.substr(0, 300));
        dir.writeFile("doc/x/page.html", html);
        document_judge::Outcome j = judge(dir, "page.html");
        if (j.verdict != Verdict::Shown) {
            EXPECT_TRUE(j.verdict == Verdict::TooSlow || j.verdict == Verdict::TooManyPictures) << static_cast<int>(j.verdict);
            EXPECT_EQ(j.doc, nullptr);
            continue;
        }
        ++shown;
        decodeAll(j);
        // Every background is in: none of the clear placeholders it showed meanwhile is left.
        EXPECT_EQ(backgroundPlaceholders(*j.doc), 0);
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
        // The background's file, decoded at its own size, is counted with them.
        if (html.find("bg.png") != std::string::npos) pixels += 50 * 40;
        EXPECT_EQ(j.figures.pictureBytes, 4 * pixels);
    }
    EXPECT_GT(shown, 0);
}

namespace {

// A PNG's file of size pixels that holds no more than its header and the start of its data: its size
// reads, it never decodes.
QByteArray pngHeader(QSize size) {
    auto be32 = [](quint32 v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    auto crc32 = [](const QByteArray& data) {
        quint32 c = 0xFFFFFFFF;
        for (const char ch : data) {
            c ^= static_cast<quint8>(ch);
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
        }
        return ~c;
    };
    auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return be32(static_cast<quint32>(data.size())) + type + data + be32(crc32(type + data));
    };
    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", be32(size.width()) + be32(size.height()) + QByteArray("\x08\x02\x00\x00\x00", 5)) +
           chunk("IDAT", QByteArray("\x78\x9c", 2)) + chunk("IEND", QByteArray());
}

}  // namespace

// Each picture file of a page is read and decoded once, whatever the names it goes by and the uses it
// has: pictures, a name with a query, another way to the same file, and the backgrounds Qt asks for
// again for every element that has one (the page's, a paragraph's, a cell's). Until it is decoded a
// background is a clear placeholder; once it is, every use shows the one picture. Its file's pixels
// are counted before anything is decoded: a PNG of 10000 x 8000 behind the same uses, 320 MB on its way
// to the sizes shown, is refused from its header.
TEST(DocumentJudge, APictureFileIsDecodedOnceWhateverItsUses) {
    TempAppDir dir;
    const std::string page =
        "<html><body background=e.png><table>" + repeated("<tr><td background=\"e.png\">格</td><td background=\"./e.png\">格</td></tr>", 50) +
        "</table>" + repeated("<img src=e.png width=40 height=30>", 20) + repeated("<img src=\"e.png?1\"><img src=\"../x/e.png\" width=400>", 5) +
        repeated("<p style=\"background-image:url(e.png)\">" + repeated("段", 3000) + "</p>", 200) + "</body></html>";
    dir.writeFile("doc/x/page.html", page);
    dir.writeFile("doc/x/e.png", Encoded(PhotoLike(QSize(600, 450)), "PNG").toStdString());
    document_judge::Outcome j = judge(dir, "page.html");
    ASSERT_EQ(j.verdict, Verdict::Shown);
    EXPECT_EQ(j.figures.pictureFiles, 1);
    // The backgrounds' textures, and the pictures' resources, by their pixels' keys.
    auto seen = [&](QSet<qint64>* keys) {
        int backgrounds = 0, paragraphs = 0, cells = 0;
        for (QTextBlock b = j.doc->begin(); b.isValid(); b = b.next()) {
            const QBrush brush = b.blockFormat().background();
            if (brush.style() != Qt::TexturePattern) continue;
            ++paragraphs;
            keys->insert(brush.textureImage().cacheKey());
        }
        QTextFrame* root = j.doc->rootFrame();
        if (root->frameFormat().background().style() == Qt::TexturePattern) {
            ++backgrounds;
            keys->insert(root->frameFormat().background().textureImage().cacheKey());
        }
        for (QTextFrame* f : root->childFrames())
            if (auto* t = qobject_cast<QTextTable*>(f))
                for (int r = 0; r < t->rows(); ++r)
                    for (int c = 0; c < t->columns(); ++c) {
                        const QBrush brush = t->cellAt(r, c).format().background();
                        if (brush.style() != Qt::TexturePattern) continue;
                        ++cells;
                        keys->insert(brush.textureImage().cacheKey());
                    }
        for (const Shown& p : shownPictures(*j.doc)) keys->insert(p.resource.cacheKey());
        EXPECT_EQ(backgrounds, 1);
        EXPECT_EQ(paragraphs, 200);
        EXPECT_EQ(cells, 100);
    };
    QSet<qint64> before;
    seen(&before);
    // The pictures' placeholder, and the backgrounds' (Qt keeps one of its own for every element).
    EXPECT_GT(before.size(), 1);
    EXPECT_EQ(decodeAll(j), 1);
    QSet<qint64> after;
    seen(&after);
    ASSERT_EQ(after.size(), 1);
    EXPECT_NE(*after.begin(), document_pictures::MissingPicture().cacheKey());

    dir.writeFile("doc/x/e.png", pngHeader(QSize(10000, 8000)).toStdString());
    const document_judge::Outcome big = judge(dir, "page.html");
    EXPECT_EQ(big.verdict, Verdict::TooManyPictures);
    EXPECT_EQ(big.figures.pictureFiles, 1);
}

namespace {

// A JPEG with that many bytes of comments before its picture, as a camera's or an editor's notes are
// kept: its header's read takes them all.
QByteArray withComments(const QByteArray& jpeg, int bytes) {
    QByteArray out = jpeg.left(2);  // the start of the image
    for (; bytes > 0; bytes -= 65533) {
        const int n = std::min(bytes, 65533);
        out += QByteArray("\xFF\xFE", 2) + char((n + 2) >> 8) + char((n + 2) & 0xFF) + QByteArray(n, 'c');
    }
    return out + jpeg.mid(2);
}

}  // namespace

// Finding a page's pictures comes before its first screen and is counted with it: each name looked
// for in the folder, each file's header read and what that read takes from the file. The same 300
// pictures count more under 300 names of one file, more again as 300 files even when they are empty,
// and more as files holding pictures; photos whose files hold a megabyte of comments each are read
// within the first screen's time at 20, and refused as too slow at 60, as their headers would hold it
// for about a second.
TEST(DocumentJudge, FindingThePicturesIsCountedBeforeTheFirstScreen) {
    TempAppDir dir;
    const QByteArray small = Encoded(PhotoLike(QSize(100, 75)), "JPEG", 70);
    const QByteArray commented = withComments(small, 1 << 20);
    auto page = [&](int n, const std::function<std::string(int)>& name) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "<p><img src=\"" + name(i) + "\" width=\"100\" height=\"75\"></p>";
        return s;
    };
    for (int i = 0; i < 300; ++i) {
        dir.writeFile("doc/x/f" + std::to_string(i) + ".jpg", small.toStdString());
        dir.writeFile("doc/x/e" + std::to_string(i) + ".jpg", "");
    }
    for (int i = 0; i < 60; ++i) dir.writeFile("doc/x/c" + std::to_string(i) + ".jpg", commented.toStdString());
    dir.writeFile("doc/x/one.html", page(300, [](int) { return "f0.jpg"; }));
    dir.writeFile("doc/x/names.html", page(300, [](int i) { return "f0.jpg?" + std::to_string(i); }));
    dir.writeFile("doc/x/empty.html", page(300, [](int i) { return "e" + std::to_string(i) + ".jpg"; }));
    dir.writeFile("doc/x/files.html", page(300, [](int i) { return "f" + std::to_string(i) + ".jpg"; }));
    double last = 0;
    for (const char* name : {"one.html", "names.html", "empty.html", "files.html"}) {
        SCOPED_TRACE(name);
        const document_judge::Outcome o = judge(dir, name);
        ASSERT_EQ(o.verdict, Verdict::Shown);
        EXPECT_GT(o.figures.pictures, last);
        EXPECT_GE(o.figures.firstScreen, o.figures.build + o.figures.pictures);
        last = o.figures.pictures;
    }
    const struct {
        int photos;
        Verdict verdict;
    } rows[] = {{20, Verdict::Shown}, {60, Verdict::TooSlow}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.photos);
        dir.writeFile("doc/x/commented.html", page(row.photos, [](int i) { return "c" + std::to_string(i) + ".jpg"; }));
        const document_judge::Outcome o = judge(dir, "commented.html");
        EXPECT_EQ(o.verdict, row.verdict);
        EXPECT_EQ(o.figures.firstScreen > document_judge::FirstScreenSeconds, row.verdict == Verdict::TooSlow);
    }
}

// Each rule of the verdict (viewer/DocumentJudge.h) with the page it exists for, refused for the
// reason the rule gives.
TEST(DocumentJudge, EachRuleWithThePageItExistsFor) {
    TempAppDir dir;
    dir.writeFile("doc/x/keep", "");
    ASSERT_EQ(::mkfifo((dir.path() + "doc/x/pipe.html").c_str(), 0600), 0);
    { std::ofstream(dir.path() + "doc/x/big.txt"); }
    std::filesystem::resize_file(dir.path() + "doc/x/big.txt", text_bounds::MaxBytes + 1);  // sparse
    dir.writeFile("doc/x/huge.png", pngHeader(QSize(40000, 25000)).toStdString());
    struct Row {
        const char* rule;
        std::string name, page;  // page: written unless empty
        Verdict verdict;
    };
    const Row rows[] = {
        {"1. a pipe is never read", "pipe.html", "", Verdict::Unreadable},
        {"1. nor a file larger than a window takes", "big.txt", "", Verdict::TooLarge},
        {"2. the parser's time grows with the square of the nesting", "deep.html", repeated("<div>", 600) + "x", Verdict::TooDeep},
        {"2. tables in tables double the layout at every level", "tables.html", repeated("<table><tr><td>", 20) + "x", Verdict::TooDeep},
        {"3. building 200,000 line breaks alone passes the first screen's time", "breaks.html", "<p>" + repeated("a<br>", 200000) + "</p>",
         Verdict::TooSlow},
        {"4. a paragraph longer than a window takes", "line.txt", repeated("abcdefghi ", text_bounds::MaxParagraph / 10 + 1), Verdict::TooLarge},
        {"5. 30 photos shown large would take 360 MB", "photos.html", photoPage(dir, 30, "width=2000 height=1500"), Verdict::TooManyPictures},
        {"5. a PNG of 40,000 x 25,000 takes 4 GB on its way to a thumbnail", "huge.html", "<img src=huge.png width=40 height=25>",
         Verdict::TooManyPictures},
        {"5. a hundred phone photos hold 1.2 thousand million pixels", "hundred.html", photoPage(dir, 100, "width=100 height=75"),
         Verdict::TooManyPictures},
        {"6. a table of 600 rows holds the window for seconds", "table.html", table(600, 100), Verdict::TooSlow},
        {"6. long words in narrow cells", "narrow.html", narrowCells(5, 9999), Verdict::TooSlow},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        if (!row.page.empty()) dir.writeFile("doc/x/" + row.name, row.page);
        const document_judge::Outcome o = judge(dir, row.name);
        EXPECT_EQ(o.verdict, row.verdict);
        EXPECT_EQ(o.doc, nullptr);
    }
}

// Qt's import goes over a picture's paragraph so far at each picture, so one picture used thousands
// of times in one paragraph takes it seconds (4,000 uses took 2 s, as many in as many paragraphs 0.05
// s): its building is counted so, from the page before it is built. The counts grow with the uses in
// one paragraph faster than the uses (twice the uses, four times the count), with the uses spread as
// the uses; what stands before the pictures in their paragraph counts, what follows them does not.
TEST(DocumentJudge, PicturesInOneParagraphAreCountedAsQtImportsThem) {
    TempAppDir dir;
    dir.writeFile("doc/x/a.png", Encoded(PhotoLike(QSize(16, 16)), "PNG").toStdString());
    const std::string use = "<img src=a.png width=16 height=16>";
    const std::string text = repeated("紫微天府", 5000);
    auto one = [&](int n) { return "<p>" + repeated(use, n) + "</p>"; };
    auto spread = [&](int n) { return repeated("<p>" + use + "</p>", n); };
    struct Row {
        const char* why;
        std::string page;
        Verdict verdict;
    };
    const Row rows[] = {
        {"1,000 uses in one paragraph", one(1000), Verdict::Shown},
        {"4,000 uses in one paragraph", one(4000), Verdict::TooSlow},
        {"4,000 uses each in a paragraph of its own", spread(4000), Verdict::Shown},
        {"4,000 uses each in an item of a list", "<ul>" + repeated("<li>" + use, 4000) + "</ul>", Verdict::Shown},
        {"2,000 uses before 20,000 characters", "<p>" + repeated(use, 2000) + text + "</p>", Verdict::Shown},
        {"2,000 uses after them", "<p>" + text + repeated(use, 2000) + "</p>", Verdict::TooSlow},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        dir.writeFile("doc/x/page.html", row.page);
        const document_judge::Outcome o = judge(dir, "page.html");
        EXPECT_EQ(o.verdict, row.verdict);
        fprintf(stderr, "%s: build %.3f first %.3f\n", row.why, o.figures.build, o.figures.firstScreen);
    }
    auto built = [&](const std::string& page) {
        dir.writeFile("doc/x/page.html", page);
        return judge(dir, "page.html").figures.build;
    };
    EXPECT_GT(built(one(2000)), 3 * built(one(1000)));
    EXPECT_LT(built(spread(2000)), 2.5 * built(spread(1000)));
    EXPECT_GT(built(one(2000)), 5 * built(spread(2000)));
}
