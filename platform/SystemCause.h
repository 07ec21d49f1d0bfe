// Why a system call failed, in the user's words: the common error numbers named in Chinese, the
// system's own text (strerror) only for the rarer ones. Every message that shows a system cause
// takes it from here, so the same failure reads the same in every window.
#pragma once

#include <exception>
#include <string>

namespace system_cause {

// What the failed call was doing, where that changes the words: a missing path on a write means its
// folder is missing, and a refused permission is the permission to read or to write.
enum class Access { Any, Read, Write };

// The cause of the error number (errno); "" for 0.
std::string Text(int error, Access access = Access::Any);

// The cause an exception carries: no memory, a system or file-system error (its cause and the path
// it names), else the exception's own text.
std::string OfException(const std::exception& e);

}  // namespace system_cause
