#include "platform/RichTextFile.h"

#include <QTextDocument>

#include "platform/FileWrite.h"
#include "platform/Format.h"
#include "platform/QtText.h"
#include "platform/Rtf.h"
#include "platform/Text.h"

namespace rich_text_file {

bool SaveRtf(const std::string& path, const QTextDocument& doc) {
    return file_write::replaceFile(path, rtf::Write(doc));
}

std::string PlainTextCrlf(const QTextDocument& doc) {
    QString t = doc.toPlainText();
    t.replace(QChar(0x2029), QChar('\n'));
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return ss(t);
}

bool SavePlainText(const std::string& path, const QTextDocument& doc) {
    return file_write::replaceFile(path, text::utf8ToGbk(PlainTextCrlf(doc)));
}

bool WithinBounds(const QString& text) {
    return text.size() <= rtf::MaxCharacters && text.count(QChar('\n')) < rtf::MaxParagraphs;
}

bool Load(const std::string& path, QTextDocument* doc, file_write::ReadStatus* status) {
    using file_write::ReadStatus;
    auto done = [&](ReadStatus s) {
        if (status) *status = s;
        if (s != ReadStatus::Read) doc->clear();
        return s == ReadStatus::Read;
    };
    std::string bytes;
    if (const ReadStatus s = file_write::readRegularFile(path, MaxLoadBytes, &bytes); s != ReadStatus::Read)
        return done(s);
    if (rtf::LooksLikeRtf(bytes)) {
        bool limited = false;
        rtf::Read(bytes, doc, &limited);
        return done(limited ? ReadStatus::TooLarge : ReadStatus::Read);
    }
    // CR LF and lone CR line ends both end a paragraph.
    QString q = qs(text::toUtf8Guess(bytes));
    bytes = std::string();
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(QChar('\r'), QChar('\n'));
    if (!WithinBounds(q)) return done(ReadStatus::TooLarge);
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->setPlainText(q);
    doc->setUndoRedoEnabled(undo);
    return done(ReadStatus::Read);
}

std::string LimitsText() {
    return strfmt("文件不能超过 %lld MB、%d 万行或 %d 万字", MaxLoadBytes >> 20, rtf::MaxParagraphs / 10000,
                  rtf::MaxCharacters / 10000);
}

std::string TooLargeMessage(const std::string& path) {
    return "文件过大，无法打开：" + path + "\n" + LimitsText() + "。";
}

}  // namespace rich_text_file
