// Tells which files of one folder were changed, made, removed or renamed since it was last asked,
// through the kernel's file notifications, so what was kept from those files needs no look at each.
// The notifications see only changes made on this machine through this folder's entries: a network
// or FUSE file system's files changed elsewhere, and a file changed through a second hard link in
// another folder or through a symbolic link's target, go unreported. SeesEveryChange says whether
// the folder is one where the first cannot happen; the rest is the caller's to rule out per file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class FolderWatch {
public:
    FolderWatch() = default;
    ~FolderWatch() { Stop(); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Starts watching the folder (ending any earlier watch). False when the system cannot watch it.
    bool Start(const std::string& folder);
    void Stop();
    bool Active() const { return fd_ >= 0; }
    const std::string& Folder() const { return folder_; }
    // Whether the watched folder is a real folder (no symbolic link) on a local file system.
    bool SeesEveryChange() const { return Active() && local_; }

    // The names of the files touched since the last call (repeats possible). False when the watch
    // lost track (too many changes at once, the folder itself removed, moved or unmounted): it has
    // stopped, and any file may have changed.
    bool Changes(std::vector<std::string>& names);

    // The type of the file system a folder lies on (statfs's f_type), nothing when unknown. Tests
    // put another in its place (an empty function restores the system's).
    using TypeOf = std::function<std::optional<long long>(const std::string& folder)>;
    static void SetFileSystemTypeOf(TypeOf typeOf);
    // The seam for as long as it lives, so a test that fails half way leaves the system's in place.
    class FileSystemTypeFor {
    public:
        explicit FileSystemTypeFor(TypeOf typeOf) { SetFileSystemTypeOf(std::move(typeOf)); }
        ~FileSystemTypeFor() { SetFileSystemTypeOf({}); }
        FileSystemTypeFor(const FileSystemTypeFor&) = delete;
        FileSystemTypeFor& operator=(const FileSystemTypeFor&) = delete;
    };
    // The local disk and memory file systems, whose notifications see every change made to them.
    static bool LocalFileSystem(long long type);
    // Whether a folder lies on one of them (by the seam's type while a test has set one).
    static bool OnLocalFileSystem(const std::string& folder);

private:
    int fd_ = -1;
    bool local_ = false;
    std::string folder_;
};
