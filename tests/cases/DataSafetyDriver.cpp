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
//               churn (searches over every remark between deletes alone and in a transaction, and a
//               save of a changed remark, as a user works with cases 1..30 of a folder)
//   environment: DRIVER_FILE_LIMIT=<bytes>, DRIVER_UID=<uid>, DRIVER_PEAK_FILE=<file> (where its peak
//   resident memory in kB is written as it ends), DRIVER_KILL_AT_STEP=<n> (killed just before the
//   n-th step that changes a database file), DRIVER_STEPS_FILE=<file> (where the number of those
//   steps is written as it ends)
// Prints "<result>\t<lastMessage>"; exits 0 when the operation succeeded.
#include <QGuiApplication>
#include <csignal>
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

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::atexit(writePeak);
    if (const char* at = std::getenv("DRIVER_KILL_AT_STEP")) io_kill_switch::Install(std::atol(at));
    else if (std::getenv("DRIVER_STEPS_FILE")) io_kill_switch::Install(0);
    std::atexit(writeSteps);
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
        const bool saved = store.UpdateRecord(id, &r, readFrom, readAs);
        std::printf("%d\t%s\n", saved, saved ? "" : store.lastMessage.c_str());
        const bool deleted = store.DeleteRecord(id, readFrom, readAs);
        std::printf("%d\t%s\n", deleted, deleted ? "" : store.lastMessage.c_str());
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
        auto print = [&](bool done) { std::printf("%d\t%s\n", done, done ? "" : store.lastMessage.c_str()); };
        r.remarkText += " 改过";
        print(store.UpdateRecord(id, &r, readFrom, readAs));
        r.className = "亲戚朋友";
        print(store.UpdateRecord(id, &r, readFrom, readAs));
        print(store.DeleteRecord(id, readFrom, readAs));
        return 0;
    } else if (op == "add") {
        for (int i = 0, n = std::atoi(arg.c_str()); i < n; ++i) {
            TRecordData r;
            r.name = "乙" + std::to_string(i);
            store.MakeRemarkFileName(&r, r.remarkFile);
            if (store.AddRecord(&r) < 0) ok = false;
        }
        result = store.LastId();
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
    } else if (op != "open") return 2;
    std::printf("%lld\t%s\n", result, store.lastMessage.c_str());
    return ok ? 0 : 1;
}
