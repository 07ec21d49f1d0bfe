// Rich-text and plain-text files of a text document: RTF with its formatting, or the bare text as
// GBK with CR LF line ends. Every save writes beside the file and moves it into place, so a failed
// save returns false and leaves the old file.
#pragma once

#include <string>

#include "platform/FileWrite.h"

class QString;
class QTextDocument;

namespace rich_text_file {

bool SaveRtf(const std::string& path, const QTextDocument& doc);
bool SavePlainText(const std::string& path, const QTextDocument& doc);

// The document's text, UTF-8, paragraphs and line breaks as CR LF.
std::string PlainTextCrlf(const QTextDocument& doc);

// Files a window loads are regular files of at most this size; their text is bounded by the lines
// and characters of rtf::MaxParagraphs and rtf::MaxCharacters.
constexpr long long MaxLoadBytes = 32LL << 20;

// An RTF file with its formatting; any other file as plain text (GBK, or UTF-8 when the bytes are
// valid UTF-8). False when the file cannot be read or is larger than the bounds above (status, when
// given, says which); the document is then left empty.
bool Load(const std::string& path, QTextDocument* doc, file_write::ReadStatus* status = nullptr);

// True when a text, its lines ended by LF, stays within the lines and characters a window takes.
bool WithinBounds(const QString& text);

// The bounds in words ("文件不能超过 …"), and the message for a file refused as too large.
std::string LimitsText();
std::string TooLargeMessage(const std::string& path);

}  // namespace rich_text_file
