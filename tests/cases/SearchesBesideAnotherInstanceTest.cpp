// Searches and reads of every case beside another instance of the program on the same folder, a
// process of its own: a remark search never waits for the other's turn at writing or for its write
// (it answers from what it read, and what it learned of the remark files waits for a later search),
// and a read of every case holds up none of the other's writes while the caller works on each case.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <string>
#include <vector>

#include "cases/CaseStore.h"
#include "cases/SearchDialogs.h"
#include "cases/SqlDb.h"
#include "tests/cases/CaseFixtures.h"
#include "tests/cases/FileTimeClock.h"
#include "tests/support/TempAppDir.h"

namespace {

using Ids = std::vector<int>;

// Another instance (the data-safety driver) on the folder, at a write it holds ("turn": it has taken
// its turn, as a writer does before SQLite's lock, or as one stopped there; "write": its write
// transaction is under way) until it is let go.
class AnotherInstanceHolding {
public:
    AnotherInstanceHolding(const std::string& home, const char* what) {
        process_.start(DATA_SAFETY_DRIVER, {QString::fromStdString(home), "hold", what});
        while (!process_.canReadLine() && process_.waitForReadyRead(-1)) {
        }
        held_ = process_.readLine().trimmed() == "held";
    }
    ~AnotherInstanceHolding() { LetGo(); }
    AnotherInstanceHolding(const AnotherInstanceHolding&) = delete;
    AnotherInstanceHolding& operator=(const AnotherInstanceHolding&) = delete;

    bool Held() const { return held_; }
    // Lets go and waits for its end; true when it ended as it should.
    bool LetGo() {
        if (!letGo_) {
            letGo_ = true;
            process_.write("g");
            process_.closeWriteChannel();
            process_.waitForFinished(-1);
        }
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

private:
    QProcess process_;
    bool held_ = false;
    bool letGo_ = false;
};

// Another instance's 存新 run to its end: the case's id, or what it said.
std::string anotherInstanceSaves(const std::string& home, const std::string& name) {
    QProcess p;
    p.start(DATA_SAFETY_DRIVER, {QString::fromStdString(home), "save", QString::fromStdString(name)});
    p.waitForFinished(-1);
    const std::string out = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? out : "failed: " + out;
}

// The rows of the kept remark texts' file (0 when there is none).
int keptRowCount(const TempAppDir& dir) {
    int rows = 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dir.dat("Terav_f.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select count(*) from remark_text;", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// Counts the waits of this process for a lock or a turn; the first on the window's thread lets the
// other instance go, so a search that waits ends at once instead of after the whole wait.
struct WaitsCounted {
    std::atomic<int> waits{0};
    explicit WaitsCounted(AnotherInstanceHolding& other) {
        sqldb::SetWaitObserver([this, &other] {
            if (++waits == 1 && QThread::currentThread() == QApplication::instance()->thread()) other.LetGo();
        });
    }
    ~WaitsCounted() { sqldb::SetWaitObserver({}); }
};

}  // namespace

// What this guards against: a search's write of what it learned of the remark files took the write
// turn like a save, so another instance that held its turn (stopped in a debugger, say, though the
// case file was free) held every remark search for the whole wait, 10 s, before it answered. The search
// now answers from what it read and never waits: it writes what it learned when the file's write lock
// is free at once, or leaves it for a later search.
TEST(SearchesBesideAnotherInstance, ARemarkSearchNeverWaitsForAnotherInstancesWrite) {
    const ClockAt clock;  // the remark files written here count as long unchanged
    struct Way {
        const char* what;
        const char* held;
        int keptAtOnce;  // rows of the kept texts written by the search itself
    };
    const Way ways[] = {
        {"the other has taken its turn, the file is free", "turn", 3},
        {"the other's write transaction is under way", "write", 0},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        TempAppDir dir;
        MRecordBase store;
        ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
        for (int i = 1; i <= 3; ++i) {
            TRecordData r = case_fixtures::RemarkedCase(i);
            ASSERT_EQ(store.AddRecord(&r), i);
            dir.writeFile("Terav_f/r" + std::to_string(i) + ".rtf", r.remarkText + (i == 2 ? " 秘密的话" : ""));
        }
        AnotherInstanceHolding other(dir.path(), way.held);
        ASSERT_TRUE(other.Held());
        {
            WaitsCounted counted(other);
            Ids ids;
            EXPECT_TRUE(store.FuzzySearch({"秘密"}, ids)) << store.lastMessage;
            EXPECT_EQ(ids, Ids{2});
            EXPECT_EQ(counted.waits, 0) << "the search waited for the other instance";
            EXPECT_EQ(keptRowCount(dir), way.keptAtOnce);
        }
        EXPECT_TRUE(other.LetGo());
        // What the search learned goes with the next search, from what this run knows.
        Ids ids;
        EXPECT_TRUE(store.FuzzySearch({"秘密"}, ids)) << store.lastMessage;
        EXPECT_EQ(ids, Ids{2});
        EXPECT_EQ(keptRowCount(dir), 3);
        EXPECT_EQ(store.RemarkFilesRead(), 3u);
    }
}

// What this guards against: a read of every case held its read of the file while the caller worked
// on each case, and 命盘查找 casts a chart for each: over a large store another instance's save waited
// the whole wait and was refused. The rows are now read first and the read ended; the save goes
// through while the search is still working on the cases, and the search answers from what it read.
TEST(SearchesBesideAnotherInstance, AnotherInstancesSaveGoesThroughWhileAChartSearchWorksOnTheCases) {
    TempAppDir dir;
    MRecordBase store;
    ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
    constexpr int kCases = 100;
    std::vector<TRecordData> cases(kCases);
    for (int i = 1; i <= kCases; ++i) {
        TRecordData& r = cases[static_cast<size_t>(i - 1)];
        r.name = "甲" + std::to_string(i);
        case_fixtures::SpreadBirth(r, i);
        r.remarkFile = "甲" + std::to_string(i) + "_x";
    }
    ASSERT_EQ(store.AddRecords(cases), kCases) << store.lastMessage;

    TChartCondition condition;
    TFrmSearchEx search;
    search.condition = &condition;
    search.store = &store;
    search.FormShow();
    search.ChkLuoGong->item(0)->setChecked(true);  // 落子宫: every case
    // Run by the search's first look at the window's events, which it takes between cases.
    bool amidTheCases = false;
    std::string saved;
    QTimer::singleShot(0, &search, [&] {
        amidTheCases = search.Running() && search.ProgSearch->value() > 0 && search.ProgSearch->value() < kCases;
        saved = anotherInstanceSaves(dir.path(), "乙");
    });
    search.BtnSearchClick();
    EXPECT_TRUE(amidTheCases);
    EXPECT_EQ(saved, std::to_string(kCases + 1)) << "the other instance's save did not go through";
    // Every case of the read is found, none that came after it.
    EXPECT_EQ(search.Tag, 1);
    ASSERT_EQ(search.foundIds.size(), static_cast<size_t>(kCases));
    EXPECT_EQ(search.foundIds.back(), kCases);
}
