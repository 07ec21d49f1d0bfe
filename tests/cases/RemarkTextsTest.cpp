// What the remark searches keep and read, tried as a user's folder can make them: deleted cases,
// remark files and kept files that are no plain files or too large to read, rows that cannot be read,
// folders the watch cannot vouch for, and a flush that fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cases/CaseSearch.h"
#include "cases/CaseStore.h"
#include "cases/KeptRemarkTexts.h"
#include "cases/SqlDb.h"
#include "cases/StoreFiles.h"
#include "platform/FolderWatch.h"
#include "tests/cases/FileTimeClock.h"
#include "tests/support/TempAppDir.h"

namespace fs = std::filesystem;

namespace {

using Ids = std::vector<int>;

// Words a case's remark file holds and its remark column lacks (one apostrophe is enough for the
// column to differ), and a word only the column holds.
constexpr const char* kFileWords = "秘密的话 it's";
constexpr const char* kColumnWord = "栏目里的字";

void sql(const std::string& db, const std::string& statement) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
    sqlite3_close(h);
}

std::string fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Files under dat/ that hold the text.
std::vector<std::string> datFilesHolding(const TempAppDir& dir, const std::string& text) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir.dat()))
        if (e.is_regular_file() && fileBytes(e.path()).find(text) != std::string::npos)
            found.push_back(e.path().filename().string());
    return found;
}

// Cases 1..3, their remark files holding their own words, case 2's also kFileWords.
class RemarkTextsTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
        for (int i = 1; i <= 3; ++i) {
            TRecordData r;
            r.name = "人" + std::to_string(i);
            r.remarkFile = "r" + std::to_string(i);
            r.remarkText = "评语" + std::to_string(i) + (i == 2 ? std::string(" ") + kColumnWord : "");
            ASSERT_EQ(store.AddRecord(&r), i);
            dir.writeFile("Terav_f/r" + std::to_string(i) + ".rtf",
                          "评语" + std::to_string(i) + (i == 2 ? std::string(" ") + kFileWords : ""));
        }
    }
    Ids fuzzy(MRecordBase& s, const std::string& word) {
        Ids ids{99};
        EXPECT_TRUE(s.FuzzySearch({word}, ids)) << s.lastMessage;
        return ids;
    }
    // A search in this run and one in the next, so the kept file holds case 2's file words.
    void SearchTwice() {
        EXPECT_EQ(fuzzy(store, "秘密"), Ids{2});
        MRecordBase next;
        ASSERT_EQ(next.Open(dir.dat("Terav.db"), false), 0);
        EXPECT_EQ(fuzzy(next, "秘密"), Ids{2});
        ASSERT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{"Terav_f.idx"});
    }
    ClockAt clock;  // files written in the test count as long unchanged
    TempAppDir dir;
    MRecordBase store;
};

// However a case goes, no file under dat/ keeps its remark words: not the kept texts, not the free
// pages of the database.
struct DeletedCaseWay {
    const char* what;
    void (*before)(RemarkTextsTest& t);  // ahead of the searches
    bool (*remove)(RemarkTextsTest& t);
};

void PrintTo(const DeletedCaseWay& way, std::ostream* out) { *out << way.what; }

class DeletedCaseTest : public RemarkTextsTest, public ::testing::WithParamInterface<DeletedCaseWay> {};

