// Child process of the data-safety tests: runs one whole-store operation on a program folder, so a
// test can kill it at any moment, or run it under a file-size limit (a full disk) or as an
// unprivileged user (a read-only target).
//   data_safety_driver <program folder> <operation> [argument]
//   operations: backup <folder>, restore <folder>, compact, importdb <file>, importtxt <file>,
//               open (a program start: recovery and the legacy conversion),
//               show <id> (a window showing that case: it is read, "shown" printed, and on a byte
//               from stdin saved with its remark changed and then deleted, each printing a line),
//               write <id>|new (the same for that case, or a new one it stores first, printing
//               "shown <id>"; on the byte saved, moved to another category, deleted),
//               add <n> (another instance storing n new cases one by one),
//               save <name> (another instance's 存新: the remark file "<name>的独有评语", then the case),
//               delete <id>[,<id>...] (one case deleted from the tree, by id with the stamp and the
//               case read, or several in one transaction, as a category's 删除; then their remark files),
//               churn (searches over every remark between deletes alone and in a transaction, and a
//               save of a changed remark, as a user works with cases 1..30 of a folder),
//               hold turn|write (another instance at a write: it has taken its turn, or begun its
//               write transaction, turn and lock; it prints "held" and lets go on a byte from stdin),
//               use <tag> (a window in ordinary use of cases of its own, named <tag>…: it stores some,
//               then saves, renames, moves, deletes and stores them at random, back to back, as the
//               window does it, by id with the stamp and the case it read; it prints each write that
//               does not succeed, then "expect <id>\t<name>\t<category>\t<remark>" for each case it
//               keeps, "turn <asked> <had>" for each time it took the write turn (steady clock, ns),
//               "longest <ms>" (the longest a write took) and "writes <n>")
//   environment: DRIVER_FILE_LIMIT=<bytes>, DRIVER_UID=<uid>, DRIVER_PEAK_FILE=<file> (where its peak
//   resident memory in kB is written as it ends), DRIVER_KILL_AT_STEP=<n> (killed just before the
//   n-th step that changes a database file), DRIVER_STEPS_FILE=<file> (where the number of those
//   steps is written as it ends), DRIVER_WRITES=<n> (the writes of "use", 2,000 unless given),
//   DRIVER_STOP_AT=draw|wait|turn (stops itself with SIGSTOP, once: while it draws its ticket for the
//   write turn, as it begins to wait for a lock, or once it has the turn, before its write),
//   DRIVER_HOLD_AT=draw|wait|turn (there instead prints "held" and waits for SIGUSR1, so the test can
//   freeze it)
// Prints "<result>\t<lastMessage>"; exits 0 when the operation succeeded.
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "cases/CaseSearch.h"
#include "cases/CaseStore.h"
#include "cases/RemarkRtf.h"
#include "cases/SqlDb.h"
#include "cases/StoreWait.h"
#include "cases/WriteTurn.h"
#include "tests/cases/FileTimeClock.h"
#include "tests/cases/IoKillSwitch.h"

// The peak of this program's own memory (VmHWM). The rusage a parent reads also counts the pages the
// child had as a fork of the test, before it became this program.
void writeSteps() {
    if (const char* file = std::getenv("DRIVER_STEPS_FILE")) std::ofstream(file) << io_kill_switch::Steps();
}

void writePeak() {
    const char* file = std::getenv("DRIVER_PEAK_FILE");
    if (!file) return;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) std::ofstream(file) << std::atol(line.c_str() + 6);
}

// A write's result as a line: "1\t" when done, else "0\t" and its message, its line ends as " | ".
void printResult(const TWriteResult& result) {
    std::string message = result.Message();
    for (size_t at; (at = message.find('\n')) != std::string::npos;) message.replace(at, 1, " | ");
    std::printf("%d\t%s\n", result.Done(), message.c_str());
}

