#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "platform/AppPaths.h"
#include "platform/FileWrite.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"
#include "tests/support/TempAppDir.h"

TEST(IniFile, TwoObjectsSeeEachOtherAtOnce) {
    TempAppDir dir;
    IniFile a(dir.dat("zdinit.ini")), b(dir.dat("zdinit.ini"));
    EXPECT_EQ(b.ReadInteger("window", "left", -1), -1);
    ASSERT_TRUE(a.WriteInteger("window", "left", 10));
    EXPECT_EQ(b.ReadInteger("window", "left", -1), 10);
    ASSERT_TRUE(a.WriteString("classes", "0", "家人"));
    ASSERT_TRUE(b.EraseSection("classes"));
    ASSERT_TRUE(a.WriteInteger("window", "top", 20));
    EXPECT_FALSE(a.SectionExists("classes"));
    EXPECT_FALSE(b.SectionExists("CLASSES"));
    EXPECT_EQ(b.ReadInteger("window", "top", 0), 20);
}

TEST(IniFile, ValuesAndNames) {
    TempAppDir dir;
    dir.writeFile("dat/set.ini",
                  "[Terav]\r\nTG5=0x1F\r\nhexd=$10\r\nbad=12abc\r\nflag=2\r\nf=116.5\r\nq=\"  x \"\r\n"
                  "garbage line without equals\r\n; comment=1\r\n");
    IniFile ini(dir.dat("set.ini"));
    EXPECT_EQ(ini.ReadInteger("terav", "tg5", 0), 31);
    EXPECT_EQ(ini.ReadInteger("TERAV", "hexd", 0), 16);
    EXPECT_EQ(ini.ReadInteger("terav", "bad", 7), 7);
    EXPECT_TRUE(ini.ReadBool("terav", "flag", false));
    EXPECT_FALSE(ini.ReadBool("terav", "missing", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("terav", "f", 0), 116.5);
    EXPECT_EQ(ini.ReadString("terav", "q", ""), "  x ");
    EXPECT_EQ(ini.ReadString("terav", "comment", "d"), "d");
    EXPECT_EQ(ini.ReadSection("terav"), (std::vector<std::string>{"TG5", "hexd", "bad", "flag", "f", "q"}));

    // Writing keeps the file's spelling of the name and the other lines.
    ASSERT_TRUE(ini.WriteInteger("TERAV", "tg5", 1));
    std::string raw = dir.readFile("dat/set.ini");
    EXPECT_NE(raw.find("TG5=1\r\n"), std::string::npos);
    EXPECT_NE(raw.find("garbage line without equals\r\n"), std::string::npos);

    // The whole file at once reads as the single lookups do; a key before any section belongs to none.
    dir.writeFile("dat/all.ini", "stray=1\r\n[a]\r\nk = \"v\" \r\n;k=2\r\nK=3\r\n[ b ]\r\n[A]\r\nx=\r\n");
    using KV = std::vector<std::pair<std::string, std::string>>;
    auto all = IniFile(dir.dat("all.ini")).ReadAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "a");
    EXPECT_EQ(all[0].keys, (KV{{"k", "v"}, {"K", "3"}}));
    EXPECT_EQ(all[1].name, "b");
    EXPECT_TRUE(all[1].keys.empty());
    EXPECT_EQ(all[2].keys, (KV{{"x", ""}}));
}

TEST(IniFile, ChineseIsGbkOnDiskAndKeysKeepOrder) {
    TempAppDir dir;
    IniFile ini(dir.dat("address.ini"));
    ASSERT_TRUE(ini.WriteString("福建省", "福州市", "119:18*26:05"));
    ASSERT_TRUE(ini.WriteString("福建省", "厦门市", "118:06*24:27"));
    ASSERT_TRUE(ini.WriteString("北京市", "东城区", "116:25*39:55"));
    ASSERT_TRUE(ini.WriteString("福建省", "泉州市", "118:36*24:54"));
    std::string raw = dir.readFile("dat/address.ini");
    EXPECT_NE(raw.find(text::utf8ToGbk("[福建省]\r\n福州市=119:18*26:05\r\n")), std::string::npos);
    EXPECT_EQ(ini.ReadSection("福建省"), (std::vector<std::string>{"福州市", "厦门市", "泉州市"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"福建省", "北京市"}));
    EXPECT_EQ(ini.ReadString("福建省", "厦门市", ""), "118:06*24:27");
    EXPECT_EQ(ini.ReadSectionValues("北京市"), (std::vector<std::string>{"东城区=116:25*39:55"}));
    ASSERT_TRUE(ini.DeleteKey("福建省", "厦门市"));
    EXPECT_FALSE(ini.ValueExists("福建省", "厦门市"));
}

