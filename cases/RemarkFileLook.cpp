/*
 * Looks at a remark file by its name in an open folder handle without opening it, and reads its
 * plain text through the bounded reader. At sorts the name from one look that does not follow
 * links and, for a symbolic link, one more that does; Settled compares an identity's change time
 * with when it was taken; Read goes by the folder path, not the handle.
 */
#include "cases/RemarkFileLook.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/FileWrite.h"
#include "platform/RtfScan.h"
#include "platform/TextBounds.h"

namespace {

// Three seconds in nanoseconds, above the 2 s FAT tick the header names.
constexpr int64_t kSettleNs = 3'000'000'000LL;

std::string fileName(std::string_view stem) { return std::string(stem) + ".rtf"; }

}  // namespace

RemarkFileLook RemarkFileLook::At(int dir, std::string_view stem) {
    RemarkFileLook look;
    // Built where it stands: a first search looks at every case's file.
    char shortName[256];
    std::string longName;
    const char* name = shortName;
    // The name, ".rtf" and its terminating zero take stem.size() + 5 bytes: a 251-byte stem fits
    // the 256-byte buffer exactly, and a longer one goes through longName.
    if (stem.size() + 5 <= sizeof shortName) {
        std::memcpy(shortName, stem.data(), stem.size());
        std::memcpy(shortName + stem.size(), ".rtf", 5);
    } else {
        longName = fileName(stem);
        name = longName.c_str();
    }
    struct stat st;
    auto failed = [&] {
        look.seen = errno == ENOENT || errno == ENOTDIR ? Seen::Missing : Seen::Unreadable;
        return look;
    };
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return failed();
    // Taken from the look that did not follow links, so a link is never watchable, even when its
    // target is a regular file of one link.
    look.watchable = S_ISREG(st.st_mode) && st.st_nlink == 1;
    // A link is looked at through to its target, whose changes no watch of this folder sees.
    if (S_ISLNK(st.st_mode) && ::fstatat(dir, name, &st, 0) != 0) return failed();
    if (!S_ISREG(st.st_mode)) {
        look.seen = Seen::Unreadable;
        look.watchable = false;
        return look;
    }
    look.seen = Seen::Found;
    look.id = IdentityOf(st);
    return look;
}

// A change at 10 s is settled for a look taken at 13.5 s, but not for one taken at exactly 13 s.
bool RemarkFileLook::Settled(const FileIdentity& id, int64_t takenNs) { return id.changeNs + kSettleNs < takenNs; }

bool RemarkFileLook::Read(const std::string& folder, std::string_view stem, std::string& text) {
    text.clear();
    std::string bytes;
    if (file_write::readRegularFile(folder + fileName(stem), text_bounds::MaxBytes, &bytes) !=
        file_write::ReadStatus::Read)
        return false;
    text = rtf::FilePlainText(bytes);
    return true;
}
