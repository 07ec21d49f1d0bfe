// The folder watch: what it reports, and where it can vouch for every change (the file system's type
// through its seam, so no network share is needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/FolderWatch.h"
#include "tests/support/TempAppDir.h"

namespace fs = std::filesystem;

TEST(FolderWatch, ReportsTheFilesTouchedSinceItWasLastAsked) {
    TempAppDir dir;
    const std::string folder = dir.path() + "Terav_f/";
    FolderWatch watch;
    ASSERT_TRUE(watch.Start(folder));
    std::vector<std::string> names;
    EXPECT_TRUE(watch.Changes(names));
    EXPECT_TRUE(names.empty());
    std::ofstream(folder + "a.rtf") << "x";
    fs::rename(folder + "a.rtf", folder + "b.rtf");
    EXPECT_TRUE(watch.Changes(names));
    EXPECT_NE(std::find(names.begin(), names.end(), "a.rtf"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "b.rtf"), names.end());
    // The folder itself moved away: the watch has lost track.
    fs::rename(folder, dir.path() + "moved");
    EXPECT_FALSE(watch.Changes(names));
    EXPECT_FALSE(watch.Active());
}

TEST(FolderWatch, SeesEveryChangeOnlyOnALocalFileSystemThroughNoLink) {
    TempAppDir dir;
    const std::string folder = dir.path() + "Terav_f/";
    fs::create_directory_symlink(folder, dir.path() + "linked_f");
    struct Row {
        const char* what;
        long long type;
        std::string folder;
        bool sees;
    };
    const Row rows[] = {
        {"ext4", 0xEF53, folder, true},
        {"tmpfs", 0x01021994, folder, true},
        {"NFS", 0x6969, folder, false},
        {"SMB", 0xFE534D42, folder, false},
        {"FUSE", 0x65735546, folder, false},
        {"a local folder reached through a link", 0xEF53, dir.path() + "linked_f/", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const FolderWatch::FileSystemTypeFor typeOf([&](const std::string&) { return row.type; });
        FolderWatch watch;
        ASSERT_TRUE(watch.Start(row.folder));
        EXPECT_EQ(watch.SeesEveryChange(), row.sees);
    }
}
