// What the remark searches keep and read, tried as a user's folder can make them: deleted and edited
// cases, remark files and kept-texts files that are no plain files, damaged or too large, rows that
// cannot be read, folders the watch cannot vouch for, another instance writing meanwhile, and a search
// that fails half way.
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
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cases/CaseSearch.h"
#include "cases/CaseStore.h"
#include "cases/KeptRemarkTexts.h"
#include "cases/KeptTextsDb.h"
#include "cases/SqlDb.h"
#include "cases/StoreFiles.h"
#include "platform/FolderWatch.h"
#include "platform/Text.h"
#include "tests/cases/CaseFixtures.h"
#include "tests/cases/FileTimeClock.h"
#include "tests/support/KeptFileReader.h"
#include "tests/support/TempAppDir.h"

namespace fs = std::filesystem;

namespace {

using Ids = std::vector<int>;
using Rows = std::map<std::string, std::string>;

// Words case 2's remark file holds and its remark column lacks, and a word only the column holds.
constexpr const char* kFileWords = "秘密的话 it's";
constexpr const char* kColumnWord = "栏目里的字";

// Runs a statement on the file.
void sql(const std::string& db, const std::string& statement) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << statement << ": " << sqlite3_errmsg(h);
    sqlite3_close(h);
}

std::string fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> datFilesHolding(const TempAppDir& dir, const std::string& text) {
    return ::datFilesHolding(dir.path(), text);
}

