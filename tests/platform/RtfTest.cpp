#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/FileWrite.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/Rtf.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"

namespace {

std::string repeated(const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

QTextCharFormat fmt(const char* family, double pt, QColor color = QColor(), bool bold = false) {
    QTextCharFormat f;
    f.setFontFamilies({QString::fromUtf8(family)});
    f.setFontPointSize(pt);
    if (color.isValid()) f.setForeground(color);
    if (bold) f.setFontWeight(QFont::Bold);
    return f;
}

// Fragments of a block as (text, format) pairs.
std::vector<QTextFragment> fragments(const QTextBlock& b) {
    std::vector<QTextFragment> out;
    for (auto it = b.begin(); !it.atEnd(); ++it) out.push_back(it.fragment());
    return out;
}

std::vector<std::string> blockTexts(const QTextDocument& doc) {
    std::vector<std::string> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) out.push_back(ss(b.text()));
    return out;
}

// A remark as this program writes one: two fonts, colour and bold, braces, a backslash, a tab, a line
// separator, characters beyond the BMP and GBK, a no-break space, an empty paragraph and quotes.
void writeRemark(QTextDocument* doc) {
    QTextCursor c(doc);
    c.insertText(QStringLiteral("命宫紫微 ABC {1}\\ \t"), fmt("宋体", 10.5, QColor(255, 0, 0), true));
    c.insertText(QStringLiteral("\u2028ß😀 \u00a0尾"), fmt("Noto Sans CJK SC", 12));
    c.insertBlock();
    c.insertBlock();
    c.insertText(QStringLiteral("第三段 it's \"评语\""));
}

}  // namespace

