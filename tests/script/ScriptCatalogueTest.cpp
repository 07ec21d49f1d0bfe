/*
 * Exercises MScriptManage, which keeps its script list in script/script.ini as a [head] section
 * with count and dcount and one [tN] section per slot holding name, index and del. The tests check
 * the catalogue's answers against the file itself, read through IniFile or as raw GBK bytes. They
 * cover deleted slots being reused before new ones are appended, missing keys reading as defaults,
 * long names coming back cut, names that could leave the folder being refused, and an unopened
 * catalogue doing nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/IniFile.h"
#include "platform/Text.h"
#include "script/ScriptCatalogue.h"
#include "tests/support/TempAppDir.h"

class ScriptManageTest : public ::testing::Test {
protected:
    TempAppDir dir;
    MScriptManage catalogue;
    // Members are built in declaration order, so folder and file must stay below dir, since each
    // is built from the one above it.
    std::string folder = dir.path() + "script/";
    IniFile file{folder + "script.ini"};

    // Open alone does not create script.ini; the first test relies on the file still being absent
    // until the first add.
    void SetUp() override { catalogue.Open(folder); }
};

TEST_F(ScriptManageTest, FirstScriptOnAMissingFile) {
    EXPECT_EQ(catalogue.GetCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "script.ini"));
    EXPECT_EQ(catalogue.AddScript("甲"), 1);
    EXPECT_EQ(file.ReadInteger("head", "count", -1), 1);
    EXPECT_EQ(file.ReadString("t1", "name", ""), "甲");
    EXPECT_EQ(file.ReadInteger("t1", "index", -1), 1);
    EXPECT_EQ(file.ReadInteger("t1", "del", -1), 0);
    // The file holds GBK, so the raw bytes are searched for the GBK form of the line, not the
    // UTF-8 one.
    EXPECT_NE(dir.readFile("script/script.ini").find(text::utf8ToGbk("name=甲")), std::string::npos);

    TScriptEntry e;
    EXPECT_TRUE(catalogue.ReadEntry(1, &e));
    EXPECT_EQ(e.name, "甲");
    EXPECT_EQ(e.index, 1);
    EXPECT_EQ(e.del, 0);
}

TEST_F(ScriptManageTest, DeletedSlotsAreReusedFirst) {
    for (const char* n : {"一", "二", "三"}) catalogue.AddScript(n);
    catalogue.DeleteScript(2);
    EXPECT_EQ(file.ReadInteger("head", "dcount", -1), 1);
    EXPECT_EQ(file.ReadString("t2", "name", ""), "二");  // a deleted slot keeps its name
    TScriptEntry e;
    // For a deleted slot ReadEntry returns false but still fills the entry, which is why del can
    // be checked next.
    EXPECT_FALSE(catalogue.ReadEntry(2, &e));
    EXPECT_EQ(e.del, 1);

    TScriptRecord rec;
    rec.name = "四";
    // Slot 2 is taken back instead of appending at 4, so dcount drops to 0 while count stays 3.
    EXPECT_EQ(catalogue.AddScript(&rec), 2);
    EXPECT_EQ(file.ReadInteger("head", "dcount", -1), 0);
    EXPECT_EQ(catalogue.GetCount(), 3);
    EXPECT_TRUE(catalogue.ReadEntry(2, &e));
    EXPECT_EQ(e.name, "四");
    EXPECT_EQ(e.index, 2);
    EXPECT_EQ(catalogue.AddScript("五"), 4);

    catalogue.RenameScript(3, "三改");
    EXPECT_TRUE(catalogue.ReadEntry(3, &e));
    EXPECT_EQ(e.name, "三改");
    EXPECT_EQ(e.index, 3);
}

TEST_F(ScriptManageTest, DefaultsAndDamagedCounts) {
    // count=2 and dcount=1 with no slot marked del=1, t1 lacking name and del, and t2 holding
    // index 7 although it is slot 2.
    dir.writeFile("script/script.ini", text::utf8ToGbk("[head]\r\ncount=2\r\ndcount=1\r\n[t1]\r\nindex=1\r\n[t2]\r\n"
                                                       "name=乙\r\nindex=7\r\ndel=0\r\n"));
    TScriptEntry e;
    EXPECT_TRUE(catalogue.ReadEntry(1, &e));  // no name, no del
    EXPECT_EQ(e.name, "脚本");
    EXPECT_EQ(e.index, 1);
    EXPECT_TRUE(catalogue.ReadEntry(2, &e));
    EXPECT_EQ(e.index, 7);  // the stored index, as it is
    EXPECT_TRUE(catalogue.ReadEntry(9, &e));  // a slot without a section reads as defaults
    EXPECT_EQ(e.name, "脚本");

    // dcount says one slot is deleted but none is marked: nothing stored, dcount lowered.
    EXPECT_EQ(catalogue.AddScript("丙"), 0);
    EXPECT_EQ(file.ReadInteger("head", "dcount", -1), 0);
    EXPECT_EQ(catalogue.GetCount(), 2);
    EXPECT_EQ(catalogue.AddScript("丙"), 3);
}

TEST_F(ScriptManageTest, LongNamesReadBackCutAtWholeCharacters) {
    std::string han;
    for (int i = 0; i < 32; ++i) han += "命";
    // 32 two-byte characters make 64 GBK bytes and 70 letters make 70 bytes; at most 63 bytes come
    // back, so the 32nd character, whose second byte would be the 64th, is dropped whole, leaving
    // 62.
    catalogue.AddScript(han);
    catalogue.AddScript(std::string(70, 'a'));
    TScriptEntry e;
    EXPECT_TRUE(catalogue.ReadEntry(1, &e));
    EXPECT_EQ(text::charCount(e.name), 31);  // 62 GBK bytes
    EXPECT_TRUE(catalogue.ReadEntry(2, &e));
    EXPECT_EQ(e.name, std::string(63, 'a'));
}

TEST_F(ScriptManageTest, NamesThatWouldLeaveTheScriptFolderAreRefused) {
    const std::string bad[] = {"", ".", "..", "../dat/x", "a/b", "a\\b", std::string("a\0b", 3), "a\r\nb"};
    for (const std::string& n : bad) {
        EXPECT_FALSE(IsSafeScriptName(n)) << n;
        EXPECT_EQ(ScriptFilePath(folder, n), "");
        EXPECT_EQ(catalogue.AddScript(n), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "script.ini"));

    // Dots are refused only as the whole name; inside or before other characters they pass, and so
    // do spaces.
    for (const char* n : {"命宫简析", "a.b", "..a", "流年 示例"}) EXPECT_TRUE(IsSafeScriptName(n)) << n;
    EXPECT_EQ(ScriptFilePath(folder, "命宫简析"), folder + "命宫简析.lua");

    EXPECT_EQ(catalogue.AddScript("好"), 1);
    EXPECT_FALSE(catalogue.RenameScript(1, "../坏"));
    EXPECT_EQ(file.ReadString("t1", "name", ""), "好");
}

// Without Open there is no folder, so the count is 0, reads fail and an add stores nothing and
// returns 0.
TEST(ScriptManageUnopened, ReadsNothingAndWritesNothing) {
    MScriptManage c;
    TScriptEntry e;
    EXPECT_EQ(c.GetCount(), 0);
    EXPECT_FALSE(c.ReadEntry(1, &e));
    EXPECT_EQ(c.AddScript("甲"), 0);
}