// A window's ordinary use of its own cases; see "use" above. Every write must succeed: the other
// instance only ever touches its own cases.
int OrdinaryUse(MRecordBase& store, const std::string& tag) {
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(tag)));
    // Kept until the end: a line printed while the turn is held could wait on a full pipe.
    std::vector<std::pair<int64_t, int64_t>> turns;
    turns.reserve(8192);
    write_turn::SetObserver({.drawing = {}, .taken = [&](int64_t began, int64_t had) { turns.emplace_back(began, had); }});
    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    // Times one write as the user waits for it.
    auto timed = [&](auto&& write) {
        const Clock::time_point start = Clock::now();
        auto result = write();
        longest = std::max(longest, Clock::now() - start);
        return result;
    };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    struct Shown {
        TRecordData record;    // as the window holds it
        TCaseIdentity readAs;  // as it was read or last written
        TStoreStamp stamp;
    };
    std::map<int, Shown> cases;
    int writes = 0, failures = 0, serial = 0;
    auto report = [&](const char* what, int id, const TWriteResult& r) {
        ++writes;
        if (r) return true;
        ++failures;
        std::string message = r.Message();
        for (size_t at; (at = message.find('\n')) != std::string::npos;) message.replace(at, 1, " | ");
        std::printf("%s %d: %s\n", what, id, message.c_str());
        return false;
    };
    // Names over 20 GBK bytes among them, stored whole, as another program or an import stores them.
    auto newName = [&] { return tag + (pick(3) == 0 ? "가나다라마바" : "") + std::to_string(++serial); };
    auto add = [&] {
        TRecordData r;
        r.name = newName();
        r.className = pick(2) ? "家人" : "亲戚朋友";
        r.date[0] = static_cast<int16_t>(1950 + pick(60));
        r.remarkText = "评语" + std::to_string(serial);
        store.MakeRemarkFileName(&r, r.remarkFile);
        TStoreStamp stamp;
        const int id = timed([&] { return store.AddRecord(&r, &stamp); });
        ++writes;
        if (id <= 0) {
            ++failures;
            std::printf("add: %s\n", store.lastMessage.c_str());
            return;
        }
        cases[id] = {r, TCaseIdentity::Of(r), stamp};
    };
    const char* const count = std::getenv("DRIVER_WRITES");
    const int total = count ? std::atoi(count) : 2000;
    for (int i = 0; i < 20; ++i) add();
    // Back to back, with no pause: the other instances still get their turns.
    while (writes < total) {
        if (cases.empty() || pick(8) == 0) {
            add();
            continue;
        }
        auto it = std::next(cases.begin(), pick(static_cast<int>(cases.size())));
        const int id = it->first;
        Shown& c = it->second;
        TRecordData next = c.record;
        switch (pick(5)) {
            case 0:  // 存旧 of an edited remark
                next.remarkText += "，再记";
                if (report("save", id, timed([&] { return store.UpdateRecord(id, &next, c.stamp, c.readAs); })))
                    c.record = next;
                break;
            case 1:  // 存旧 under a new name
                next.name = newName();
                if (report("rename", id, timed([&] { return store.UpdateRecord(id, &next, c.stamp, c.readAs); })))
                    c.record = next;
                break;
            case 2:  // 移动到 from the tree: the row read again and told by the case it was
            case 3: {
                TRecordData read;
                const bool loaded = store.LoadRecord(id, &read);
                if (!loaded || TCaseIdentity::Of(read) != c.readAs) {
                    ++writes;
                    ++failures;
                    std::printf("tree %d: not the case shown (%s)\n", id,
                                loaded ? (TCaseIdentity::Of(read).name + " " + TCaseIdentity::Of(read).remarkFile + " for " +
                                          c.readAs.name + " " + c.readAs.remarkFile).c_str()
                                       : store.lastMessage.c_str());
                    break;
                }
                read.className = read.className == "家人" ? "亲戚朋友" : "家人";
                if (report("move", id, timed([&] { return store.UpdateRecord(id, &read, c.stamp, c.readAs); })))
                    c.record = read;
                break;
            }
            default:  // 删除
                if (report("delete", id, timed([&] { return store.DeleteRecord(id, c.stamp, c.readAs); })))
                    cases.erase(it);
                continue;
        }
        c.readAs = TCaseIdentity::Of(c.record);
    }
    for (const auto& [id, c] : cases)
        std::printf("expect %d\t%s\t%s\t%s\n", id, c.readAs.name.c_str(), c.record.className.c_str(),
                    c.record.remarkText.c_str());
    write_turn::SetObserver({});
    for (const auto& [began, had] : turns) std::printf("turn %lld %lld\n", static_cast<long long>(began), static_cast<long long>(had));
    std::printf("longest %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
    std::printf("writes %d\n", writes);
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::atexit(writePeak);
    if (const char* at = std::getenv("DRIVER_KILL_AT_STEP")) io_kill_switch::Install(std::atol(at));
    else if (const char* cut = std::getenv("DRIVER_CUT_POWER_AT_STEP")) io_kill_switch::Install(std::atol(cut), true);
    else if (std::getenv("DRIVER_STEPS_FILE")) io_kill_switch::Install(0);
    std::atexit(writeSteps);
    const char* stopAt = std::getenv("DRIVER_STOP_AT");
    const char* holdAt = std::getenv("DRIVER_HOLD_AT");
    if (stopAt || holdAt) {
        static sigset_t resume;
        sigemptyset(&resume);
        sigaddset(&resume, SIGUSR1);
        // Blocked in every thread, so only the wait below takes it.
        if (holdAt) pthread_sigmask(SIG_BLOCK, &resume, nullptr);
        static std::once_flag once;
        static const bool hold = holdAt != nullptr;
        auto stop = [] {
            std::call_once(once, [] {
                if (!hold) {
                    std::raise(SIGSTOP);
                    return;
                }
                std::printf("held\n");
                std::fflush(stdout);
                int signal = 0;
                sigwait(&resume, &signal);
            });
        };
        const std::string where = stopAt ? stopAt : holdAt;
        if (where == "wait") sqldb::SetWaitObserver(stop);
        else if (where == "draw") write_turn::SetObserver({.drawing = stop, .taken = {}});
        else if (where == "turn") write_turn::SetObserver({.drawing = {}, .taken = [stop](int64_t, int64_t) { stop(); }});
    }
    const std::string home = argv[1], op = argv[2], arg = argc > 3 ? argv[3] : "";
    setenv("TERAV_HOME", home.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (const char* limit = std::getenv("DRIVER_FILE_LIMIT")) {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
        rlimit rl{static_cast<rlim_t>(std::atoll(limit)), static_cast<rlim_t>(std::atoll(limit))};
        setrlimit(RLIMIT_FSIZE, &rl);
    }
    if (const char* uid = std::getenv("DRIVER_UID")) {
        if (setgid(static_cast<gid_t>(std::atoi(uid))) != 0 || setuid(static_cast<uid_t>(std::atoi(uid))) != 0) return 3;
    }
    QGuiApplication app(argc, argv);

    MRecordBase store(&remark_rtf::Writer());
    const std::string db = home + "dat/Terav.db";
    long long result = store.Open(db, op == "open");
    bool ok = result >= 0;
    if (op == "backup") ok = store.Backup(arg), result = ok;
    else if (op == "restore") ok = store.Restore(arg), result = ok;
    else if (op == "compact") ok = (result = store.Compact({})) > 0;
    else if (op == "importdb") ok = (result = store.ImportDatabase(arg, {})) > 0;
    else if (op == "importtxt") ok = (result = store.ImportBirthdayFile(arg)) > 0;
    else if (op == "show") {
        const int id = std::atoi(arg.c_str());
        const TStoreStamp readFrom = store.Stamp();
        TRecordData r;
        if (!store.LoadRecord(id, &r)) return 1;
        std::printf("shown\n");
        std::fflush(stdout);
        char go;
        if (read(STDIN_FILENO, &go, 1) != 1) return 2;
        const TCaseIdentity readAs = TCaseIdentity::Of(r);
        r.remarkText += " 改过";
        printResult(store.UpdateRecord(id, &r, readFrom, readAs));
        printResult(store.DeleteRecord(id, readFrom, readAs));
        return 0;
    } else if (op == "write") {
        // As a window takes it: the stamp before the case is read, or before a new case is stored.
        const TStoreStamp readFrom = store.Stamp();
        TRecordData r;
        int id = std::atoi(arg.c_str());
        if (arg == "new") {
            r.name = "甲新";
            r.className = "家人";
            store.MakeRemarkFileName(&r, r.remarkFile);
            id = store.AddRecord(&r);
        }
        if (id <= 0 || !store.LoadRecord(id, &r)) return 1;
        std::printf("shown %d\n", id);
        std::fflush(stdout);
        char go;
        if (read(STDIN_FILENO, &go, 1) != 1) return 2;
        const TCaseIdentity readAs = TCaseIdentity::Of(r);
        r.remarkText += " 改过";
        printResult(store.UpdateRecord(id, &r, readFrom, readAs));
        r.className = "亲戚朋友";
        printResult(store.UpdateRecord(id, &r, readFrom, readAs));
        printResult(store.DeleteRecord(id, readFrom, readAs));
        return 0;
    } else if (op == "add") {
        for (int i = 0, n = std::atoi(arg.c_str()); i < n; ++i) {
            TRecordData r;
            r.name = "乙" + std::to_string(i);
            store.MakeRemarkFileName(&r, r.remarkFile);
            if (store.AddRecord(&r) < 0) ok = false;
        }
        result = store.LastId();
    } else if (op == "save") {
        TRecordData r;
        r.name = arg;
        r.className = "家人";
        const int16_t born[] = {1975, 3, 15, 8, 30};
        std::copy(std::begin(born), std::end(born), r.date);
        r.remarkText = arg + "的独有评语";
        store.MakeRemarkFileName(&r, r.remarkFile);
        std::ofstream(store.RemarkFilePath(r.remarkFile), std::ios::binary) << remark_rtf::Writer().ToRtf(r.remarkText);
        result = store.AddRecord(&r);
        ok = result > 0;
    } else if (op == "delete") {
        std::vector<int> ids;
        for (size_t at = 0; at < arg.size();) {
            const size_t end = std::min(arg.find(',', at), arg.size());
            ids.push_back(std::atoi(arg.substr(at, end - at).c_str()));
            at = end + 1;
        }
        std::vector<std::string> files;
        if (ids.size() == 1) {
            const TStoreStamp readFrom = store.Stamp();
            TRecordData r;
            ok = store.LoadRecord(ids[0], &r) && store.DeleteRecord(ids[0], readFrom, TCaseIdentity::Of(r));
            files.push_back(store.RemarkFilePath(r.remarkFile));
        } else {
            MRecordBase::Transaction t(store);
            for (int id : ids) {
                TRecordData r;
                if (store.LoadRecord(id, &r)) files.push_back(store.RemarkFilePath(r.remarkFile));
                ok = t.Active() && store.DeleteRecord(id) && ok;
            }
            ok = t.Commit() && ok;
        }
        if (ok)
            for (const std::string& file : files) std::filesystem::remove(file);
        result = ok;
    } else if (op == "churn") {
        // The remark files were written just before: a clock an hour on, so the searches keep them.
        const ClockAt clock;
        std::vector<int> ids;
        auto searchAll = [&] { ok = store.FuzzySearch({"唯一"}, ids) && ok; };
        // 删除 in the tree: the row, then the file.
        auto deleteOne = [&](int id) {
            const TStoreStamp readFrom = store.Stamp();
            TRecordData r;
            if (!store.LoadRecord(id, &r)) return;
            ok = store.DeleteRecord(id, readFrom, TCaseIdentity::Of(r)) && ok;
            std::filesystem::remove(store.RemarkFilePath(r.remarkFile));
        };
        searchAll();
        for (int id = 1; id <= 4; ++id) deleteOne(id);
        {
            std::vector<std::string> files;
            MRecordBase::Transaction t(store);
            for (int id = 5; id <= 14; ++id) {
                TRecordData r;
                if (store.LoadRecord(id, &r)) files.push_back(store.RemarkFilePath(r.remarkFile));
                ok = t.Active() && store.DeleteRecord(id) && ok;
            }
            ok = t.Commit() && ok;
            for (const std::string& file : files) std::filesystem::remove(file);
        }
        {
            // 存旧 with the remark edited: the row, then the file.
            const TStoreStamp readFrom = store.Stamp();
            TRecordData r;
            if (store.LoadRecord(15, &r)) {
                const TCaseIdentity readAs = TCaseIdentity::Of(r);
                r.remarkText = "改过的评语 新词15末";
                ok = store.UpdateRecord(15, &r, readFrom, readAs) && ok;
                std::ofstream(store.RemarkFilePath(r.remarkFile), std::ios::binary | std::ios::trunc) << r.remarkText;
            }
        }
        searchAll();
        for (int id = 16; id <= 19; ++id) deleteOne(id);
        TSearchCondition narrower;
        narrower.bRemark = 1;
        narrower.remark = "唯一";
        narrower.nameMode = 1;
        narrower.name = "甲2";
        std::vector<int> found;
        ok = store.Search(narrower, found) && ok;
        searchAll();
        result = static_cast<long long>(ids.size());
    } else if (op == "hold") {
        std::optional<write_turn::Turn> turn;
        std::optional<MRecordBase::Transaction> write;
        if (arg == "write") {
            write.emplace(store);
            ok = write->Active();
        } else {
            turn.emplace(write_turn::PathFor(db));
            store_wait::Wait wait;
            ok = turn->Take(wait).Done() && turn->Held();
        }
        if (!ok) return 1;
        std::printf("held\n");
        std::fflush(stdout);
        char go;
        return read(STDIN_FILENO, &go, 1) == 1 ? 0 : 2;
    } else if (op == "use") {
        return OrdinaryUse(store, arg);
    } else if (op != "open") return 2;
    std::printf("%lld\t%s\n", result, store.lastMessage.c_str());
    return ok ? 0 : 1;
}
