#include "platform/RichTextFile.h"

#include <QTextDocument>

#include "platform/FileWrite.h"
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

bool Load(const std::string& path, QTextDocument* doc) {
    std::string bytes;
    if (!file_write::readFile(path, &bytes)) {
        doc->clear();
        return false;
    }
    if (rtf::LooksLikeRtf(bytes)) return rtf::Read(bytes, doc);
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    std::string t = text::toUtf8Guess(bytes);
    // CR LF and lone CR line ends both end a paragraph.
    QString q = qs(t);
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(QChar('\r'), QChar('\n'));
    doc->setPlainText(q);
    doc->setUndoRedoEnabled(undo);
    return true;
}

}  // namespace rich_text_file
