// What tells one state of a file from another without reading it: its device and inode, its size, and
// its change and modification times to the nanosecond. A file replaced through a work file has a new
// inode; one edited in place has a new change time, even when the editor sets the modification time back.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

struct FileIdentity {
    uint64_t device = 0, inode = 0;
    int64_t size = -1;  // -1: there is no file
    int64_t changeNs = 0, modifyNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path (a link counts as its target); no file when there is none.
FileIdentity IdentityOf(const std::string& path);
// The identity a stat result describes.
FileIdentity IdentityOf(const struct stat& st);

// Whether any later change of the file is sure to give it another identity: file times move in clock
// ticks, so a change within the tick of the last one can keep every part of it. takenNs is the time
// (CurrentTimeNs) read before the identity was taken.
bool IdentityIsSettled(const FileIdentity& id, int64_t takenNs);
int64_t CurrentTimeNs();