// What a remark or a reading looks like: headings in colour and bold, indented CJK paragraphs,
// ASCII, a tab, a line break, braces and backslashes, and characters GBK has no code for.
TEST(Rtf, RoundTripIsByteStable) {
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("宋体"), 10));
    QTextCursor c(&doc);
    QTextBlockFormat heading;
    heading.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(heading);
    c.insertText(QStringLiteral("格局分析"), fmt("宋体", 14, QColor(255, 0, 0), true));
    QTextBlockFormat body;
    body.setTextIndent(28);
    c.insertBlock(body);
    c.insertText(QStringLiteral("紫微在午，命宫 ABC {1}\\ "), fmt("宋体", 10.5));
    c.insertText(QStringLiteral("化禄"), fmt("Noto Sans CJK SC", 10.5, QColor(0, 0, 255)));
    c.insertText(QStringLiteral("\t\u2028ß😀"), fmt("宋体", 10.5));
    c.insertBlock(QTextBlockFormat());
    c.insertBlock(body);
    c.insertText(QStringLiteral("尾"));

    const std::string first = rtf::Write(doc);
    EXPECT_NE(first.find("\\ansicpg936"), std::string::npos);
    EXPECT_NE(first.find("\\'b8\\'f1\\'be\\'d6"), std::string::npos) << "格局 as GBK pairs";
    EXPECT_NE(first.find("\\u223?"), std::string::npos) << "ß has no GBK code";
    EXPECT_NE(first.find("\\{1\\}\\\\"), std::string::npos);
    for (unsigned char ch : first) ASSERT_LT(ch, 0x80) << "the file is plain ASCII";

    QTextDocument back;
    ASSERT_TRUE(rtf::Read(first, &back));
    EXPECT_EQ(rtf::Write(back), first);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    EXPECT_EQ(blockTexts(back).size(), 4u);

    QTextBlock b0 = back.begin();
    EXPECT_TRUE(b0.blockFormat().alignment() & Qt::AlignHCenter);
    QTextCharFormat h = fragments(b0).at(0).charFormat();
    EXPECT_EQ(h.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(h.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(h.fontPointSize(), 14);
    QTextBlock b1 = b0.next();
    EXPECT_NEAR(b1.blockFormat().textIndent(), 28, 0.01);
    auto f1 = fragments(b1);
    ASSERT_EQ(f1.size(), 3u);
    EXPECT_EQ(f1[1].text(), QStringLiteral("化禄"));
    EXPECT_EQ(f1[1].charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(f1[1].charFormat().foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(f1[0].charFormat().fontFamilies().toStringList().value(0), QStringLiteral("宋体"));
    EXPECT_DOUBLE_EQ(f1[0].charFormat().fontPointSize(), 10.5);
}

// A file as a Windows rich-edit control writes it: code page 936, a GBK-named font, text as \'hh.
TEST(Rtf, ReadsRichEditFile) {
    const std::string file =
        "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl{\\f0\\fnil\\fcharset134 "
        "\\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "{\\*\\generator Riched20 5.50.99.2014;}\\viewkind4\\uc1\\pard\\fi420\\lang2052\\f0\\fs20 \\'d6\\'d0\\'b9\\'fa"
        "\\cf1\\b\\f1 abc\\cf0\\b0\\f0\\'b9\\'fa\\par\r\n"
        "\\pard\\qc\\u20013?\\'b9\\'fa{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt \\'c1\\'b4}}\\par\r\n"
        "}\r\n";
    QTextDocument doc;
    ASSERT_TRUE(rtf::Read(file, &doc));
    EXPECT_EQ(blockTexts(doc), (std::vector<std::string>{"中国abc国", "中国链"}));
    QTextBlock b0 = doc.begin();
    EXPECT_NEAR(b0.blockFormat().textIndent(), 420 * rtf::PixelsPerInch() / 1440, 0.01);
    auto f = fragments(b0);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].charFormat().fontFamilies().toStringList().value(0), QStringLiteral("宋体"));
    EXPECT_DOUBLE_EQ(f[0].charFormat().fontPointSize(), 10);
    EXPECT_EQ(f[1].text(), QStringLiteral("abc"));
    EXPECT_EQ(f[1].charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    EXPECT_EQ(f[1].charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(f[1].charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(f[2].charFormat().foreground().style(), Qt::NoBrush);
    EXPECT_TRUE(b0.next().blockFormat().alignment() & Qt::AlignHCenter);

    // A Western code page with a Chinese font: the font's character set decides.
    QTextDocument western;
    ASSERT_TRUE(rtf::Read("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}{\\f1 Arial;}}"
                          "\\f0 \\'b9\\'fa\\f1 caf\\'e9}",
                          &western));
    EXPECT_EQ(ss(western.toPlainText()), "国café");
}

// Damaged, truncated and hostile input reads as far as it goes and never crashes or hangs.
TEST(Rtf, HostileInputNeitherCrashesNorHangs) {
    struct Case {
        std::string in;
        bool rtf;
        std::string text;  // expected plain text, or "*" for any
    };
    const std::vector<Case> cases = {
        {"", false, ""},
        {"plain words", false, ""},
        {"{\\rtf", true, ""},
        {"{\\rtf1 abc", true, "abc"},
        {"{\\rtf1 a\\'", true, "a"},
        {"{\\rtf1 a\\'b", true, "ab"},
        {"{\\rtf1 a\\'b9", true, "a?"},
        {"{\\rtf1 a\\'zz b}", true, "azz b"},
        {"{\\rtf1 \\u", true, ""},
        {"{\\rtf1 \\u-", true, "*"},
        {"{\\rtf1 \\u99999999999999999999 x}", true, "*"},
        {"{\\rtf1 \\uc99999\\u20013 abc}", true, "中"},
        {"{\\rtf1 x\\bin999999999 y}", true, "x"},
        {"{\\rtf1 x\\bin-5 y}", true, "xy"},
        {"{\\rtf1 {\\fonttbl{\\f0", true, ""},
        {"{\\rtf1 {\\fonttbl\\f0 A;\\f1 B}\\f1 x}", true, "x"},
        {"{\\rtf1 {\\colortbl;\\red999\\green-5;}\\cf1 x\\cf77 y\\cf-3 z}", true, "xyz"},
        {"{\\rtf1 \\f99\\fs999999999\\fi-99999999999 x}", true, "x"},
        {"{\\rtf1 \\*}x}", true, ""},
        {"{\\rtf1 }}}}} tail", true, ""},
        {"{\\rtf1 " + std::string(200000, '{') + "deep", true, "deep"},
        {"{\\rtf1 " + std::string(3000, '{') + "x" + std::string(3000, '}') + "y}", true, "xy"},
        {"{\\rtf1 \\" + std::string(5000, 'a') + "123456789012345678901234567890 x}", true, "x"},
        {std::string("{\\rtf1 \x81\xFF\x80\0\x01 z}", 14), true, "*"},
        {"{\\rtf1 \\\\\\{\\}\\~\\-\\_}", true, "\\{} \u2011"},  // toPlainText shows the no-break space as a blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.substr(0, 60));
        QTextDocument doc;
        EXPECT_EQ(rtf::Read(c.in, &doc), c.rtf);
        if (c.text != "*") {
            EXPECT_EQ(ss(doc.toPlainText()), c.text);
        }
        // Whatever was read writes and reads back to the same text.
        QTextDocument again;
        ASSERT_TRUE(rtf::Read(rtf::Write(doc), &again));
        EXPECT_EQ(again.toPlainText(), doc.toPlainText());
    }
}

// The plain-text reader against texts known apart from the scanner: Qt's own plain text of a document
// this program wrote, and files an older rich-edit control wrote, read by hand from their bytes.
TEST(Rtf, PlainTextOfKnownFiles) {
    QTextDocument written;
    writeRemark(&written);
    EXPECT_EQ(rtf::PlainText(rtf::Write(written)), ss(written.toPlainText()));

    const struct {
        std::string in, text;
    } cases[] = {
        // GBK pairs under a Chinese font, a Western font's byte, \uN with its fallback, a field's result.
        {"{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss"
         "\\fcharset0 Arial;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator Riched20 5.50.99.2014;}"
         "\\viewkind4\\uc1\\pard\\fi420\\f0\\fs20 \\'d6\\'d0\\'b9\\'fa\\cf1\\b\\f1 caf\\'e9\\cf0\\b0\\f0\\'b9\\'fa"
         "\\par\r\n\\pard\\qc\\u20013?\\'b9\\'fa{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt \\'c1\\'b4}}\\par\r\n}\r\n",
         "中国café国\n中国链"},
        // \uc sets how many fallback units follow; a surrogate pair makes one character.
        {"{\\rtf1 \\u20013?\\uc2\\u22269\\'b9\\'fa\\uc0\\u25991 x\\uc1\\u-10179?\\u-8704?}", "中国文x😀"},
        // Escaped braces and backslash, a tab, a line break, skipped destinations, a no-break space.
        {"{\\rtf1 {\\*\\unknown skipped {nested}}a\\{\\}\\\\\\tab b\\line c{\\*\\bkmkstart x}\\~d}", "a{}\\\tb\nc d"},
        {"{\\rtf1 one\\par\\par two}", "one\n\ntwo"},
        {"not rich text", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.in.substr(0, 60));
        EXPECT_EQ(rtf::PlainText(k.in), k.text);
    }
}

// Both readers stand on one scanner: the plain-text reader gives the text the document reader shows,
// read back as plain text, over the files this program and older rich-edit controls write, and over
// seeded token soup of everything the scanner knows (GBK pairs, \uN with its fallbacks, groups, font
// and colour tables, destinations).
TEST(Rtf, PlainTextAgreesWithTheDocumentReader) {
    auto shown = [](std::string_view bytes) {
        QTextDocument doc;
        rtf::Read(bytes, &doc);
        return ss(doc.toPlainText());
    };
    QTextDocument written;
    writeRemark(&written);
    const std::vector<std::string> files = {
        rtf::Write(written),
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 "
        "Arial;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator Riched20 5.50.99.2014;}\\viewkind4\\uc1"
        "\\pard\\fi420\\f0\\fs20 \\'d6\\'d0\\'b9\\'fa\\cf1\\b\\f1 caf\\'e9\\cf0\\b0\\f0\\'b9\\'fa\\par\r\n\\pard\\qc"
        "\\u20013?\\'b9\\'fa{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt \\'c1\\'b4}}\\par\r\n}\r\n",
        // \uN with one, two and no fallback characters; a surrogate pair; halves alone; separators.
        "{\\rtf1 \\u20013?\\uc2\\u22269\\'b9\\'fa\\uc0\\u25991 x\\uc1\\u-10179?\\u-8704?|\\u-10179?|\\u-8704?|"
        "\\u8233?\\u8232?\\u160?\\u65024?\\u64976?\\u13?}",
        // A lead byte split from its trail by a control word or a group; a bad pair; the euro sign.
        "{\\rtf1 \\'d6\\b\\'d0 {\\'b9}\\'fa \\'81\\'20\\'80\\'ff\\'a0}",
        "{\\rtf1 a\\par\\par b\\line c\\sect d\\page e\\row f\\cell g\\tab h\\\r\ni\\\nj}",
        "{\\rtf1 {\\*\\unknown skipped {nested}} shown {\\*\\bkmkstart x}\\{\\}\\\\ \\~\\_\\-\\emdash\\bullet"
        "\\lquote\\rdblquote\\bin3 abcd}",
        "{\\rtf1\\pc \\'82\\'e9 {\\fonttbl{\\f2\\fcharset204 Cyr;}{\\f3\\fcharset136 Big5}}\\f2 \\'c0\\'e1\\f3 "
        "\\'a4\\'a4\\'a4}",
        "{\\rtf1\\ansicpg1251 \\'c0\\'e1 {\\fonttbl{\\f0\\fcharset128 J;}}\\f0 \\'82\\'a0\\'82}",
        "{\\rtf1}",
        "{\\rtf1 no closing \\par",
        "\xEF\xBB\xBF  {\\rtf1 after a mark}",
    };
    for (const std::string& f : files) {
        SCOPED_TRACE(f.substr(0, 80));
        EXPECT_EQ(rtf::PlainText(f), shown(f));
    }

    const std::vector<std::string> pieces = {
        "{", "}", "}", "\\par ", "\\line ", "\\tab ", "\\'d6\\'d0", "\\'b9", "\\'fa", "\\'a0", "\\'0d", "\\'e9",
        "\\u20013?", "\\u-10179?", "\\u-8704 ", "\\u8233?", "\\uc0 ", "\\uc2 ", "\\uc1 ", "\\f0 ", "\\f1 ", "\\f7 ",
        "{\\fonttbl{\\f1\\fcharset0 A;}{\\f0\\fcharset134 B;}}", "{\\colortbl;\\red1\\green2\\blue3;}", "\\*", "{\\*\\x ",
        "\\b ", "\\plain ", "\\pard ", "\\~", "\\\\", "\\{", "\\}", "\\\r\n", "\r\n", "ab", " ", "中", "\xb9\xfa",
        "\\bin2 ", "\\ansicpg1252 ", "\\ansicpg936 ", "\\deff1 ", "\\emdash ", "\\'", "\\u", "\\cf1 ", "x",
    };
    std::mt19937 random(47);
    for (int k = 0; k < 3000; ++k) {
        std::string f = "{\\rtf1 ";
        const int n = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i) f += pieces[random() % pieces.size()];
        ASSERT_EQ(rtf::PlainText(f), shown(f)) << f;
    }
}

// A remark file that is no RTF reads as the file loader shows it.
TEST(Rtf, FilePlainTextOfPlainFiles) {
    const std::string dir = ::testing::TempDir() + "rtf_file_plain/";
    std::filesystem::create_directories(dir);
    const std::vector<std::string> files = {
        text::utf8ToGbk("命宫\r\n第二行\r第三行\n"), "\xEF\xBB\xBF" "中文 a\xC2\xA0" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d",
        "plain \xEF\xB7\x90 frame", "", rtf::Write(QTextDocument(QStringLiteral("富文本"))),
    };
    for (const std::string& f : files) {
        SCOPED_TRACE(f.substr(0, 40));
        ASSERT_TRUE(file_write::replaceFile(dir + "f", f));
        QTextDocument doc;
        ASSERT_TRUE(rich_text_file::Load(dir + "f", &doc));
        EXPECT_EQ(rtf::FilePlainText(f), ss(doc.toPlainText()));
    }
}

TEST(RichTextFile, PlainTextIsGbkWithCrLf) {
    const std::string dir = ::testing::TempDir() + "rtf_plain/";
    std::filesystem::create_directories(dir);
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("命宫\n第二行 abc\u2028断行"));
    ASSERT_TRUE(rich_text_file::SavePlainText(dir + "a.txt", doc));
    std::string bytes;
    ASSERT_TRUE(file_write::readFile(dir + "a.txt", &bytes));
    EXPECT_EQ(bytes, text::utf8ToGbk("命宫\r\n第二行 abc\r\n断行"));

    // Plain files load as text: GBK, or UTF-8 when valid; an RTF file keeps its formatting.
    QTextDocument loaded;
    ASSERT_TRUE(rich_text_file::Load(dir + "a.txt", &loaded));
    EXPECT_EQ(ss(loaded.toPlainText()), "命宫\n第二行 abc\n断行");
    ASSERT_TRUE(file_write::replaceFile(dir + "u.txt", "中文\r\nx"));
    ASSERT_TRUE(rich_text_file::Load(dir + "u.txt", &loaded));
    EXPECT_EQ(ss(loaded.toPlainText()), "中文\nx");
    ASSERT_TRUE(rich_text_file::SaveRtf(dir + "b.rtf", doc));
    ASSERT_TRUE(rich_text_file::Load(dir + "b.rtf", &loaded));
    EXPECT_EQ(loaded.toPlainText(), doc.toPlainText());

    // A save that cannot be written says so; a missing file does not load.
    EXPECT_FALSE(rich_text_file::SaveRtf(dir + "no/such/folder/c.rtf", doc));
    EXPECT_FALSE(rich_text_file::Load(dir + "missing.rtf", &loaded));
}

// A file a window loads is a regular file within the bounds, or it is refused and the document is left
// empty: devices and pipes are never read, text beyond the lines, the characters or the length of a
// paragraph is never laid out. Line breaks within a paragraph count as lines and in its length.
TEST(RichTextFile, OnlyRegularFilesWithinTheBoundsLoad) {
    using file_write::ReadStatus;
    const std::string dir = ::testing::TempDir() + "rtf_bounds/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir + "pipe.rtf").c_str(), 0600), 0);
    std::string pars = "{\\rtf1 ";
    for (int i = 0; i <= text_bounds::MaxLines; ++i) pars += "x\\par ";
    const std::pair<std::string, std::string> files[] = {
        {"chars.rtf", "{\\rtf1 " + std::string(text_bounds::MaxCharacters + 1, 'a') + "}"},
        {"pars.rtf", pars + "}"},
        {"chars.txt", std::string(text_bounds::MaxCharacters + 1, 'a')},
        {"lines.txt", std::string(text_bounds::MaxLines, '\n')},
        {"fine.txt", std::string(1000, '\n')},
        {"line.txt", std::string(800000, 'a')},
        {"longest.txt", repeated(std::string(text_bounds::MaxWord, 'a') + " ", text_bounds::MaxParagraph / (text_bounds::MaxWord + 1)) + "\r\n" +
                            repeated("命宫紫微天府", text_bounds::MaxParagraph / 6)},
        {"word.txt", std::string(text_bounds::MaxWord + 1, 'a')},
        {"runs.rtf", "{\\rtf1 " + repeated("{\\b a}{\\i b}", text_bounds::MaxWordPieces / 2) + "{\\b c}}"},
        {"many runs.rtf", "{\\rtf1 " + repeated("{\\b a }{\\i b }\\par ", text_bounds::MaxRuns / 2) + "{\\b c}}"},
        {"separators.txt", repeated("a\xE2\x80\xA8", 200000)},
        {"line.rtf", "{\\rtf1 " + std::string(text_bounds::MaxParagraph + 1, 'a') + "\\par}"},
        {"breaks.rtf", "{\\rtf1\\ansi " + repeated("a\\line ", 1900000) + "\\par}"},
        {"few breaks.rtf", "{\\rtf1 " + repeated("a\\line ", 10) + "\\par " + repeated("b\\u8232 ?", 10) + "}"},
    };
    for (const auto& [name, bytes] : files) ASSERT_TRUE(file_write::replaceFile(dir + name, bytes));
    const std::pair<std::string, ReadStatus> cases[] = {
        {dir + "chars.rtf", ReadStatus::TooLarge}, {dir + "pars.rtf", ReadStatus::TooLarge},
        {dir + "chars.txt", ReadStatus::TooLarge}, {dir + "lines.txt", ReadStatus::TooLarge},
        {dir + "fine.txt", ReadStatus::Read},      {dir + "pipe.rtf", ReadStatus::Unreadable},
        {dir + "line.txt", ReadStatus::TooLarge},  {dir + "longest.txt", ReadStatus::Read},
        {dir + "separators.txt", ReadStatus::TooLarge}, {dir + "line.rtf", ReadStatus::TooLarge},
        {dir + "breaks.rtf", ReadStatus::TooLarge}, {dir + "few breaks.rtf", ReadStatus::Read},
        {dir + "word.txt", ReadStatus::TooLarge},  {dir + "runs.rtf", ReadStatus::TooLarge},
        {dir + "many runs.rtf", ReadStatus::TooLarge},
        {"/dev/zero", ReadStatus::Unreadable},     {dir, ReadStatus::Unreadable},
    };
    for (const auto& [path, want] : cases) {
        SCOPED_TRACE(path);
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("旧"));
        ReadStatus status = ReadStatus::Read;
        EXPECT_EQ(rich_text_file::Load(path, &doc, &status), want == ReadStatus::Read);
        EXPECT_EQ(status, want);
        if (want != ReadStatus::Read) {
            EXPECT_TRUE(doc.isEmpty());
        }
    }
}
