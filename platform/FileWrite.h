// Writing a whole file so that a failed write never leaves a half-written one: the bytes go to a
// work file beside the target, which is then moved over it.
#pragma once

#include <string>

namespace file_write {

// False when the bytes could not all be written; the old file, if any, is then left as it was.
// A linked file is replaced at its target; where no work file can be made (a folder we may not
// write), the file is written in place.
bool replaceFile(const std::string& path, const std::string& bytes);

// The whole file, or nothing when it cannot be read.
bool readFile(const std::string& path, std::string* bytes);

enum class ReadStatus { Read, Unreadable, TooLarge };

// The whole of a regular file of at most maxBytes (a link counts as its target). A device, a pipe or a
// folder is unreadable, as it may never end or block; a larger file is refused before it is read. Any
// status but Read leaves bytes empty.
ReadStatus readRegularFile(const std::string& path, long long maxBytes, std::string* bytes);

}  // namespace file_write
