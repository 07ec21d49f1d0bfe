/*
 * Saves a QTextDocument as RTF, or as GBK plain text with CR LF line ends, and loads a file into
 * it. RTF bytes go through the RTF reader, and other bytes are guessed as text and tallied before
 * the document is filled. LoadBytes holds the page size at zero while it fills and measures the
 * document. The done lambda restores the page size on every exit and empties the document whenever
 * the result is not Read.
 */
#include "platform/RichTextFile.h"

#include <QTextBlock>
#include <QTextDocument>

#include "platform/DocumentWork.h"
#include "platform/FileWrite.h"
#include "platform/QtText.h"
#include "platform/Rtf.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"

namespace rich_text_file {

bool SaveRtf(const std::string& path, const QTextDocument& doc, int* error) {
    return file_write::replaceFile(path, rtf::Write(doc), error);
}

std::string PlainTextCrlf(const QTextDocument& doc) {
    QString t = doc.toPlainText();
    // The 0x2029 marks become line feeds first, so the next step turns them, along with the
    // existing line feeds, into CR LF: "a", 0x2029, "b" gives "a\r\nb".
    t.replace(QChar(0x2029), QChar('\n'));
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return ss(t);
}

bool SavePlainText(const std::string& path, const QTextDocument& doc) {
    return file_write::replaceFile(path, text::utf8ToGbk(PlainTextCrlf(doc)));
}

bool WithinBounds(const QString& text) { return document_work::TextWithin(text); }

bool Load(const std::string& path, QTextDocument* doc, file_write::ReadStatus* status) {
    using file_write::ReadStatus;
    std::string bytes;
    // The read is capped at MaxBytes. Any status other than Read empties the document and is
    // passed on as it is.
    const ReadStatus s = file_write::readRegularFile(path, text_bounds::MaxBytes, &bytes);
    if (s == ReadStatus::Read) return LoadBytes(std::move(bytes), doc, status);
    doc->clear();
    if (status) *status = s;
    return false;
}

bool LoadBytes(std::string bytes, QTextDocument* doc, file_write::ReadStatus* status, std::vector<document_work::Paragraph>* paragraphs) {
    using file_write::ReadStatus;
    // Nothing is laid out while the document is filled and measured: a page size of nothing stops the
    // layout of a window's document too, until it is given back.
    const QSizeF pageSize = doc->pageSize();
    doc->setPageSize(QSizeF(0, 0));
    auto done = [&](ReadStatus s) {
        if (s == ReadStatus::Read) {
            std::vector<document_work::Paragraph> counted = document_work::Paragraphs(*doc);
            // An RTF read that did not hit its own limits is still measured here. The counted
            // paragraphs go out only when the whole check succeeds.
            if (!document_work::Within(document_work::Measure(*doc, counted))) s = ReadStatus::TooLarge;
            else if (paragraphs) *paragraphs = std::move(counted);
        }
        if (status) *status = s;
        if (s != ReadStatus::Read) doc->clear();
        doc->setPageSize(pageSize);
        return s == ReadStatus::Read;
    };
    if (rtf::LooksLikeRtf(bytes)) {
        bool limited = false;
        rtf::Read(bytes, doc, &limited);
        return done(limited ? ReadStatus::TooLarge : ReadStatus::Read);
    }
    // CR LF and lone CR line ends both end a paragraph.
    QString q = qs(text::toUtf8Guess(bytes));
    bytes = std::string();
    // CR LF must be replaced before lone CR, or each CR LF would give two line ends: "a\r\nb"
    // gives "a\nb", not "a\n\nb".
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(QChar('\r'), QChar('\n'));
    text_bounds::Tally tally;
    tally.Add({reinterpret_cast<const char16_t*>(q.utf16()), static_cast<size_t>(q.size())});
    if (!tally.Within()) return done(ReadStatus::TooLarge);
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->setPlainText(q);
    doc->setUndoRedoEnabled(undo);
    return done(ReadStatus::Read);
}

std::string TooLargeMessage(const std::string& path) {
    return "文件过大，无法打开：" + path + "\n" + text_bounds::LimitsText() + "。";
}

}  // namespace rich_text_file