TEST_P(DeletedCaseTest, LeavesNoneOfItsRemarkWordsUnderDat) {
    ASSERT_NO_FATAL_FAILURE(GetParam().before(*this));
    ASSERT_NO_FATAL_FAILURE(SearchTwice());
    ASSERT_TRUE(GetParam().remove(*this)) << store.lastMessage;
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    EXPECT_EQ(datFilesHolding(dir, kColumnWord), std::vector<std::string>{});
    // What the store still has in memory does not bring them back.
    Ids ids;
    store.FuzzySearch({"评语"}, ids);
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DeletedCaseTest,
    ::testing::Values(
        DeletedCaseWay{"deleting_the_case", [](RemarkTextsTest&) {},
                       [](RemarkTextsTest& t) {
                           const bool ok = t.store.DeleteRecord(2).Done();
                           fs::remove(t.dir.path() + "Terav_f/r2.rtf");  // as the window does after the row
                           return ok;
                       }},
        DeletedCaseWay{"deleting_every_case", [](RemarkTextsTest&) {},
                       [](RemarkTextsTest& t) { return t.store.DeleteAll(); }},
        DeletedCaseWay{"restoring_a_backup_made_before_the_words",
                       [](RemarkTextsTest& t) {
                           const std::string db = t.dir.dat("Terav.db");
                           fs::create_directories(t.dir.path() + "backup");
                           sql(db, "pragma secure_delete=on; update case_data set remarkText='评语2' where id=2;");
                           fs::rename(t.dir.path() + "Terav_f/r2.rtf", t.dir.path() + "r2.rtf");
                           ASSERT_TRUE(t.store.Backup(t.dir.path() + "backup/")) << t.store.lastMessage;
                           fs::rename(t.dir.path() + "r2.rtf", t.dir.path() + "Terav_f/r2.rtf");
                           sql(db, std::string("update case_data set remarkText='评语2 ") + kColumnWord + "' where id=2;");
                       },
                       [](RemarkTextsTest& t) { return t.store.Restore(t.dir.path() + "backup/"); }},
        DeletedCaseWay{"compacting_after_another_program_deleted_the_case", [](RemarkTextsTest&) {},
                       [](RemarkTextsTest& t) {
                           sql(t.dir.dat("Terav.db"), "delete from case_data where id=2;");
                           fs::remove(t.dir.path() + "Terav_f/r2.rtf");
                           return t.store.Compact({}) == 2;
                       }}),
    [](const ::testing::TestParamInfo<DeletedCaseWay>& info) { return std::string(info.param.what); });

// Remark files the bounded reader refuses (larger than a window loads, no regular file) are
// answered by the stored remark text, without reading them.
TEST_F(RemarkTextsTest, RemarkFilesTheReaderRefusesAreAnsweredByTheStoredText) {
    const std::string file = dir.path() + "Terav_f/r1.rtf";
    struct Kind {
        const char* what;
        std::function<void()> make;
    };
    const Kind kinds[] = {
        {"64 MB", [&] {
             dir.writeFile("Terav_f/r1.rtf", "");
             ASSERT_EQ(::truncate(file.c_str(), 64LL << 20), 0);
         }},
        {"a sparse 100 GB file", [&] {
             dir.writeFile("Terav_f/r1.rtf", "");
             ASSERT_EQ(::truncate(file.c_str(), 100LL << 30), 0);
         }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", file); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        fs::remove(file);
        fs::remove(dir.dat("Terav_f.idx"));
        ASSERT_NO_FATAL_FAILURE(kind.make());
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        MRecordBase run;
        ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
        EXPECT_EQ(fuzzy(run, "评语1"), Ids{1});
        TSearchCondition c;
        c.bRemark = 1;
        c.remark = "评语1";
        Ids ids;
        EXPECT_TRUE(run.Search(c, ids));
        EXPECT_EQ(ids, Ids{1});
        EXPECT_EQ(run.RemarkFilesRead(), 2u) << "the two other files only";
        getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 << 10) << "KB more at the peak";
    }
}

