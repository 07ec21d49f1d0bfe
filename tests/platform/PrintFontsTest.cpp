// The print faces: a PDF's text layer gives back the ideographs that were drawn, not the radicals
// that share their glyphs, and Latin text as it was written; Chinese text is laid out as on screen.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QRawFont>
#include <QTemporaryDir>

#include "platform/FontSetup.h"
#include "platform/PrintFonts.h"

namespace {

// The worst of the reading: each of these shares its glyph with a radical in the pinned faces.
const QString kWords = QStringLiteral("人子女日月大 命宫 子女后代");
// Latin text: the pinned faces give digits after letters forms of their own and "ffi" one glyph.
const QString kLatin = QStringLiteral("ABC123 office");

bool HasRadical(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) return true;
    return false;
}

TEST(PrintFonts, PdfTextKeepsTheIdeographs) {
    QTemporaryDir dir;
    const QString path = dir.filePath("fonts.pdf");
    const struct {
        const char* family;
        bool bold;
    } faces[] = {{"宋体", false}, {"宋体", true}, {"黑体", false}, {"黑体", true}};
    {
        QPdfWriter pdf(path);
        QPainter p(&pdf);
        int y = 600;
        for (const auto& face : faces) {
            QFont f(QString::fromUtf8(face.family));
            f.setPixelSize(16);
            f.setBold(face.bold);
            const QFont printed = print_fonts::Font(f);
            EXPECT_TRUE(printed.families().first().endsWith(" Print")) << face.family;
            // The same glyphs and advances as on screen.
            EXPECT_EQ(QFontMetrics(printed).horizontalAdvance(kWords), QFontMetrics(f).horizontalAdvance(kWords));
            p.setFont(printed);
            p.drawText(200, y, kWords);
            p.drawText(200, y + 300, kLatin);
            y += 600;
        }
    }
    QPdfDocument doc;
    ASSERT_EQ(doc.load(path), QPdfDocument::Error::None);
    const QString text = doc.getAllText(0).text();
    EXPECT_FALSE(HasRadical(text)) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("人子女日月大")), 4) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("子女后代")), 4);
    EXPECT_EQ(text.count(kLatin), 4) << text.toStdString();

    // The pinned faces themselves are left as they were, radicals and all.
    EXPECT_TRUE(QRawFont::fromFont(QFont(fonts::serifFamily())).supportsCharacter(0x2F08));
    EXPECT_FALSE(QRawFont::fromFont(print_fonts::Font(QFont(fonts::serifFamily()))).supportsCharacter(0x2F08));
}

}  // namespace
