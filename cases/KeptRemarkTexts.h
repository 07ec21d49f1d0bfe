// The plain texts of the remark files as the searches need them, read from a file only when nothing
// kept can stand for it. An entry per file holds the file's identity (device, inode, size,
// modification and change times) and the digest of its text; where the text is not its case's
// remark column (which the search reads with the row anyway, and which then is the text), the text
// itself is kept too. An entry stands for its file while the folder's watch reports no change to
// it, or else while one stat of the file shows the same identity.
//
// Between runs the entries live in a file beside the database (dat/Terav_f.idx). Only entries whose
// identity was taken well after the file's last change go there: a file rewritten within one tick of
// the file system's clock keeps its identity, so only a later look can vouch for it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cases/FolderWatch.h"

class KeptRemarkTexts {
public:
    KeptRemarkTexts() = default;
    ~KeptRemarkTexts();
    KeptRemarkTexts(const KeptRemarkTexts&) = delete;
    KeptRemarkTexts& operator=(const KeptRemarkTexts&) = delete;

    // Starts a pass over the remark folder (with a trailing '/'); keptFile holds the entries between
    // runs. Takes in what the folder's watch reported, and (beside the caller's work, which must not
    // touch this object until Resolve) starts a watch when there is none and reads the kept file.
    // everyFile: the pass will ask for every case's file, so the kept ones are looked at meanwhile.
    void Begin(const std::string& folder, const std::string& keptFile, bool everyFile);

    struct Request {
        int caseId;               // requests come in ascending case ids
        std::string_view stem;    // a plain file name: the file is <folder><stem>.rtf
        std::string_view column;  // the case's remark column, its CR LF line ends as "\n"
        std::string_view text;    // out: the file's plain text, as the program's rich-text reader gives
                                  // it; empty when the file is missing or cannot be read
    };
    // Finds the texts of a pass's files; the files that must be looked at or read are, a few at a
    // time side by side. The texts stay valid until the next Resolve or End.
    void Resolve(std::vector<Request>& requests);

    // Ends the pass; writes the kept file when the pass learned something. With caseStems (every
    // case's stem), entries of files no case names any more are dropped first.
    void End(const std::vector<std::string_view>* caseStems = nullptr);

    // Files read during passes so far (a test's window on what the kept entries saved).
    unsigned long long FilesRead() const { return filesRead_; }
    // The wall clock passes start by, in nanoseconds since 1970; tests move it on so that files they
    // just wrote count as long unchanged. An empty function restores the system clock.
    static void SetClock(std::function<int64_t()> nowNs);

    // A text's 128-bit digest.
    struct Digest {
        uint64_t a = 0, b = 0;
        bool operator==(const Digest&) const = default;
    };
    static Digest DigestOf(std::string_view text);

private:
    struct Identity {
        uint64_t device = 0, inode = 0;
        int64_t size = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const Identity&) const = default;
    };
    // Entries lie in one array in the order of the cases they were last asked for, so a pass over the
    // cases walks it from the front; the stems lie in one arena.
    struct Entry {
        int caseId = 0;
        uint32_t stemAt = 0, stemLen = 0;
        uint64_t hash = 0;
        Identity id;
        Digest digest;
        bool missing = false;   // no file (kept only under a watch, which tells when one appears)
        bool settled = false;   // identity taken well after the file's last change
        bool dead = false;      // stands for nothing; dropped when the pass ends
        unsigned watchRun = 0;  // the watch it was made or checked under; 0 none
        unsigned stamp = 0;     // the Resolve that last settled it
        unsigned claimed = 0;   // the pass that last asked for it
        unsigned looked = 0;    // the pass that looked at the file ahead of its Resolve
        int lookError = 0;      // ... and what it saw
        Identity lookId;
        std::unique_ptr<std::string> text;  // the file's text where it is not the column
    };
    struct Pending;

    void Prepare(bool startWatch, bool everyFile);
    // One stat of <stem>.rtf in the folder dir: 0 with its identity, else errno (-1 not a regular file).
    static int Look(int dir, std::string_view stem, Identity& id);
    void Join();
    std::string_view StemOf(const Entry& e) const { return std::string_view(stems_).substr(e.stemAt, e.stemLen); }
    static uint64_t HashOf(std::string_view stem);
    // The entry of a case's stem, or -1; a pass in case order finds each at the cursor.
    long Find(int caseId, std::string_view stem);
    size_t Add(int caseId, std::string_view stem);
    void Index(size_t k);
    void Reindex();
    void Forget(Entry& e);
    void Kill(Entry& e);
    // Answers a request from its entry; false when only the file can.
    bool FromEntry(Entry& e, Request& r);
    void Sweep();
    void Load();
    void Save();

    std::string folder_;
    std::string keptFile_;
    bool loaded_ = false;
    bool dirty_ = false;
    bool sweep_ = false;  // dead entries to drop
    std::vector<Entry> entries_;
    std::string stems_;
    std::vector<uint32_t> slots_;  // open addressing: entry index + 1, 0 free; empty until needed
    size_t cursor_ = 0;
    size_t textBytes_ = 0;  // kept texts, within a budget
    FolderWatch watch_;
    unsigned watchRuns_ = 0;
    unsigned stamps_ = 0;
    unsigned passes_ = 0;
    int dirFd_ = -1;
    std::thread prep_;
    int64_t passStartNs_ = 0;
    unsigned long long filesRead_ = 0;
    std::deque<std::string> overflow_;  // texts of this Resolve not kept in an entry
};
