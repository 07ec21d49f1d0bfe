// Rich-text and plain-text files of a text document: RTF with its formatting, or the bare text as
// GBK with CR LF line ends. Every save writes beside the file and moves it into place, so a failed
// save returns false and leaves the old file.
#pragma once

#include <string>

class QTextDocument;

namespace rich_text_file {

bool SaveRtf(const std::string& path, const QTextDocument& doc);
bool SavePlainText(const std::string& path, const QTextDocument& doc);

// The document's text, UTF-8, paragraphs and line breaks as CR LF.
std::string PlainTextCrlf(const QTextDocument& doc);

// An RTF file with its formatting; any other file as plain text (GBK, or UTF-8 when the bytes are
// valid UTF-8). False when the file cannot be read; the document is then left empty.
bool Load(const std::string& path, QTextDocument* doc);

}  // namespace rich_text_file