// A kept file that is no regular file of a size its entries explain is passed over, the search
// answering as without it, and replaced by one of the program's own.
TEST_F(RemarkTextsTest, AKeptFileThatIsNoUsableFileIsPassedOverAndRewritten) {
    const std::string kept = dir.dat("Terav_f.idx");
    struct Kind {
        const char* what;
        std::function<void()> make;
    };
    const Kind kinds[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0); }},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", kept); }},
        {"a sparse 100 GB file", [&] {
             dir.writeFile("dat/Terav_f.idx", "");
             ASSERT_EQ(::truncate(kept.c_str(), 100LL << 30), 0);
         }},
        {"a file of the program's own kind cut short", [&] {
             ASSERT_NO_FATAL_FAILURE(SearchTwice());
             const std::string bytes = dir.readFile("dat/Terav_f.idx");
             dir.writeFile("dat/Terav_f.idx", bytes.substr(0, bytes.size() - 1));
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        fs::remove(kept);
        ASSERT_NO_FATAL_FAILURE(kind.make());
        MRecordBase run;
        ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
        EXPECT_EQ(fuzzy(run, "秘密"), Ids{2});
        EXPECT_EQ(fuzzy(run, "评语3"), Ids{3});
        EXPECT_EQ(run.RemarkFilesRead(), 3u);
        struct stat st;
        ASSERT_EQ(::lstat(kept.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_LT(st.st_size, 4096);
    }
}

// A row whose remark column is larger than a connection reads is left out, and the search says so;
// every other case is searched.
TEST_F(RemarkTextsTest, ARowThatCannotBeReadIsLeftOutAndNamed) {
    for (int i = 4; i <= 6; ++i) {
        TRecordData r;
        r.name = "人" + std::to_string(i);
        r.remarkFile = "r" + std::to_string(i);
        r.remarkText = "评语" + std::to_string(i);
        ASSERT_EQ(store.AddRecord(&r), i);
    }
    sql(dir.dat("Terav.db"), "update case_data set remarkText=cast(zeroblob(40000000) as text) where id in (2, 5);");
    const std::string message = "有 2 个案例无法读取，查找结果不含这些案例（编号 2, 5）！";
    Ids ids;
    EXPECT_FALSE(store.FuzzySearch({"人"}, ids));
    EXPECT_EQ(store.lastMessage, message);
    EXPECT_EQ(ids, (Ids{1, 3, 4, 6}));
    TSearchCondition c;
    c.bRemark = 1;
    c.remark = "评语";
    store.lastMessage.clear();
    EXPECT_FALSE(store.Search(c, ids));
    EXPECT_EQ(store.lastMessage, message);
    EXPECT_EQ(ids, (Ids{1, 3}));  // the files of cases 4 to 6 are missing
    // A search that needs no remark column reads those rows as any other.
    c = {};
    c.nameMode = 1;
    c.name = "人";
    EXPECT_TRUE(store.Search(c, ids));
    EXPECT_EQ(ids, (Ids{1, 2, 3, 4, 5, 6}));
}

// The watch stands for the files only where it sees every change: a local file system, a file that
// is no link and has no second hard link. Elsewhere each file is looked at at every search, so a
// write through a link from outside the folder is found by the next search.
TEST_F(RemarkTextsTest, TheWatchIsTrustedOnlyWhereItSeesEveryChange) {
    constexpr long long kExt4 = 0xEF53, kNfs = 0x6969;
    const std::string outside = dir.path() + "outside.rtf";
    const std::string file = dir.path() + "Terav_f/r1.rtf";
    struct Row {
        const char* what;
        long long type;
        std::function<void()> link;  // before the first search
        bool seen;
    };
    const Row rows[] = {
        {"a network file system", kNfs, [] {}, true},
        {"a file with a second hard link outside the folder", kExt4,
         [&] { fs::create_hard_link(file, outside); }, true},
        {"a link to a file outside the folder", kExt4,
         [&] {
             fs::rename(file, outside);
             fs::create_symlink(outside, file);
         },
         true},
        // What the README says the watch cannot see: a hard link made after the file was looked at.
        {"a local file system", kExt4, [] {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(outside);
        fs::remove(file);
        dir.writeFile("Terav_f/r1.rtf", "评语1 旧的");
        const FolderWatch::FileSystemTypeFor typeOf([&](const std::string&) { return row.type; });
        row.link();
        MRecordBase run;
        ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
        EXPECT_EQ(fuzzy(run, "旧的"), Ids{1});
        if (!fs::exists(outside)) fs::create_hard_link(file, outside);
        {
            std::ofstream through(outside, std::ios::binary | std::ios::trunc);
            through << "评语1 新的";
        }
        EXPECT_EQ(fuzzy(run, "新的"), row.seen ? Ids{1} : Ids{});
    }
}

// A replace whose flush fails leaves the live file as it was, and the message says why.
TEST_F(RemarkTextsTest, ACompactionWhoseFlushFailsLeavesTheLiveFileUntouched) {
    ASSERT_TRUE(store.DeleteRecord(1));
    const std::string live = dir.readFile("dat/Terav.db");
    store_files::SetFileFlush([](int) {
        errno = EIO;
        return false;
    });
    EXPECT_EQ(store.Compact({}), 0);
    store_files::SetFileFlush({});
    EXPECT_EQ(store.lastMessage.rfind("整理数据失败，数据没有改动！\n无法把文件写到磁盘（", 0), 0u) << store.lastMessage;
    EXPECT_NE(store.lastMessage.find("（磁盘读写错误）"), std::string::npos) << store.lastMessage;
    EXPECT_TRUE(dir.readFile("dat/Terav.db") == live) << "Terav.db changed";
    EXPECT_FALSE(fs::exists(dir.dat("Terav_back.db")));
    TRecordData r;
    EXPECT_TRUE(store.LoadRecord(3, &r));
}

// Occurrences of text in a file under dat/.
size_t countIn(const TempAppDir& dir, const std::string& name, const std::string& text) {
    const std::string bytes = fileBytes(dir.dat(name));
    size_t n = 0;
    for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + text.size())) ++n;
    return n;
}

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A remark column as long as a store holds (the windows' load bound, and near the store's value
// bound) in the first row is read as any other: no search or later delete ends the program on it.
TEST(LongRemarkColumnTest, IsSearchedAsAnyOtherColumn) {
    struct Row {
        int cases;
        int characters;  // of the first case's remark column, three bytes each
    };
    for (const Row row : {Row{1000, 10'000'000}, Row{3000, 4'000'000}}) {
        SCOPED_TRACE(std::to_string(row.cases) + " cases, the first with " + std::to_string(row.characters) +
                     " characters");
        TempAppDir dir;
        MRecordBase store;
        ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
        std::vector<TRecordData> records;
        for (int i = 1; i <= row.cases; ++i) {
            TRecordData r;
            r.name = "人" + std::to_string(i);
            r.remarkFile = "r" + std::to_string(i);
            r.remarkText = "评语" + std::to_string(i);
            records.push_back(r);
        }
        ASSERT_EQ(store.AddRecords(records), row.cases);
        sql(dir.dat("Terav.db"), "update case_data set remarkText=replace(hex(zeroblob(" +
                                     std::to_string(row.characters) + ")), '00', '长') || '末尾' where id=1;");
        Ids ids;
        EXPECT_TRUE(store.FuzzySearch({"末尾"}, ids)) << store.lastMessage;  // the file is missing: no remark
        EXPECT_EQ(ids, Ids{});
        EXPECT_TRUE(store.FuzzySearch({"人1"}, ids)) << store.lastMessage;
        EXPECT_EQ(ids.size(), row.cases == 1000 ? 112u : 1111u);  // 1, 10-19, 100-199, 1000-1999
        TSearchCondition c;
        c.bRemark = 1;
        c.remark = "评语2";
        EXPECT_TRUE(store.Search(c, ids)) << store.lastMessage;
        EXPECT_EQ(ids, Ids{});
        EXPECT_TRUE(store.DeleteRecord(2)) << store.lastMessage;
        EXPECT_TRUE(store.FuzzySearch({"人2"}, ids)) << store.lastMessage;
        EXPECT_EQ(ids.front(), 20);
    }
}

// A case another program deleted with its remark file: the next run's searches leave its words out
// of the kept file.
TEST_F(RemarkTextsTest, ACaseAnotherProgramDeletedLeavesTheKeptFile) {
    ASSERT_NO_FATAL_FAILURE(SearchTwice());
    sql(dir.dat("Terav.db"), "pragma secure_delete=on; delete from case_data where id=2;");
    fs::remove(dir.path() + "Terav_f/r2.rtf");
    MRecordBase next;
    ASSERT_EQ(next.Open(dir.dat("Terav.db"), false), 0);
    EXPECT_EQ(fuzzy(next, "秘密"), Ids{});
    EXPECT_EQ(fuzzy(next, "评语3"), Ids{3});
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    EXPECT_EQ(next.RemarkFilesRead(), 0u) << "the other cases' kept texts still stand";
}

// The kept file is written under the store's write lock, against the cases of that moment: a case
// another instance deletes while a search holds its rows does not come back into it.
TEST_F(RemarkTextsTest, ACaseDeletedDuringASearchIsNotWrittenBack) {
    // Another instance in the middle of a write when the search begins.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(dir.dat("Terav.db").c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
    bool deletedMeanwhile = false;
    struct Observer {
        explicit Observer(std::function<void()> f) { sqldb::SetWaitObserver(std::move(f)); }
        ~Observer() { sqldb::SetWaitObserver({}); }
    } observer([&] {
        // The search waits for the lock to write the kept file: its rows are read, its texts found.
        if (deletedMeanwhile || !writer) return;
        sqlite3_exec(writer, "rollback;", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
        writer = nullptr;
        MRecordBase other;
        deletedMeanwhile = other.Open(dir.dat("Terav.db"), false) == 0 && other.DeleteRecord(2).Done();
        fs::remove(dir.path() + "Terav_f/r2.rtf");
    });
    EXPECT_EQ(fuzzy(store, "秘密"), Ids{2});
    if (writer) sqlite3_close(writer);
    ASSERT_TRUE(deletedMeanwhile) << "the search wrote the kept file without the store's write lock";
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    EXPECT_EQ(countIn(dir, "Terav_f.idx", "评语"), 0u) << "no kept text: the others' files are their columns";
    EXPECT_EQ(countIn(dir, "Terav_f.idx", "r2"), 0u);
    EXPECT_EQ(countIn(dir, "Terav_f.idx", "r3"), 1u);
}

// A save that changes a case's remark takes the old words out of the kept file at once; one that
// leaves the remark as it was leaves the kept file alone.
TEST_F(RemarkTextsTest, ASaveThatChangesTheRemarkDropsItsKeptText) {
    ASSERT_NO_FATAL_FAILURE(SearchTwice());
    TRecordData r;
    ASSERT_TRUE(store.LoadRecord(3, &r));
    r.className = "同事";
    const std::string before = dir.readFile("dat/Terav_f.idx");
    const unsigned long long writes = store.KeptTextWrites();
    ASSERT_TRUE(store.UpdateRecord(3, &r)) << store.lastMessage;
    EXPECT_EQ(store.KeptTextWrites(), writes);
    EXPECT_TRUE(dir.readFile("dat/Terav_f.idx") == before) << "the kept file changed";

    ASSERT_TRUE(store.LoadRecord(2, &r));
    r.remarkText = "新的评语";
    const ino_t kept = inodeOf(dir.dat("Terav_f.idx"));
    ASSERT_TRUE(store.UpdateRecord(2, &r)) << store.lastMessage;
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    EXPECT_EQ(inodeOf(dir.dat("Terav_f.idx")), kept) << "the entry was not wiped where it lies";
    EXPECT_EQ(countIn(dir, "Terav_f.idx", "r3"), 1u);
    // The file's last entry too, whose stem is short.
    ASSERT_TRUE(store.LoadRecord(3, &r));
    r.remarkText = "评语3 改过";
    ASSERT_TRUE(store.UpdateRecord(3, &r)) << store.lastMessage;
    EXPECT_EQ(inodeOf(dir.dat("Terav_f.idx")), kept) << "the last entry was not wiped where it lies";
    EXPECT_EQ(countIn(dir, "Terav_f.idx", "r3"), 0u);
    EXPECT_EQ(countIn(dir, "Terav_f.idx", "r1"), 1u);
    dir.writeFile("Terav_f/r2.rtf", "新的评语 新的字");  // as the window writes it after the row
    EXPECT_EQ(fuzzy(store, "新的字"), Ids{2});
    EXPECT_EQ(fuzzy(store, "秘密"), Ids{});
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
}

// Deletes in one transaction (a category's delete) drop their kept texts once, where they lie: the
// kept file is neither rewritten nor written once a case, the words of every deleted case are gone
// when the transaction ends, and what it keeps of the other cases still stands.
TEST(KeptTextsOfManyDeletesTest, GoOnceWhereTheyLie) {
    ClockAt clock;
    TempAppDir dir;
    MRecordBase store;
    ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
    constexpr int kCases = 2100, kDeleted = 2000;
    std::vector<TRecordData> records;
    for (int i = 1; i <= kCases; ++i) {
        TRecordData r;
        r.name = "人" + std::to_string(i);
        r.remarkFile = "stem" + std::to_string(i);
        r.remarkText = "评语" + std::to_string(i);
        records.push_back(r);
        dir.writeFile("Terav_f/stem" + std::to_string(i) + ".rtf", "评语" + std::to_string(i) + " 第" + std::to_string(i) + "例的秘密");
    }
    ASSERT_EQ(store.AddRecords(records), kCases);
    Ids ids;
    ASSERT_TRUE(store.FuzzySearch({"的秘密"}, ids));
    ASSERT_EQ(ids.size(), static_cast<size_t>(kCases));
    ASSERT_EQ(countIn(dir, "Terav_f.idx", "的秘密"), static_cast<size_t>(kCases));
    const ino_t kept = inodeOf(dir.dat("Terav_f.idx"));
    const unsigned long long writes = store.KeptTextWrites();
    {
        MRecordBase::Transaction t(store);
        ASSERT_TRUE(t.Active());
        for (int id = 1; id <= kDeleted; ++id) ASSERT_TRUE(store.DeleteRecord(id)) << id;
        EXPECT_EQ(countIn(dir, "Terav_f.idx", "的秘密"), static_cast<size_t>(kCases)) << "before the commit";
        ASSERT_TRUE(t.Commit()) << store.lastMessage;
    }
    EXPECT_EQ(store.KeptTextWrites(), writes + 1);
    EXPECT_EQ(inodeOf(dir.dat("Terav_f.idx")), kept) << "the kept file was rewritten";
    EXPECT_EQ(countIn(dir, "Terav_f.idx", "的秘密"), static_cast<size_t>(kCases - kDeleted));
    EXPECT_EQ(countIn(dir, "Terav_f.idx", "stem"), static_cast<size_t>(kCases - kDeleted));
    EXPECT_EQ(datFilesHolding(dir, "第1例的秘密"), std::vector<std::string>{});
    EXPECT_EQ(datFilesHolding(dir, "第2000例的秘密"), std::vector<std::string>{});
    MRecordBase next;
    ASSERT_EQ(next.Open(dir.dat("Terav.db"), false), 0);
    ASSERT_TRUE(next.FuzzySearch({"的秘密"}, ids));
    EXPECT_EQ(ids.size(), static_cast<size_t>(kCases - kDeleted));
    EXPECT_EQ(next.RemarkFilesRead(), 0u) << "the kept texts of the other cases stand";
    // A transaction rolled back drops nothing.
    {
        MRecordBase::Transaction t(next);
        ASSERT_TRUE(next.DeleteRecord(kCases));
    }
    EXPECT_EQ(countIn(dir, "Terav_f.idx", "第" + std::to_string(kCases) + "例的秘密"), 1u);
}

// A kept file whose header claims more entries than any store holds (another program's file, a
// sparse file) costs no more than none: the search answers as without it, and writes its own.
TEST_F(RemarkTextsTest, AKeptFileThatClaimsMoreEntriesThanItHoldsCostsNoMoreThanNone) {
    sql(dir.dat("Terav.db"), "update case_extra set primaryId=2000000000;");
    constexpr uint64_t kClaimed = 2'000'000'000;
    const uint64_t indexAt = 20 + kClaimed * 81;
    std::string header = "TRVRMK04";
    for (int k = 0; k < 4; ++k) header += static_cast<char>((kClaimed >> (8 * k)) & 0xFF);
    for (int k = 0; k < 8; ++k) header += static_cast<char>((indexAt >> (8 * k)) & 0xFF);
    dir.writeFile("dat/Terav_f.idx", header);
    ASSERT_EQ(::truncate(dir.dat("Terav_f.idx").c_str(), static_cast<off_t>(indexAt + kClaimed * 16)), 0);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    MRecordBase run;
    ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
    ASSERT_EQ(run.LastId(), 2000000000);
    EXPECT_EQ(fuzzy(run, "秘密"), Ids{2});
    EXPECT_EQ(run.RemarkFilesRead(), 3u);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 << 10) << "KB more at the peak";
    struct stat st;
    ASSERT_EQ(::lstat(dir.dat("Terav_f.idx").c_str(), &st), 0);
    EXPECT_LT(st.st_size, 4096);
    EXPECT_TRUE(run.DeleteRecord(3)) << run.lastMessage;
}

// A folder at the kept file's name holds nothing this program kept: deletes go on, the searches
// answer, and an empty folder gives way to the kept file at the next search.
TEST_F(RemarkTextsTest, AFolderAtTheKeptFileNameRefusesNoDelete) {
    const std::string kept = dir.dat("Terav_f.idx");
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty folder" : "a folder with a file in it");
        fs::remove_all(kept);
        fs::create_directory(kept);
        if (!empty) dir.writeFile("dat/Terav_f.idx/note.txt", "a file of the user's");
        MRecordBase run;
        ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
        EXPECT_EQ(fuzzy(run, "秘密"), Ids{2});
        const int id = empty ? 3 : 1;
        EXPECT_TRUE(run.DeleteRecord(id)) << run.lastMessage;
        EXPECT_EQ(fuzzy(run, "评语"), empty ? Ids{2} : (Ids{2, 3}));
        EXPECT_EQ(fs::is_regular_file(kept), empty);
        if (!empty) EXPECT_EQ(dir.readFile("dat/Terav_f.idx/note.txt"), "a file of the user's");
    }
}

// Nothing may use the kept texts while a pass is being prepared beside the caller.
TEST(RemarkTextsDeathTest, TouchingThemBeforeThePassResolvesStopsTheProgram) {
    TempAppDir dir;
    EXPECT_DEATH(
        {
            KeptRemarkTexts texts;
            texts.Use(dir.path() + "Terav_f/", dir.dat("Terav_f.idx"), 10);
            texts.Begin(true);
            texts.FilesRead();
        },
        "during a pass");
}

}  // namespace
