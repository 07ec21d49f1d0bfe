// Rich-text and plain-text files of a text document: RTF with its formatting, or the bare text as
// GBK with CR LF line ends. Every save writes beside the file and moves it into place, so a failed
// save returns false and leaves the old file.
#pragma once

#include <string>

#include "platform/DocumentWork.h"
#include "platform/FileWrite.h"

class QString;
class QTextDocument;

namespace rich_text_file {

// The system's error number of a failed save goes to *error (0 after success).
bool SaveRtf(const std::string& path, const QTextDocument& doc, int* error = nullptr);
bool SavePlainText(const std::string& path, const QTextDocument& doc);

// The document's text, UTF-8, paragraphs and line breaks as CR LF.
std::string PlainTextCrlf(const QTextDocument& doc);

// An RTF file with its formatting; any other file as plain text (GBK, or UTF-8 when the bytes are
// valid UTF-8). False when the file is not a regular file that can be read, or is beyond the bounds
// of platform/TextBounds.h (status, when given, says which); the document is then left empty. The
// document is measured before anything lays it out (platform/DocumentWork.h), a window's too. The
// cursors on it (a text edit's) end after the text.
bool Load(const std::string& path, QTextDocument* doc, file_write::ReadStatus* status = nullptr);
// As Load, from the bytes of a file already read; paragraphs, when given, takes what each paragraph
// was counted to ask of the layout (platform/DocumentWork.h).
bool LoadBytes(std::string bytes, QTextDocument* doc, file_write::ReadStatus* status = nullptr,
               std::vector<document_work::Paragraph>* paragraphs = nullptr);

// True when a text stays within the bounds a window takes: lines, characters, paragraph length and
// words (platform/DocumentWork.h).
bool WithinBounds(const QString& text);

// The message for a file refused as too large.
std::string TooLargeMessage(const std::string& path);

}  // namespace rich_text_file
