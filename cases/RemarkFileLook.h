// One look at a remark file <folder><stem>.rtf without reading it (RemarkFileLook::At), and the read
// of its plain text (RemarkFileLook::Read). A look says whether the file is there, its identity
// (platform/FileIdentity.h), and whether the folder's watch sees every change to it: only a regular
// file of one link, not reached through a symbolic link, is one the watch of its folder can vouch for.
// A look is worth a read only once the file has settled: a change within one tick of the file
// system's clock can keep every part of the identity.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileIdentity.h"

class RemarkFileLook {
public:
    enum class Seen : uint8_t {
        Found,       // a regular file, or a link to one
        Missing,     // nothing at the name, or a link to nothing
        Unreadable,  // a folder, a pipe, a device, or a file the system will not show
    };
    Seen seen = Seen::Missing;
    FileIdentity id;         // when Found
    bool watchable = false;  // when Found: the folder's watch sees its every change

    // The look at <stem>.rtf in the folder dir (an open folder handle).
    static RemarkFileLook At(int dir, std::string_view stem);

    // Whether an identity taken at takenNs (on the program's clock) can vouch for the file's text
    // later: its last change was longer ago than the coarsest file-time tick (2 s on FAT).
    static bool Settled(const FileIdentity& id, int64_t takenNs);

    // The plain text of <folder><stem>.rtf through the bounded reader the windows use; false (text
    // empty) when it is no regular file, is larger than a window loads, or cannot be read.
    static bool Read(const std::string& folder, std::string_view stem, std::string& text);
};
