// Script text at the boundary of the Lua state: scripts run on GBK bytes, whatever encoding the file has.
#pragma once

#include <string>

// The source as the Lua state reads it: valid UTF-8 becomes GBK, other text is taken as GBK. A GBK
// character stays whole in a name even when its second byte is ASCII punctuation, and a second byte
// '\' in a quoted string is not an escape.
std::string ScriptSourceToGbk(std::string bytes);
// An interpreter message with the names back as the script wrote them.
std::string ScriptMessageText(std::string message);
// "@" + the GBK file name, shortened at a character boundary so Lua need not cut it.
std::string ScriptChunkName(const std::string& fileNameUtf8);
