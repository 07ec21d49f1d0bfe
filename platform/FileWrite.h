// Writing a whole file so that a failed write never leaves a half-written one: the bytes go to a
// work file beside the target, created exclusively under a name nobody can foresee, which is then
// moved over the target. Every writer of whole files (settings, remarks, scripts, exports, the print
// file) goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace file_write {

// False when the bytes could not all be written; the old file, if any, is then left as it was, and
// nothing is written in place. A linked file is replaced at its target, so the link stays a link. The
// system's error number of a failure goes to *error (0 after success).
bool replaceFile(const std::string& path, const std::string& bytes, int* error = nullptr);
// The same with another file's bytes.
bool copyFile(const std::string& from, const std::string& to);

// Writes all of data to fd, going on after interruptions; false with errno set when a write fails.
bool writeAll(int fd, const char* data, size_t size);
// The same at an offset, and n bytes read from one; a read that finds the file ending first fails too
// (errno EIO).
bool writeAt(int fd, uint64_t at, size_t n, const char* data);
bool readAt(int fd, uint64_t at, size_t n, char* out);

// The file a write of path replaces: the target of a link, else path itself.
std::string writeTarget(const std::string& path);

// The whole file, or nothing when it cannot be read.
bool readFile(const std::string& path, std::string* bytes);

enum class ReadStatus { Read, Unreadable, TooLarge };

// The whole of a regular file of at most maxBytes (a link counts as its target). A device, a pipe or a
// folder is unreadable, as it may never end or block; a larger file is refused before it is read. Any
// status but Read leaves bytes empty.
ReadStatus readRegularFile(const std::string& path, long long maxBytes, std::string* bytes);

}  // namespace file_write