TEST(IniFile, FloatsAsPercent15g) {
    TempAppDir dir;
    IniFile ini(dir.dat("zdinit.ini"));
    ASSERT_TRUE(ini.WriteFloat("CommAddr", "fLong", static_cast<float>(116.4)));
    EXPECT_NE(dir.readFile("dat/zdinit.ini").find("fLong=116.400001525879"), std::string::npos);
}

TEST(IniFile, MissingFileAndUnwritableFolder) {
    TempAppDir dir;
    IniFile missing(dir.path() + "nofolder/x.ini");
    EXPECT_EQ(missing.ReadString("a", "b", "def"), "def");
    EXPECT_EQ(missing.ReadSection("a").size(), 0u);
    // The folder is never created.
    EXPECT_FALSE(missing.WriteString("a", "b", "c"));
    EXPECT_EQ(missing.ReadString("a", "b", "def"), "def");

    if (geteuid() != 0) {  // root writes anywhere
        chmod(dir.dat().c_str(), 0555);
        IniFile ro(dir.dat("ro.ini"));
        EXPECT_FALSE(ro.WriteInteger("a", "b", 1));
        chmod(dir.dat().c_str(), 0755);
    }
}

// Only a regular file is read: a pipe or a device at the name reads as no file (a plain read would
// wait for a writer, or never end), and a file too large for settings is neither read nor replaced.
TEST(IniFile, OnlyRegularFilesWithinTheBoundAreRead) {
    namespace fs = std::filesystem;
    TempAppDir dir;
    ASSERT_EQ(::mkfifo(dir.dat("pipe.ini").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.dat("zero.ini"));
    dir.writeFile("dat/big.ini", "[a]\r\nb=1\r\n");
    fs::resize_file(dir.dat("big.ini"), text_bounds::MaxBytes + 1);  // sparse: nothing is written
    for (const char* name : {"pipe.ini", "zero.ini", "big.ini"}) {
        SCOPED_TRACE(name);
        IniFile ini(dir.dat(name));
        EXPECT_EQ(ini.ReadString("a", "b", "def"), "def");
        EXPECT_TRUE(ini.ReadAll().empty());
    }
    // The pipe gives way to the written file; the large file stays as it was.
    EXPECT_TRUE(IniFile(dir.dat("pipe.ini")).WriteString("a", "b", "2"));
    EXPECT_EQ(IniFile(dir.dat("pipe.ini")).ReadString("a", "b", ""), "2");
    EXPECT_FALSE(IniFile(dir.dat("big.ini")).WriteString("a", "b", "2"));
    EXPECT_EQ(fs::file_size(dir.dat("big.ini")), static_cast<uintmax_t>(text_bounds::MaxBytes + 1));
}

TEST(IniFile, FailedWriteKeepsTheOldContents) {
    TempAppDir dir;
    std::string old = "[address]\r\n";
    for (int i = 0; i < 100; ++i) old += "place" + std::to_string(i) + "=120:0*30:0\r\n";
    dir.writeFile("dat/address.ini", old);
    // A full disk: no file may grow past 1 KiB for the moment.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = IniFile(dir.dat("address.ini")).WriteString("address", "new", "1:0*2:0");
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(dir.readFile("dat/address.ini"), old);
    for (const auto& e : std::filesystem::directory_iterator(dir.dat()))
        EXPECT_EQ(e.path().filename(), "address.ini");  // no work file left behind

    // A write that succeeds keeps the file's mode, and a link to the file stays a link.
    chmod(dir.dat("address.ini").c_str(), 0640);
    std::filesystem::create_symlink(dir.dat("address.ini"), dir.dat("link.ini"));
    ASSERT_TRUE(IniFile(dir.dat("link.ini")).WriteString("address", "new", "1:0*2:0"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.dat("link.ini")));
    EXPECT_EQ(IniFile(dir.dat("address.ini")).ReadString("address", "new", ""), "1:0*2:0");
    struct stat st {};
    ASSERT_EQ(stat(dir.dat("address.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AppPaths, OverriddenByEnvironment) {
    TempAppDir dir;
    EXPECT_EQ(app_paths::AppDir(), dir.path());
    EXPECT_EQ(app_paths::DatDir(), dir.path() + "dat/");
    EXPECT_EQ(app_paths::RemarkDir(), dir.path() + "Terav_f/");
}

TEST(IniFile, TwoProcessesWritingOneFileLoseNoWrite) {
    TempAppDir dir;
    const std::string path = dir.dat("zdinit.ini");
    constexpr int kWrites = 500;
    // Each process adds its own keys; without the lock one's read-modify-write drops the other's key.
    // A writer kept waiting past the lock's patience is told so (false) and writes again, as a caller
    // would: on a loaded machine the other writer may hold the lock that long, and no write may be
    // lost either way.
    auto writer = [&](const char* section) {
        IniFile ini(path);
        for (int i = 0; i < kWrites; ++i) {
            int refusals = 0;
            while (!ini.WriteInteger(section, "k" + std::to_string(i), i))
                if (++refusals == 20) return false;
        }
        return true;
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(writer("child") ? 0 : 1);
    const bool parentOk = writer("parent");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(parentOk);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadSection("child").size(), static_cast<size_t>(kWrites));
    EXPECT_EQ(ini.ReadSection("parent").size(), static_cast<size_t>(kWrites));
    for (const auto& e : std::filesystem::directory_iterator(dir.dat()))
        EXPECT_EQ(e.path().filename(), "zdinit.ini");  // no work file left behind
}

TEST(IniFile, SnapshotLooksUpAsTheSingleReadsAndKeepsItsRead) {
    TempAppDir dir;
    IniFile ini(dir.dat("set.ini"));
    EXPECT_EQ(ini.ReadSnapshot().ReadInteger("terav", "tg5", 7), 7);  // no file: defaults
    dir.writeFile("dat/set.ini", "[terav]\r\nTG5=1\r\nf=2.5\r\n[TERAV]\r\ntg5=2\r\ntg7=3\r\n[set]\r\nbCellColor=0\r\n");
    const IniSnapshot snap = ini.ReadSnapshot();
    // The first section of a name is the one read, as the single reads do.
    EXPECT_EQ(snap.ReadInteger("Terav", "tg5", 0), 1);
    EXPECT_EQ(snap.ReadInteger("terav", "tg7", 9), 9);
    EXPECT_EQ(ini.ReadInteger("terav", "tg7", 9), 9);
    EXPECT_FALSE(snap.ReadBool("SET", "bcellcolor", true));
    EXPECT_DOUBLE_EQ(snap.ReadFloat("terav", "f", 0), 2.5);
    EXPECT_TRUE(snap.ValueExists("terav", "F"));
    EXPECT_FALSE(snap.SectionExists("other"));
    // A snapshot keeps what it read; the next one sees the change.
    ASSERT_TRUE(ini.WriteInteger("terav", "tg5", 5));
    EXPECT_EQ(snap.ReadInteger("terav", "tg5", 0), 1);
    EXPECT_EQ(ini.ReadSnapshot().ReadInteger("terav", "tg5", 0), 5);
}

TEST(FileWrite, TheWorkFileIsExclusiveAndNothingIsWrittenInPlace) {
    TempAppDir dir;
    namespace fs = std::filesystem;
    const std::string outside = dir.path() + "victim.txt";
    dir.writeFile("victim.txt", "untouched");
    // A link planted at a work name a writer could once foresee is never followed.
    dir.writeFile("dat/prt_temp.rtf", "old");
    fs::create_symlink(outside, dir.dat("prt_temp.rtf.tmp"));
    ASSERT_TRUE(file_write::replaceFile(dir.dat("prt_temp.rtf"), "{\\rtf1 new}"));
    EXPECT_EQ(dir.readFile("dat/prt_temp.rtf"), "{\\rtf1 new}");
    EXPECT_EQ(dir.readFile("victim.txt"), "untouched");

    // A name that leaves no room for a work name's suffix is written and copied all the same.
    const std::string longName = dir.dat(std::string(251, 'n') + ".rtf");
    ASSERT_TRUE(file_write::replaceFile(longName, "long"));
    ASSERT_TRUE(file_write::copyFile(longName, dir.dat("copy.rtf")));
    ASSERT_TRUE(file_write::copyFile(dir.dat("copy.rtf"), longName));
    EXPECT_EQ(dir.readFile("dat/copy.rtf"), "long");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.dat())) names.insert(e.path().filename().string());
    // No work file left behind; the planted link stays as it was.
    EXPECT_EQ(names, (std::set<std::string>{"prt_temp.rtf", "prt_temp.rtf.tmp", "copy.rtf", fs::path(longName).filename()}));
    EXPECT_TRUE(fs::is_symlink(dir.dat("prt_temp.rtf.tmp")));

    if (geteuid() != 0) {  // root writes anywhere
        // A folder we may not write: the save fails and the file stays as it was.
        chmod(dir.dat().c_str(), 0555);
        EXPECT_FALSE(file_write::replaceFile(dir.dat("prt_temp.rtf"), "in place"));
        chmod(dir.dat().c_str(), 0755);
        EXPECT_EQ(dir.readFile("dat/prt_temp.rtf"), "{\\rtf1 new}");
    }
}