// The kept texts' rows, stem to text; none when the file cannot be read as the program's.
Rows keptRows(const TempAppDir& dir) {
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dir.dat("Terav_f.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select stem, text from remark_text;", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* stem = sqlite3_column_text(st, 0);
                const unsigned char* text = sqlite3_column_text(st, 1);
                rows[stem ? reinterpret_cast<const char*>(stem) : "<null>"] = text ? reinterpret_cast<const char*>(text) : "<null>";
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// Another instance in the middle of a write: from Take() it holds the store's write lock, until this
// process first waits for the lock (SQLite's busy handler); then it lets go and does `meanwhile`,
// once, while the waiting write or search is still inside its wait.
class AnotherWriter {
public:
    AnotherWriter(std::string db, std::function<void()> meanwhile) : db_(std::move(db)), meanwhile_(std::move(meanwhile)) {
        sqldb::SetWaitObserver([this] {
            if (!writer_) return;
            sqlite3_exec(writer_, "rollback;", nullptr, nullptr, nullptr);
            sqlite3_close(writer_);
            writer_ = nullptr;
            meanwhile_();
        });
    }
    ~AnotherWriter() {
        sqldb::SetWaitObserver({});
        if (writer_) sqlite3_close(writer_);
    }
    bool Take() {
        if (sqlite3_open(db_.c_str(), &writer_) == SQLITE_OK &&
            sqlite3_exec(writer_, "begin immediate;", nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        sqlite3_close(writer_);
        writer_ = nullptr;
        return false;
    }

private:
    std::string db_;
    std::function<void()> meanwhile_;
    sqlite3* writer_ = nullptr;
};

// Another instance's work done once, while a search of this one is between its read of the cases and
// its look at the remark files (the store holds no lock of the file then).
class AfterTheCasesAreRead {
public:
    explicit AfterTheCasesAreRead(std::function<void()> work) {
        KeptRemarkTexts::SetResolveFault([work = std::move(work), done = false]() mutable {
            if (!std::exchange(done, true)) work();
        });
    }
    ~AfterTheCasesAreRead() { KeptRemarkTexts::SetResolveFault({}); }
    AfterTheCasesAreRead(const AfterTheCasesAreRead&) = delete;
    AfterTheCasesAreRead& operator=(const AfterTheCasesAreRead&) = delete;
};

// The page size a database file's header gives.
long keptPageSize(const std::string& kept) {
    std::ifstream in(kept, std::ios::binary);
    unsigned char header[18] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const long size = header[16] << 8 | header[17];
    return size == 1 ? 65536 : size;
}

// Puts at the kept file's WAL the WAL of a database of 1,024-byte pages (the kept file's are larger)
// whose last commit wrote only a page past the kept file's own: the kept file's pages still read from
// the file, but no copy of the WAL into it can be made.
void putWalOfAnotherPageSize(const TempAppDir& dir, const std::string& kept) {
    const std::string other = dir.path() + "other.db";
    sql(other, "pragma page_size=1024; create table x(a); insert into x values (zeroblob(30000)); create table y(b);");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(db, "pragma journal_mode=wal; insert into y values (1);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    fs::remove(kept + "-shm");
    fs::copy_file(other + "-wal", kept + "-wal", fs::copy_options::overwrite_existing);
    fs::remove(other + "-wal");
}

// Three cases whose remark files hold 评语1..评语3, for a child that must stay quiet on failure.
void addThreeRemarkedCases(MRecordBase& store, TempAppDir& dir) {
    for (int i = 1; i <= 3; ++i) {
        TRecordData r;
        r.remarkFile = "r" + std::to_string(i);
        r.remarkText = "评语" + std::to_string(i);
        store.AddRecord(&r);
        dir.writeFile("Terav_f/" + r.remarkFile + ".rtf", r.remarkText);
    }
}

std::string integrity(const std::string& path) {
    std::string result = "no file";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "pragma integrity_check;", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else
            result = sqlite3_errmsg(db);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

// Cases 1..3, their remark files holding their own words, case 2's also kFileWords.
class RemarkTextsTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
        for (int i = 1; i <= 3; ++i) {
            TRecordData r;
            r.name = "人" + std::to_string(i);
            r.className = i == 3 ? "同事" : "家人";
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
    // A search over every remark, so the kept texts hold case 2's file words.
    void SearchEveryRemark() {
        EXPECT_EQ(fuzzy(store, "秘密"), Ids{2});
        ASSERT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{"Terav_f.db"});
        ASSERT_EQ(keptRows(dir).size(), 3u);
    }
    ClockAt clock;  // files written in the test count as long unchanged
    TempAppDir dir;
    MRecordBase store;
};

// However a case goes, no file under dat/ keeps its remark words: not the kept texts, not the free
// pages of either database, not a journal.
struct DeletedCaseWay {
    const char* what;
    void (*before)(RemarkTextsTest& t);  // ahead of the search
    bool (*remove)(RemarkTextsTest& t);
};

void PrintTo(const DeletedCaseWay& way, std::ostream* out) { *out << way.what; }

// Ids {foreignId, 1, 2, 4}: another program's row at an id of 0 or below and a gap above case 2, so
// there are as many cases as the last id, yet the compaction moves cases 1 and 2 up by one.
template <int foreignId>
void besideAForeignId(RemarkTextsTest& t) {
    TRecordData r;
    r.name = "人4";
    r.remarkFile = "r4";
    r.remarkText = "评语4";
    ASSERT_EQ(t.store.AddRecord(&r), 4) << t.store.lastMessage;
    t.dir.writeFile("Terav_f/r4.rtf", "评语4");
    ASSERT_TRUE(t.store.DeleteRecord(3)) << t.store.lastMessage;
    sql(t.dir.dat("Terav.db"), "insert into case_data(id, name, remarkFile, remarkText) values (" +
                                   std::to_string(foreignId) + ", '外来', 'r0', '外来评语');");
}

// Compacts the ids of besideAForeignId, then deletes case 2, now case 3.
bool deleteAfterCompactingBesideAForeignId(RemarkTextsTest& t) {
    if (t.store.Compact({}) != 4) return false;
    TRecordData r;
    return t.store.LoadRecord(3, &r) && r.remarkFile == "r2" && t.store.DeleteRecord(3).Done();
}

class DeletedCaseTest : public RemarkTextsTest, public ::testing::WithParamInterface<DeletedCaseWay> {};

TEST_P(DeletedCaseTest, LeavesNoneOfItsRemarkWordsUnderDat) {
    ASSERT_NO_FATAL_FAILURE(GetParam().before(*this));
    ASSERT_NO_FATAL_FAILURE(SearchEveryRemark());
    ASSERT_TRUE(GetParam().remove(*this)) << store.lastMessage;
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    EXPECT_EQ(datFilesHolding(dir, kColumnWord), std::vector<std::string>{});
    // What the store still has in memory does not bring them back.
    Ids ids;
    store.FuzzySearch({"评语"}, ids);
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    EXPECT_EQ(integrity(dir.dat("Terav_f.db")), fs::exists(dir.dat("Terav_f.db")) ? "ok" : "no file");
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
        DeletedCaseWay{"deleting_its_category_in_one_transaction", [](RemarkTextsTest&) {},
                       [](RemarkTextsTest& t) {
                           MRecordBase::Transaction transaction(t.store);
                           const bool ok = transaction.Active() && t.store.DeleteRecord(1) && t.store.DeleteRecord(2);
                           return ok && transaction.Commit();
                       }},
        DeletedCaseWay{"deleting_it_after_a_compaction_gave_it_another_id", [](RemarkTextsTest&) {},
                       [](RemarkTextsTest& t) {
                           // Case 1 goes, so the compaction makes case 2 case 1.
                           if (!t.store.DeleteRecord(1) || t.store.Compact({}) != 2) return false;
                           TRecordData r;
                           return t.store.LoadRecord(1, &r) && r.remarkFile == "r2" && t.store.DeleteRecord(1).Done();
                       }},
        DeletedCaseWay{"deleting_it_after_a_compaction_beside_an_id_0", besideAForeignId<0>,
                       deleteAfterCompactingBesideAForeignId},
        DeletedCaseWay{"deleting_it_after_a_compaction_beside_a_negative_id", besideAForeignId<-5>,
                       deleteAfterCompactingBesideAForeignId},
        DeletedCaseWay{"deleting_it_in_another_instance", [](RemarkTextsTest&) {},
                       [](RemarkTextsTest& t) {
                           MRecordBase other;  // it never searched: the kept texts are not its own
                           return other.Open(t.dir.dat("Terav.db"), false) == 0 && other.DeleteRecord(2);
                       }},
        DeletedCaseWay{"deleting_it_in_another_program_then_searching", [](RemarkTextsTest&) {},
                       [](RemarkTextsTest& t) {
                           sql(t.dir.dat("Terav.db"), "pragma secure_delete=on; delete from case_data where id=2;");
                           fs::remove(t.dir.path() + "Terav_f/r2.rtf");
                           MRecordBase next;
                           Ids ids;
                           return next.Open(t.dir.dat("Terav.db"), false) == 0 && next.FuzzySearch({"评语3"}, ids) &&
                                  ids == Ids{3};
                       }},
        DeletedCaseWay{"saving_a_new_remark_in_its_place",
                       [](RemarkTextsTest&) {},
                       [](RemarkTextsTest& t) {
                           TRecordData r;
                           if (!t.store.LoadRecord(2, &r)) return false;
                           r.remarkText = "新的评语";
                           const bool ok = t.store.UpdateRecord(2, &r).Done();
                           t.dir.writeFile("Terav_f/r2.rtf", "新的评语");  // as the window writes it after the row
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
                           sql(t.dir.dat("Terav.db"), "pragma secure_delete=on; delete from case_data where id=2;");
                           fs::remove(t.dir.path() + "Terav_f/r2.rtf");
                           return t.store.Compact({}) == 2;
                       }},
        // Case 3 put at its id: the compaction gives no case another id, and keeps the kept texts' file.
        DeletedCaseWay{"compacting_after_another_program_put_another_case_at_its_id", [](RemarkTextsTest&) {},
                       [](RemarkTextsTest& t) {
                           sql(t.dir.dat("Terav.db"),
                               "pragma secure_delete=on; delete from case_data where id=2; "
                               "update case_data set id=2 where id=3;");
                           fs::remove(t.dir.path() + "Terav_f/r2.rtf");
                           return t.store.Compact({}) == 2 && fs::exists(t.dir.dat("Terav_f.db"));
                       }}),
    [](const ::testing::TestParamInfo<DeletedCaseWay>& info) { return std::string(info.param.what); });

// The kept file's mode follows its file system: WAL on a local one, the rollback journal's delete mode
// on a network share, where a WAL's shared memory reaches no other machine (a file made in the other
// mode is turned over). Either way a delete, alone or in a transaction, takes the case's words out
// of every file under dat/ as it returns.
TEST_F(RemarkTextsTest, TheKeptFilesModeFollowsItsFileSystemAndADeleteTakesTheWordsEitherWay) {
    struct Row {
        const char* what;
        long long type;
        char version;  // the header's file format versions: 1 the rollback journal, 2 WAL
    };
    const Row rows[] = {{"a local file system", 0xEF53, 2}, {"a network file system", 0x6969, 1}, {"local again", 0xEF53, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const FolderWatch::FileSystemTypeFor typeOf([&](const std::string&) { return row.type; });
        MRecordBase run;
        ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
        EXPECT_EQ(fuzzy(run, "秘密"), Ids{2});
        ASSERT_EQ(keptRows(dir).size(), 3u);
        EXPECT_TRUE(run.DeleteRecord(2)) << run.lastMessage;
        EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
        EXPECT_EQ(datFilesHolding(dir, kColumnWord), std::vector<std::string>{});
        {
            MRecordBase::Transaction t(run);
            ASSERT_TRUE(t.Active()) << run.lastMessage;
            EXPECT_TRUE(run.DeleteRecord(1)) << run.lastMessage;
            ASSERT_TRUE(t.Commit()) << run.lastMessage;
        }
        EXPECT_EQ(keptRows(dir), (Rows{{"r3", "评语3"}}));
        const std::string header = fileBytes(dir.dat("Terav_f.db")).substr(18, 2);
        EXPECT_EQ(header, std::string(2, row.version));
        sql(dir.dat("Terav.db"), std::string("insert into case_data(id, name, remarkFile, remarkText) values "
                                             "(1, '人1', 'r1', '评语1'), (2, '人2', 'r2', '评语2 ") +
                                     kColumnWord + "');");
    }
}

// A WAL can hold an earlier commit besides the one a delete just copied in (another instance's,
// killed before it copied its own): its frames hold the page as that commit left it, with the text
// the delete dropped, so the WAL is emptied.
TEST_F(RemarkTextsTest, AnEarlierCommitLeftInTheWalGoesWithTheDeleteAfterIt) {
    ASSERT_NO_FATAL_FAILURE(SearchEveryRemark());
    EXPECT_TRUE(store.DeleteRecord(1)) << store.lastMessage;  // the store has the file attached
    {
        sqlite3* killed = nullptr;
        ASSERT_EQ(sqlite3_open(dir.dat("Terav_f.db").c_str(), &killed), SQLITE_OK);
        sqlite3_db_config(killed, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_wal_autocheckpoint(killed, 0);
        EXPECT_EQ(sqlite3_exec(killed, "update remark_text set text = text || ' ' where stem = 'r2';", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(killed);
    }
    EXPECT_TRUE(store.DeleteRecord(2)) << store.lastMessage;
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
}

// A writer killed between its commit and the copy of the WAL into the file leaves the file's pages
// still holding the text it dropped: the next search copies the WAL in before it reads, also while
// another connection holds the file open (so the search's reader is not the last to close it).
TEST_F(RemarkTextsTest, AWalAKilledWriterLeftIsCopiedInBeforeASearchReads) {
    ASSERT_NO_FATAL_FAILURE(SearchEveryRemark());
    const std::string kept = dir.dat("Terav_f.db");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(kept.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "select count(*) from remark_text;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        sqlite3* killed = nullptr;
        ASSERT_EQ(sqlite3_open(kept.c_str(), &killed), SQLITE_OK);
        sqlite3_db_config(killed, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_wal_autocheckpoint(killed, 0);
        EXPECT_EQ(sqlite3_exec(killed, "pragma secure_delete=on; delete from remark_text where stem='r2';", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(killed);
    }
    sql(dir.dat("Terav.db"), "pragma secure_delete=on; delete from case_data where id=2;");
    fs::remove(dir.path() + "Terav_f/r2.rtf");
    ASSERT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{"Terav_f.db"}) << "the killed writer's state";
    MRecordBase run;
    ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
    EXPECT_EQ(fuzzy(run, "评语"), (Ids{1, 3}));
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    sqlite3_close(holder);
}

// A delete and a save of a changed remark while another program reads the kept file: neither waits
// for the reader, the copy of their drops into the file is owed, and once the reader lets go it is
// made at the next chance the program has (its timer, its next write), with no search: then no file
// under dat/ holds the deleted case's words. A program that quits while the reader still reads takes
// the kept file away with it: a reader that only reads copies nothing in as it ends, and the words
// would stay in the file until the program's next start.
TEST_F(RemarkTextsTest, AReaderOfTheKeptFileHoldsNoWriteAndItsWordsGoOnceItLetsGo) {
    struct Way {
        const char* what;
        bool quitFirst;  // the program ends while the reader still reads, which reads only
        std::function<void(MRecordBase& run)> after;  // once the reader let go
    };
    const Way ways[] = {
        {"the window's timer", false, [](MRecordBase& run) { EXPECT_FALSE(run.SettleKeptTexts()); }},
        {"the next write, which drops no kept text", false,
         [](MRecordBase& run) {
             TRecordData r;
             r.name = "新人";
             EXPECT_GT(run.AddRecord(&r), 0) << run.lastMessage;
         }},
        {"the program's close, the reader still reading", true,
         [this](MRecordBase&) {
             MRecordBase next;
             ASSERT_EQ(next.Open(dir.dat("Terav.db"), false), 0);
         }},
    };
    int waits = 0;
    sqldb::SetWaitObserver([&] { ++waits; });
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        {
            MRecordBase filling;
            ASSERT_EQ(filling.Open(dir.dat("Terav.db"), false), 0);
            EXPECT_EQ(fuzzy(filling, "秘密"), Ids{2});
        }
        ASSERT_EQ(keptRows(dir).size(), 3u);
        std::optional<MRecordBase> run(std::in_place);
        ASSERT_EQ(run->Open(dir.dat("Terav.db"), false), 0);
        KeptFileReader reader(dir.dat("Terav_f.db"), way.quitFirst);
        waits = 0;
        EXPECT_TRUE(run->DeleteRecord(2)) << run->lastMessage;
        fs::remove(dir.path() + "Terav_f/r2.rtf");
        TRecordData r;
        ASSERT_TRUE(run->LoadRecord(1, &r));
        r.remarkText = "评语1 改过";
        EXPECT_TRUE(run->UpdateRecord(1, &r)) << run->lastMessage;
        dir.writeFile("Terav_f/r1.rtf", "评语1 改过");
        EXPECT_EQ(waits, 0) << "a write waited, for the reader of the kept file or another lock";
        EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{"Terav_f.db"}) << "owed while read";
        EXPECT_TRUE(run->SettleKeptTexts());
        if (way.quitFirst) {
            run.reset();
            EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{}) << "gone as the program closed";
        }
        reader.LetGo();
        ASSERT_NO_FATAL_FAILURE(way.after(*run));
        EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
        if (way.quitFirst) {
            EXPECT_FALSE(fs::exists(dir.dat("Terav_f.db")));
        } else {
            EXPECT_EQ(keptRows(dir), (Rows{{"r3", "评语3"}}));
            EXPECT_EQ(integrity(dir.dat("Terav_f.db")), "ok");
        }
        // The cases as they were, for the next way.
        run.reset();
        sql(dir.dat("Terav.db"), "delete from case_data where id > 3; insert into case_data(id, name, remarkFile, "
                                 "remarkText) values (2, '人2', 'r2', '评语2 栏目里的字');");
        dir.writeFile("Terav_f/r2.rtf", std::string("评语2 ") + kFileWords);
        dir.writeFile("Terav_f/r1.rtf", "评语1");
        sql(dir.dat("Terav.db"), "update case_data set remarkText='评语1' where id=1;");
    }
    sqldb::SetWaitObserver({});
}

// On a network share the kept file keeps the rollback journal's mode, where a reader holds up a
// commit: a delete then removes the file rather than wait for the reader, and the words go with it.
TEST_F(RemarkTextsTest, OnANetworkShareADeleteRemovesAKeptFileAReaderHoldsRatherThanWait) {
    const FolderWatch::FileSystemTypeFor typeOf([](const std::string&) { return 0x6969LL; });
    {
        MRecordBase filling;
        ASSERT_EQ(filling.Open(dir.dat("Terav.db"), false), 0);
        EXPECT_EQ(fuzzy(filling, "秘密"), Ids{2});
    }
    ASSERT_EQ(keptRows(dir).size(), 3u);
    ASSERT_EQ(dir.readFile("dat/Terav_f.db").substr(18, 2), std::string(2, '\1')) << "the rollback journal's mode";
    int waits = 0;
    sqldb::SetWaitObserver([&] { ++waits; });
    KeptFileReader reader(dir.dat("Terav_f.db"));
    MRecordBase run;
    ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
    EXPECT_TRUE(run.DeleteRecord(2)) << run.lastMessage;
    EXPECT_EQ(waits, 0);
    sqldb::SetWaitObserver({});
    reader.LetGo();
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir.dat("Terav_f.db")));
}

// A WAL of a database of another page size put beside the kept file: its rows read well, but no copy
// of the WAL into the file can be made, so a delete's drop would stay in the file. The failed copy
// makes the file damaged: it goes with the deleted case's words, and the next search makes a new one.
TEST_F(RemarkTextsTest, AKeptFileWhoseWalCannotBeCopiedInGoesWithADeletedCasesWords) {
    ASSERT_NO_FATAL_FAILURE(SearchEveryRemark());
    store.CloseConnection();
    const std::string kept = dir.dat("Terav_f.db");
    ASSERT_NO_FATAL_FAILURE(putWalOfAnotherPageSize(dir, kept));
    ASSERT_EQ(keptRows(dir).size(), 3u) << "the rows read well";
    EXPECT_TRUE(store.DeleteRecord(2)) << store.lastMessage;
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(kept + "-wal"));
    EXPECT_EQ(fuzzy(store, "评语"), (Ids{1, 3}));
    EXPECT_EQ(keptRows(dir), (Rows{{"r1", "评语1"}, {"r3", "评语3"}}));
    EXPECT_EQ(integrity(kept), "ok");
}

// A damaged kept file is removed only under the case database's write lock, which every writer of it
// takes first: found at a start (its WAL cannot be copied in) while another program holds the lock,
// it stays as it is, and goes once the lock is free, without a search or a write.
TEST_F(RemarkTextsTest, ADamagedKeptFileGoesOnlyUnderTheWriteLock) {
    ASSERT_NO_FATAL_FAILURE(SearchEveryRemark());
    store.CloseConnection();
    const std::string kept = dir.dat("Terav_f.db");
    ASSERT_NO_FATAL_FAILURE(putWalOfAnotherPageSize(dir, kept));
    const std::string file = dir.readFile("dat/Terav_f.db"), wal = dir.readFile("dat/Terav_f.db-wal");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.dat("Terav.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
    MRecordBase run;
    ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
    EXPECT_TRUE(run.SettleKeptTexts()) << "still there";
    EXPECT_TRUE(dir.readFile("dat/Terav_f.db") == file && dir.readFile("dat/Terav_f.db-wal") == wal);
    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(run.SettleKeptTexts());
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(kept + "-wal"));
}

// Bytes of a row's stem changed by damage: the case's delete still drops the row, found by the key
// the stem had, so its text does not wait in the file for the next search.
TEST_F(RemarkTextsTest, ARowWhoseStemDamageChangedGoesWithItsCasesDelete) {
    TRecordData r;
    r.name = "人4";
    r.remarkFile = "被损坏的词干";  // bytes no number of a row can hold
    r.remarkText = "评语4";
    ASSERT_EQ(store.AddRecord(&r), 4);
    dir.writeFile("Terav_f/被损坏的词干.rtf", "评语4 第四例的秘密");
    EXPECT_EQ(fuzzy(store, "第四例"), Ids{4});
    store.CloseConnection();
    const std::string kept = dir.dat("Terav_f.db");
    {
        const size_t stem = dir.readFile("dat/Terav_f.db").find("被损坏的词干");
        ASSERT_NE(stem, std::string::npos);
        const int fd = ::open(kept.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "abc", 3, static_cast<off_t>(stem)), 3);
        ::close(fd);
    }
    ASSERT_EQ(keptRows(dir).count("abc损坏的词干"), 1u);
    EXPECT_TRUE(store.DeleteRecord(4)) << store.lastMessage;
    EXPECT_EQ(datFilesHolding(dir, "第四例的秘密"), std::vector<std::string>{});
    EXPECT_EQ(keptRows(dir).size(), 3u);
}

// A delete drops the case's kept text in the commit that deletes its row, and a save the old text of
// a changed remark: the other rows stand, so the next run reads no file but the changed one.
TEST_F(RemarkTextsTest, DeletesAndSavesDropOnlyTheirOwnKeptTexts) {
    ASSERT_NO_FATAL_FAILURE(SearchEveryRemark());
    TRecordData r;
    ASSERT_TRUE(store.LoadRecord(3, &r));
    r.className = "家人";  // the remark stays as it was
    ASSERT_TRUE(store.UpdateRecord(3, &r)) << store.lastMessage;
    EXPECT_EQ(keptRows(dir).size(), 3u);
    ASSERT_TRUE(store.LoadRecord(1, &r));
    r.remarkText = "评语1 改过";
    ASSERT_TRUE(store.UpdateRecord(1, &r)) << store.lastMessage;
    dir.writeFile("Terav_f/r1.rtf", "评语1 改过");
    ASSERT_TRUE(store.LoadRecord(3, &r));
    r.remarkFile = "r3新";  // a new stem: the rows of both go
    ASSERT_TRUE(store.UpdateRecord(3, &r)) << store.lastMessage;
    fs::rename(dir.path() + "Terav_f/r3.rtf", dir.path() + "Terav_f/r3新.rtf");
    EXPECT_EQ(keptRows(dir), (Rows{{"r2", std::string("评语2 ") + kFileWords}}));
    MRecordBase next;
    ASSERT_EQ(next.Open(dir.dat("Terav.db"), false), 0);
    EXPECT_EQ(fuzzy(next, "改过"), Ids{1});
    EXPECT_EQ(fuzzy(next, "秘密"), Ids{2});
    EXPECT_EQ(fuzzy(next, "评语3"), Ids{3});
    EXPECT_EQ(next.RemarkFilesRead(), 2u) << "r1 and r3新";
}

// Deletes in one transaction (a category's delete) drop their kept rows in its commit, and none
// before it; a transaction rolled back drops nothing.
TEST(KeptTextsOfManyDeletesTest, GoWithTheTransactionsCommit) {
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
    ASSERT_EQ(keptRows(dir).size(), static_cast<size_t>(kCases));
    {
        MRecordBase::Transaction t(store);
        ASSERT_TRUE(t.Active()) << store.lastMessage;
        for (int id = 1; id <= kDeleted; ++id) ASSERT_TRUE(store.DeleteRecord(id)) << id << store.lastMessage;
        EXPECT_EQ(keptRows(dir).size(), static_cast<size_t>(kCases)) << "before the commit";
        ASSERT_TRUE(t.Commit()) << store.lastMessage;
    }
    EXPECT_EQ(keptRows(dir).size(), static_cast<size_t>(kCases - kDeleted));
    EXPECT_EQ(datFilesHolding(dir, "第1例的秘密"), std::vector<std::string>{});
    EXPECT_EQ(datFilesHolding(dir, "第2000例的秘密"), std::vector<std::string>{});
    MRecordBase next;
    ASSERT_EQ(next.Open(dir.dat("Terav.db"), false), 0);
    ASSERT_TRUE(next.FuzzySearch({"的秘密"}, ids));
    EXPECT_EQ(ids.size(), static_cast<size_t>(kCases - kDeleted));
    EXPECT_EQ(next.RemarkFilesRead(), 0u) << "the kept texts of the other cases stand";
    {
        MRecordBase::Transaction t(next);
        ASSERT_TRUE(next.DeleteRecord(kCases));
    }
    EXPECT_EQ(keptRows(dir).count("stem" + std::to_string(kCases)), 1u);
    EXPECT_EQ(integrity(dir.dat("Terav_f.db")), "ok");
}

// Remark files the bounded reader refuses (larger than a window loads, no regular file) are
// answered by the stored remark text, without reading them, and cost no memory. Run in a process of
// its own, whose peak is its own.
TEST(RemarkTextsMemoryTest, RemarkFilesTheReaderRefusesAreAnsweredByTheStoredText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Kind {
        const char* what;
        void (*make)(const std::string& file);
    };
    const Kind kinds[] = {
        {"64 MB", [](const std::string& file) { EXPECT_EQ(::truncate(file.c_str(), 64LL << 20), 0); }},
        {"a sparse 100 GB file", [](const std::string& file) { EXPECT_EQ(::truncate(file.c_str(), 100LL << 30), 0); }},
        {"a pipe",
         [](const std::string& file) {
             fs::remove(file);
             EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
         }},
        {"a link to a device",
         [](const std::string& file) {
             fs::remove(file);
             fs::create_symlink("/dev/zero", file);
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        auto searchInChild = [&] {
                ClockAt clock;
                TempAppDir dir;
                MRecordBase run;
                if (run.Open(dir.dat("Terav.db"), false) != 0) std::exit(2);
                addThreeRemarkedCases(run, dir);
                kind.make(dir.path() + "Terav_f/r1.rtf");
                rusage before{}, after{};
                getrusage(RUSAGE_SELF, &before);
                Ids fuzzy, found;
                TSearchCondition c;
                c.bRemark = 1;
                c.remark = "评语1";
                const bool ok = run.FuzzySearch({"评语1"}, fuzzy) && run.Search(c, found);
                getrusage(RUSAGE_SELF, &after);
                const long grown = after.ru_maxrss - before.ru_maxrss;
                std::fprintf(stderr, "found %zu %zu, read %llu, peak grew %ld KB\n", fuzzy.size(), found.size(),
                             run.RemarkFilesRead(), grown);
                std::exit(ok && fuzzy == Ids{1} && found == Ids{1} && run.RemarkFilesRead() == 2 && grown < (16 << 10)
                              ? 0
                              : 1);
        };
        EXPECT_EXIT(searchInChild(), ::testing::ExitedWithCode(0), "");
    }
}

// A kept-texts file that is no sound database of the program's is answered as no kept texts (the
// same answers, every file read) and replaced by one of the program's own; deletes and a category's
// transaction go on, and leave no deleted case's words in it.
TEST_F(RemarkTextsTest, ADamagedKeptTextsFileIsAnsweredAsNoneAndReplaced) {
    const std::string kept = dir.dat("Terav_f.db");
    // Bytes of the file the search left, and of a page size.
    auto overwrite = [&](long at, const std::string& bytes) {
        const int fd = ::open(kept.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    };
    // Of the file a search left.
    auto page = [&] { return keptPageSize(kept); };
    auto pages = [&] { return static_cast<long>(fs::file_size(kept)) / page(); };
    auto reshaped = [&](const std::string& statements) {
        fs::remove(kept);
        sql(kept, statements);
    };
    struct Kind {
        const char* what;
        std::function<void()> make;  // after a search filled the file
    };
    const Kind kinds[] = {
        {"cut to its first page", [&] { fs::resize_file(kept, static_cast<uintmax_t>(page())); }},
        {"cut in the middle of a page", [&] { fs::resize_file(kept, fs::file_size(kept) - 1000); }},
        {"its table's pages overwritten with other bytes",
         [&] {
             for (long p = 1; p < pages(); ++p) overwrite(p * page(), std::string(page(), static_cast<char>(0x5A + p)));
         }},
        {"its table's pages overwritten with zeros",
         [&] {
             for (long p = 1; p < pages(); ++p) overwrite(p * page(), std::string(page(), '\0'));
         }},
        {"its first page overwritten", [&] { overwrite(0, std::string(100, 'x')); }},
        {"a table of another shape",
         [&] { reshaped("create table remark_text(stem text primary key, text text); insert into remark_text values "
                        "('r2', '别的');"); }},
        {"the older layout, keyed by the stem itself",
         [&] {
             reshaped("create table remark_text(stem text primary key not null, device integer not null, inode integer "
                      "not null, size integer not null, modified integer not null, changed integer not null, text text "
                      "not null) without rowid, strict; insert into remark_text values ('r2', 0, 0, 0, 0, 0, '别的');");
         }},
        {"the older layout, keyed by a hash of the stem",
         [&] {
             reshaped("create table remark_text(id integer primary key, stem text not null, device integer not null, "
                      "inode integer not null, size integer not null, modified integer not null, changed integer not "
                      "null, text text not null) strict; insert into remark_text values (7, 'r2', 0, 0, 0, 0, 0, '别的');");
         }},
        {"the table and one more",
         [&] {
             ASSERT_NO_FATAL_FAILURE(sql(kept, "create table other(x); insert into other values ('评语');"));
         }},
        {"the table and an index on it", [&] { ASSERT_NO_FATAL_FAILURE(sql(kept, "create index byText on remark_text(text);")); }},
        {"a text file", [&] { dir.writeFile("dat/Terav_f.db", "评语 not a database"); }},
        {"a sparse 100 GB file",
         [&] {
             dir.writeFile("dat/Terav_f.db", "");
             ASSERT_EQ(::truncate(kept.c_str(), 100LL << 30), 0);
         }},
        {"more rows than the store has cases",
         [&] {
             ASSERT_NO_FATAL_FAILURE(sql(kept, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
                                               "insert into remark_text select 1000 + i, 'x' || i, 0, 0, 0, 0, 0, '' from n;"));
         }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0); }},
        {"a pipe as its journal", [&] { ASSERT_EQ(::mkfifo((kept + "-journal").c_str(), 0600), 0); }},
        {"a pipe as its WAL",
         [&] {
             fs::remove(kept + "-wal");
             ASSERT_EQ(::mkfifo((kept + "-wal").c_str(), 0600), 0);
         }},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", kept); }},
        {"an empty folder", [&] { fs::create_directory(kept); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove_all(kept + suffix);
        {
            MRecordBase filling;
            ASSERT_EQ(filling.Open(dir.dat("Terav.db"), false), 0);
            ASSERT_EQ(fuzzy(filling, "秘密"), Ids{2});
            ASSERT_EQ(keptRows(dir).size(), 3u);
            if (std::string(kind.what).find("pipe") != std::string::npos || std::string(kind.what).find("link") != std::string::npos ||
                std::string(kind.what).find("folder") != std::string::npos || std::string(kind.what).find("text file") != std::string::npos ||
                std::string(kind.what).find("sparse") != std::string::npos)
                fs::remove(kept);
        }
        ASSERT_NO_FATAL_FAILURE(kind.make());
        MRecordBase run;
        ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
        EXPECT_EQ(fuzzy(run, "秘密"), Ids{2});
        EXPECT_EQ(fuzzy(run, "评语3"), Ids{3});
        EXPECT_EQ(run.RemarkFilesRead(), 3u) << "every file read, as without kept texts";
        struct stat st;
        ASSERT_EQ(::lstat(kept.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(integrity(kept), "ok");
        EXPECT_EQ(keptRows(dir).size(), 3u) << "replaced by the program's own";
        EXPECT_TRUE(!fs::exists(kept + "-wal") || fs::file_size(kept + "-wal") == 0);
        // Deletes go on, alone and in a transaction, and take their words with them.
        MRecordBase::Transaction t(run);
        ASSERT_TRUE(t.Active()) << run.lastMessage;
        EXPECT_TRUE(run.DeleteRecord(1)) << run.lastMessage;
        ASSERT_TRUE(t.Commit()) << run.lastMessage;
        EXPECT_TRUE(run.DeleteRecord(2)) << run.lastMessage;
        EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
        EXPECT_EQ(keptRows(dir).size(), 1u);
        // The cases back for the next kind.
        sql(dir.dat("Terav.db"), "insert into case_data(id, name, remarkFile, remarkText) values "
                                 "(1, '人1', 'r1', '评语1'), (2, '人2', 'r2', '评语2 栏目里的字');");
    }
}

// Damage that reads well (a page's count of its free bytes overwritten) is found before the program
// writes into the file, which is then replaced rather than damaged further.
TEST_F(RemarkTextsTest, AKeptTextsFileWhosePagesFailSQLitesCheckIsReplacedBeforeAWrite) {
    ASSERT_NO_FATAL_FAILURE(SearchEveryRemark());
    const std::string kept = dir.dat("Terav_f.db");
    {
        const int fd = ::open(kept.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const char fragmented = 60;  // the table's leaf, page 2: byte 7 of its header
        ASSERT_EQ(::pwrite(fd, &fragmented, 1, keptPageSize(kept) + 7), 1);
        ::close(fd);
    }
    ASSERT_NE(integrity(kept), "ok");
    dir.writeFile("Terav_f/r3.rtf", "评语3 新写的");  // a file to read, and a row to write
    MRecordBase run;
    ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
    EXPECT_EQ(fuzzy(run, "新写的"), Ids{3});
    EXPECT_EQ(integrity(kept), "ok");
    EXPECT_EQ(keptRows(dir).size(), 3u);
    EXPECT_EQ(fuzzy(run, "秘密"), Ids{2});
}

// A kept-texts file of far more rows than the store has cases (another program's, or built to make a
// search take all it can) is not the store's: a search reads no more of it than the store could have
// written, answers as without it, and replaces it. Run in a process of its own, whose peak is its own.
TEST(KeptTextsMemoryTest, AFileOfFarMoreRowsThanCasesCostsNoMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto searchInChild = [] {
        ClockAt clock;
        TempAppDir dir;
        MRecordBase store;
        if (store.Open(dir.dat("Terav.db"), false) != 0) std::exit(2);
        addThreeRemarkedCases(store, dir);
        Ids ids;
        store.FuzzySearch({"评语"}, ids);  // the kept texts' file, made by the program
        sql(dir.dat("Terav_f.db"), "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000) "
                                   "insert into remark_text select 1000 + i, 'x' || i, 0, 0, 0, 0, 0, '' from n;");
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        MRecordBase run;
        run.Open(dir.dat("Terav.db"), false);
        const bool ok = run.FuzzySearch({"评语2"}, ids) && ids == Ids{2} && run.RemarkFilesRead() == 3;
        getrusage(RUSAGE_SELF, &after);
        const long grown = after.ru_maxrss - before.ru_maxrss;
        std::fprintf(stderr, "peak grew %ld KB, %zu rows kept\n", grown, keptRows(dir).size());
        std::exit(ok && grown < (32 << 10) && keptRows(dir).size() == 3 ? 0 : 1);
    };
    EXPECT_EXIT(searchInChild(), ::testing::ExitedWithCode(0), "");
}

// A delete or a save on a damaged kept-texts file never leaves the case's words in it: the file goes
// whole when its rows cannot be dropped, and the write goes on.
TEST_F(RemarkTextsTest, ADeleteOnADamagedKeptTextsFileTakesTheWordsWithIt) {
    const std::string kept = dir.dat("Terav_f.db");
    struct Kind {
        const char* what;
        std::function<void()> make;
    };
    const Kind kinds[] = {
        {"its table's pages overwritten",
         [&] {
             const int fd = ::open(kept.c_str(), O_WRONLY);
             const long page = keptPageSize(kept);
             const std::string bytes(static_cast<size_t>(page), 'Z');
             for (off_t p = 1; p * page < static_cast<off_t>(fs::file_size(kept)); ++p)
                 EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), p * page), page);
             ::close(fd);
         }},
        {"a table of another shape holding the words",
         [&] {
             fs::remove(kept);
             sql(kept, "create table remark_text(stem text, text text); insert into remark_text values ('r2', '秘密的话');");
         }},
        {"cut short", [&] { fs::resize_file(kept, fs::file_size(kept) / 2); }},
    };
    for (const bool single : {true, false}) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.what) + (single ? ", one delete" : ", a transaction"));
            fs::remove(kept);
            {
                MRecordBase filling;
                ASSERT_EQ(filling.Open(dir.dat("Terav.db"), false), 0);
                ASSERT_EQ(fuzzy(filling, "秘密"), Ids{2});
            }
                    ASSERT_NO_FATAL_FAILURE(kind.make());
            MRecordBase run;
            ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
            if (single) {
                EXPECT_TRUE(run.DeleteRecord(2)) << run.lastMessage;
            } else {
                MRecordBase::Transaction t(run);
                ASSERT_TRUE(t.Active()) << run.lastMessage;
                EXPECT_TRUE(run.DeleteRecord(2)) << run.lastMessage;
                EXPECT_TRUE(t.Commit()) << run.lastMessage;
            }
            EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
            sql(dir.dat("Terav.db"), "insert into case_data(id, name, remarkFile, remarkText) values "
                                     "(2, '人2', 'r2', '评语2 栏目里的字');");
        }
    }
}

// A search that an exception stops half way (no memory) says so, and leaves no pass open: the next
// search answers and a delete takes its case's kept text.
TEST_F(RemarkTextsTest, ASearchThatThrowsLeavesNoPassOpen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_NO_FATAL_FAILURE(SearchEveryRemark());
    // In a process of its own: with the pass left open, the next search stops the program.
    auto searchTwiceAndDelete = [&] {
            MRecordBase run;
            if (run.Open(dir.dat("Terav.db"), false) != 0) std::exit(2);
            KeptRemarkTexts::SetResolveFault([] { throw std::bad_alloc(); });
            Ids ids{99};
            const bool failed = !run.FuzzySearch({"秘密"}, ids) && ids.empty() &&
                                run.lastMessage == "无法读取案例数据，查找没有完成！\n内存不足";
            KeptRemarkTexts::SetResolveFault({});
            const bool searched = run.FuzzySearch({"秘密"}, ids) && ids == Ids{2};
            const bool deleted = run.DeleteRecord(2) && keptRows(dir).count("r2") == 0;
            std::exit(failed && searched && deleted ? 0 : 1);
    };
    EXPECT_EXIT(searchTwiceAndDelete(), ::testing::ExitedWithCode(0), "");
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

// On a folder no watch can vouch for (a network share), another instance's save of a new remark
// never brings the old text back: not from a search that read the old file before the save, nor from
// a later search that did not ask for the file.
TEST_F(RemarkTextsTest, AnotherInstancesNewRemarkOnANetworkShareKeepsTheOldTextOut) {
    const FolderWatch::FileSystemTypeFor network([](const std::string&) { return 0x6969LL; });
    // Another instance saves case 2's new remark once this search has read the cases; the window
    // writes the remark file after the row, so the search still reads the old file.
    bool saved = false;
    {
        const AfterTheCasesAreRead meanwhile([&] {
            MRecordBase other;
            TRecordData r;
            saved = other.Open(dir.dat("Terav.db"), false) == 0 && other.LoadRecord(2, &r);
            r.remarkText = "新的评语";
            saved = saved && other.UpdateRecord(2, &r);
        });
        EXPECT_EQ(fuzzy(store, "秘密"), Ids{2});  // what the file said when the search read it
    }
    ASSERT_TRUE(saved);
    dir.writeFile("Terav_f/r2.rtf", "评语2 新的评语");
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    // A narrower search of the same instance (only case 3's remark is asked for), whose memory still
    // holds case 2's old text, then one of all.
    std::vector<int> ids;
    ASSERT_TRUE(store.FuzzySearch({"人3", "评语"}, ids));
    EXPECT_EQ(ids, Ids{3});
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    EXPECT_EQ(fuzzy(store, "秘密"), Ids{});
    EXPECT_EQ(fuzzy(store, "新的评语"), Ids{2});
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
}

// The kept texts' file is written against the cases as they are when it is written: a case another
// instance deletes after a search read the cases does not come back into it.
TEST_F(RemarkTextsTest, ACaseDeletedDuringASearchIsNotWrittenBack) {
    bool deletedMeanwhile = false;
    {
        const AfterTheCasesAreRead meanwhile([&] {
            MRecordBase other;
            deletedMeanwhile = other.Open(dir.dat("Terav.db"), false) == 0 && other.DeleteRecord(2);
        });
        EXPECT_EQ(fuzzy(store, "秘密"), Ids{2});
    }
    ASSERT_TRUE(deletedMeanwhile);
    fs::remove(dir.path() + "Terav_f/r2.rtf");  // as the window does after the row
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    // The next search writes the others' texts.
    EXPECT_EQ(fuzzy(store, "评语"), (Ids{1, 3}));
    EXPECT_EQ(keptRows(dir), (Rows{{"r1", "评语1"}, {"r3", "评语3"}}));
}

// What this guards against: a search that found rows of a case another program deleted, when it
// could not write at once (another held the file's write lock), left the check for such rows off, so
// the next searches, the cases unchanged, kept the deleted case's words in the kept file. The other
// program leaves the remark file where it was, so only that check finds the row.
TEST_F(RemarkTextsTest, ACaseAnotherProgramDeletedLeavesTheKeptTextsAtTheFirstSearchThatCanWrite) {
    ASSERT_NO_FATAL_FAILURE(SearchEveryRemark());
    sql(dir.dat("Terav.db"), "pragma secure_delete=on; delete from case_data where id=2;");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(dir.dat("Terav.db").c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(fuzzy(store, "评语"), (Ids{1, 3}));
    EXPECT_EQ(keptRows(dir).size(), 3u) << "nothing written while another holds the lock";
    sqlite3_exec(writer, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(fuzzy(store, "评语"), (Ids{1, 3}));
    EXPECT_EQ(keptRows(dir), (Rows{{"r1", "评语1"}, {"r3", "评语3"}}));
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
}

// The kept-texts file is looked at again once a delete holds the write lock: one that another instance
// put in place while the delete waited for the lock loses the deleted case's row too.
TEST_F(RemarkTextsTest, AKeptTextsFileThatAppearsWhileADeleteWaitsLosesItsRow) {
    ASSERT_NO_FATAL_FAILURE(SearchEveryRemark());
    const std::string kept = dir.dat("Terav_f.db");
    fs::rename(kept, dir.path() + "aside.db");
    AnotherWriter writer(dir.dat("Terav.db"), [&] { fs::rename(dir.path() + "aside.db", kept); });
    ASSERT_TRUE(writer.Take());
    MRecordBase other;  // no kept-texts file at its path when it begins
    ASSERT_EQ(other.Open(dir.dat("Terav.db"), false), 0);
    EXPECT_TRUE(other.DeleteRecord(2)) << other.lastMessage;
    ASSERT_TRUE(fs::exists(kept)) << "the delete did not wait for the lock";
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{});
    EXPECT_EQ(keptRows(dir).size(), 2u);
}

// Another instance's compaction puts a new case file in place while a search is under way: the
// search attaches the kept texts' file again to the new file's connection, and what was kept stays.
TEST_F(RemarkTextsTest, ACompactionDuringASearchKeepsTheKeptTexts) {
    ASSERT_NO_FATAL_FAILURE(SearchEveryRemark());
    MRecordBase run;
    ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
    Ids ids;
    ASSERT_TRUE(run.FuzzySearch({"评语"}, ids));  // rows read, the kept texts loaded
    dir.writeFile("Terav_f/r3.rtf", "评语3 新写的");  // a file to read, and a row to write
    int compacted = -1;
    {
        const AfterTheCasesAreRead meanwhile([&] {
            MRecordBase other;
            if (other.Open(dir.dat("Terav.db"), false) == 0) compacted = other.Compact({});
        });
        EXPECT_EQ(fuzzy(run, "新写的"), Ids{3});
    }
    ASSERT_EQ(compacted, 3);
    // The changed file's old row went; its new one waits for a search of the cases as they are now.
    EXPECT_EQ(keptRows(dir), (Rows{{"r1", "评语1"}, {"r2", std::string("评语2 ") + kFileWords}}));
    EXPECT_EQ(fuzzy(run, "新写的"), Ids{3});
    EXPECT_EQ(keptRows(dir).size(), 3u);
}

// A row whose remark column is larger than a connection reads is left out, and the search says so;
// every other case is searched.
TEST_F(RemarkTextsTest, ARowThatCannotBeReadIsLeftOutAndNamed) {
    for (int i = 4; i <= 6; ++i) {
        TRecordData r = case_fixtures::RemarkedCase(i);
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
            records.push_back(case_fixtures::RemarkedCase(i));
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

// The kept file of older versions (dat/Terav_f.idx) and the work files they left go at the first
// search; a folder of the user's at that name stays.
TEST_F(RemarkTextsTest, TheOlderKeptFileAndItsWorkFilesGoAtTheFirstSearch) {
    dir.writeFile("dat/Terav_f.idx", std::string("TRVRMK04 ") + kFileWords);
    dir.writeFile("dat/Terav_f.idx.1a2b3c4d0001.tmp", std::string("TRVRMK04 ") + kFileWords);
    dir.writeFile("dat/Terav_f.idx.notes.txt", "the user's");
    EXPECT_EQ(fuzzy(store, "秘密"), Ids{2});
    EXPECT_FALSE(fs::exists(dir.dat("Terav_f.idx")));
    EXPECT_FALSE(fs::exists(dir.dat("Terav_f.idx.1a2b3c4d0001.tmp")));
    EXPECT_TRUE(fs::exists(dir.dat("Terav_f.idx.notes.txt")));
    EXPECT_EQ(datFilesHolding(dir, "秘密的话"), std::vector<std::string>{"Terav_f.db"});

    fs::create_directory(dir.dat("Terav_f.idx"));
    dir.writeFile("dat/Terav_f.idx/note.txt", "a file of the user's");
    MRecordBase next;
    ASSERT_EQ(next.Open(dir.dat("Terav.db"), false), 0);
    EXPECT_EQ(fuzzy(next, "秘密"), Ids{2});
    EXPECT_EQ(dir.readFile("dat/Terav_f.idx/note.txt"), "a file of the user's");
}

// A folder of the user's at the kept-texts file's name holds nothing this program kept: deletes go
// on, the searches answer without kept texts, and an empty folder gives way to the file.
TEST_F(RemarkTextsTest, AFolderAtTheKeptTextsNameRefusesNoDelete) {
    const std::string kept = dir.dat("Terav_f.db");
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty folder" : "a folder with a file in it");
        fs::remove_all(kept);
        fs::create_directory(kept);
        if (!empty) dir.writeFile("dat/Terav_f.db/note.txt", "a file of the user's");
        MRecordBase run;
        ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
        EXPECT_EQ(fuzzy(run, "秘密"), Ids{2});
        const int id = empty ? 3 : 1;
        EXPECT_TRUE(run.DeleteRecord(id)) << run.lastMessage;
        EXPECT_EQ(fuzzy(run, "评语"), empty ? Ids{2} : (Ids{2, 3}));
        EXPECT_EQ(fs::is_regular_file(kept), empty);
        if (!empty) {
            EXPECT_EQ(dir.readFile("dat/Terav_f.db/note.txt"), "a file of the user's");
        }
    }
}

// Nothing may use the kept texts while a pass is under way beside the caller.
TEST(RemarkTextsDeathTest, TouchingThemDuringAPassStopsTheProgram) {
    TempAppDir dir;
    EXPECT_DEATH(
        {
            KeptRemarkTexts texts;
            texts.Use(dir.path() + "Terav_f/", dir.dat("Terav_f.db"), 10);
            texts.Begin(true);
            texts.FilesRead();
        },
        "during a pass");
}

}  // namespace
