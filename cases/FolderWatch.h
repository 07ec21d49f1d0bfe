// Tells which files of one folder were changed, made, removed or renamed since it was last asked,
// through the kernel's file notifications, so texts kept from those files need no look at each file.
#pragma once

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

    // The names of the files touched since the last call (repeats possible). False when the watch
    // lost track (too many changes at once, the folder itself removed, moved or unmounted): it has
    // stopped, and any file may have changed.
    bool Changes(std::vector<std::string>& names);

private:
    int fd_ = -1;
    std::string folder_;
};
