// One look at a remark file: what it finds at the name, and whether the folder's watch can vouch for
// the file; and when an identity has settled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "cases/RemarkFileLook.h"
#include "tests/support/TempAppDir.h"

namespace fs = std::filesystem;

namespace {

using Seen = RemarkFileLook::Seen;

TEST(RemarkFileLookTest, SeesWhatIsAtTheNameAndWhetherTheWatchCanVouchForIt) {
    TempAppDir dir;
    const std::string folder = dir.path() + "Terav_f/";
    const std::string file = folder + "r.rtf";
    struct Row {
        const char* what;
        std::function<void()> make;
        Seen seen;
        bool watchable;
    };
    const Row rows[] = {
        {"a regular file", [&] { dir.writeFile("Terav_f/r.rtf", "评语"); }, Seen::Found, true},
        {"no file", [] {}, Seen::Missing, false},
        {"a file with a second hard link",
         [&] {
             dir.writeFile("other.rtf", "评语");
             fs::create_hard_link(dir.path() + "other.rtf", file);
         },
         Seen::Found, false},
        {"a link to a file", [&] {
             dir.writeFile("other.rtf", "评语");
             fs::create_symlink(dir.path() + "other.rtf", file);
         },
         Seen::Found, false},
        {"a link to nothing", [&] { fs::create_symlink(dir.path() + "none.rtf", file); }, Seen::Missing, false},
        {"a folder", [&] { fs::create_directory(file); }, Seen::Unreadable, false},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, Seen::Unreadable, false},
        {"a link to a device", [&] { fs::create_symlink("/dev/null", file); }, Seen::Unreadable, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(file);
        fs::remove(dir.path() + "other.rtf");
        ASSERT_NO_FATAL_FAILURE(row.make());
        const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folderFd, 0);
        const RemarkFileLook look = RemarkFileLook::At(folderFd, "r");
        ::close(folderFd);
        EXPECT_EQ(look.seen, row.seen);
        EXPECT_EQ(look.watchable, row.watchable);
        if (row.seen == Seen::Found) {
            EXPECT_EQ(look.id, IdentityOf(file)) << "the identity of the file the name leads to";
            std::string text;
            EXPECT_TRUE(RemarkFileLook::Read(folder, "r", text));
            EXPECT_EQ(text, "评语");
        }
    }
}

// A change within one tick of the coarsest file-system clock (2 s) can keep every part of an identity:
// only one taken longer after the last change vouches for the text.
TEST(RemarkFileLookTest, AnIdentitySettlesOnceItsChangeIsLongerAgoThanAClockTick) {
    constexpr int64_t kSecond = 1'000'000'000;
    const FileIdentity id{1, 2, 3, 100 * kSecond, 100 * kSecond};
    const struct {
        int64_t taken;
        bool settled;
    } rows[] = {{100 * kSecond, false}, {102 * kSecond, false}, {103 * kSecond, false}, {103 * kSecond + 1, true},
                {200 * kSecond, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.taken);
        EXPECT_EQ(RemarkFileLook::Settled(id, row.taken), row.settled);
    }
}

}  // namespace
