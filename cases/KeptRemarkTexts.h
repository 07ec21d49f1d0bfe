// The plain texts of the remark files as the searches need them, read from a file only when nothing
// kept can stand for it. An entry per file holds the file's identity (device, inode, size,
// modification and change times) and the SHA-256 digest of its text; where the text is not its
// case's remark column (which the search reads with the row anyway, and which then is the text), the
// text itself is kept too. An entry stands for its file while the folder's watch reports no change
// to it, where the watch sees every change (platform/FolderWatch.h: a local file system, a file that
// is no link and has no second hard link), or else while one look at the file shows the same identity.
//
// Between runs the entries live in a file beside the database (dat/Terav_f.idx). Only entries whose
// identity was taken well after the file's last change go there: a file rewritten within one tick of
// the file system's clock keeps its identity, so only a later look can vouch for it. The file holds
// entries only for stems the store's cases name: the store drops a case's entry when it deletes the
// case or changes its remark (Drop wipes the entry where it lies in the file, found through the
// file's index of stems, so a drop costs a few small reads and writes whatever the file's size), and
// a pass that read every case's stem drops any other entry before it writes the file. Each entry is
// checked on its own as it is read, so an entry wiped or torn while another instance reads is only
// one entry less.
//
// The entries stand in the order of the cases that name them, as the kept file lists them, so a
// case's entry is found at the case's place (give or take a few cases added or deleted since) and a
// first search looks up nothing; an index by stem is made only when an entry is not where its case is.
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FileIdentity.h"
#include "platform/FolderWatch.h"
#include "platform/ThreadFanOut.h"

class KeptRemarkTexts {
public:
    KeptRemarkTexts() = default;
    ~KeptRemarkTexts();
    KeptRemarkTexts(const KeptRemarkTexts&) = delete;
    KeptRemarkTexts& operator=(const KeptRemarkTexts&) = delete;

    // The remark folder (with a trailing '/') and the file that keeps the entries between runs, for
    // a store of at most maxCases cases (a kept file of more entries than that is not one this
    // store wrote). Another folder or file forgets what was kept for the old one.
    void Use(const std::string& folder, const std::string& keptFile, int maxCases);

    // Starts a pass: takes in what the folder's watch reported, and, beside the caller's work, starts
    // a watch when there is none and reads the kept file. Until the pass's first Resolve (or End) the
    // caller touches this object no further; a call that does stops the program (a programming
    // error, not a race left to chance). everyFile: the pass will ask for every case's file, so the
    // kept ones are looked at meanwhile.
    void Begin(bool everyFile);

    struct Request {
        std::string_view stem;    // a plain file name: the file is <folder><stem>.rtf
        std::string_view column;  // the case's remark column, its CR LF line ends as "\n"
        size_t place = 0;         // the case's place among all cases in id order (where to look first)
        std::string_view text;    // out: the file's plain text; empty when the file is missing; the
                                  // column when the file cannot be read (not a regular file, larger
                                  // than a window loads, a failed read)
    };
    // Finds the texts of a pass's files; the files that must be looked at or read are, a few at a
    // time side by side. The texts stay valid until the next Resolve or End.
    void Resolve(std::vector<Request>& requests);

    // Whether the pass's End wants every case's stem: the pass learned something, found entries away
    // from their cases' places, or the cases may have changed since the entries were last held
    // against them (casesChanged) and an entry answered no case in this pass, so it may be one no
    // case names.
    bool NeedsCaseStems(bool casesChanged) const;
    // Ends the pass. With caseStems (every case's stem, in id order, as the store holds them while
    // the kept file is written), entries of files no case names are dropped and the kept file is
    // written, in the cases' order, when the pass learned something, dropped an entry or found the
    // entries out of that order; without, nothing is written.
    void End(const std::vector<std::string_view>* caseStems = nullptr);

    // Drop the entries of these stems (wiped where they lie in the kept file, which is not read or
    // written whole), of all stems but these (the kept file rewritten), or all (the kept file
    // removed). False when the kept file still holds what was to go: it could neither be changed
    // nor removed. A kept file that is no file of this program's (a folder, a link, a pipe) holds
    // none of it.
    bool Drop(const std::vector<std::string>& stems);
    bool KeepOnly(const std::vector<std::string>& stems);
    bool DropAll();

    // Files read during passes so far, and times the kept file was written (whole or in place): a
    // test's window on what the kept entries saved and cost.
    unsigned long long FilesRead() const;
    unsigned long long KeptFileWrites() const;

    // A text's SHA-256 digest; false (no digest) only when the library cannot make one.
    using Digest = std::array<unsigned char, 32>;
    static bool DigestOf(std::string_view text, Digest& digest);

private:
    using Identity = FileIdentity;
    enum class Seen : uint8_t { Found, Missing, Unreadable };
    // One look at <stem>.rtf in the folder dir: its identity, and whether the watch sees its changes
    // (a regular file of one link, not reached through a symbolic link).
    static Seen Look(int dir, std::string_view stem, Identity& id, bool& watchable);

    struct Entry {
        std::string stem;
        bool known = false;       // false: a slot whose entry was dropped: nothing is known of the file
        Identity id;
        Digest digest{};
        std::unique_ptr<std::string> text;  // the file's text where it is not the column
        bool missing = false;     // no file (kept only under a watch, which tells when one appears)
        bool settled = false;     // identity taken well after the file's last change
        bool watchable = false;   // the watch sees every change to the file
        unsigned watchRun = 0;    // the watch it was made or checked under; 0 none
        unsigned stamp = 0;       // the Resolve that last answered from it
        unsigned looked = 0;      // the pass that looked at the file ahead of its Resolve,
        Seen lookSeen = Seen::Missing;  // what it saw,
        bool lookSame = false;          // whether the file's identity was the entry's,
        bool lookWatchable = false;     // and whether the watch sees the file's changes
    };
    using Entries = std::vector<Entry>;
    struct StemHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct Pending;
    // The entries of a kept file as it is being read, which may be looked at as they come.
    struct Loading {
        Entries entries;
        Entry* first = nullptr;  // set before any arrives
        fan_out::Arrivals arrived;
    };

    void ExpectNoPass(const char* call) const;
    void Prepare(bool startWatch, bool everyFile);
    // One look at the entry's file ahead of the pass's Resolve.
    void LookAhead(Entry& e, int dir) const;
    unsigned WatchRun() const;
    static constexpr size_t kNowhere = SIZE_MAX;
    // Where the stem's entry stands: at place + shift, or a few places either side (shift then
    // follows it); kNowhere when none of those holds the stem. Touches nothing but shift.
    size_t NearPlace(std::string_view stem, size_t place, ptrdiff_t& shift) const;
    // Where the stem's entry stands, found near the place or through the index; kNowhere when none.
    size_t Locate(std::string_view stem, size_t place = kNowhere);
    Entry* Find(std::string_view stem, size_t place = kNowhere);
    // The stem's entry, made (knowing nothing) when there is none.
    Entry& Slot(std::string_view stem, size_t place);
    void ClearIndex();
    // Forgets what the entry knows of its file; the entry keeps its place and stem.
    void Forget(Entry& e);
    void Erase(std::string_view stem);
    void ForgetText(Entry& e);
    // Answers a request from its entry (column: the digest of its column, when made); false when
    // only the file can.
    bool FromEntry(Entry& e, Request& r, const std::optional<Digest>& column) const;
    void Settle(Entry& e, const Identity& id, bool watchable, unsigned run, Request& r, std::string&& text);
    // Drops the entries pass(stem) rejects and writes the kept file when any went (or it could not be
    // read); false when the kept file could neither be rewritten nor removed.
    template <typename Pass>
    bool DropWhere(Pass pass);
    // Reads the kept file; loading, when given, has each entry as soon as it is read (they stand
    // only once the whole file has been read and found sound).
    void Load(Loading* loading = nullptr);
    void LoadFrom(int fd, Loading* loading);
    bool Save();
    // Wipes the stems' entries where they lie in the kept file; false when it cannot tell that none
    // is left there (a file it cannot open for writing, not of the current kind, or a failed write).
    bool WipeInFile(const std::vector<std::string>& stems);
    bool RemoveKeptFile();

    std::string folder_;
    std::string keptFile_;
    size_t maxEntries_ = 0;
    bool loaded_ = false;
    bool dirty_ = false;        // the kept file is behind what is known, or unusable
    bool unusable_ = false;     // the kept file could not be read as one
    bool inPass_ = false;       // between Begin and the pass's first Resolve or End
    Entries entries_;               // in the order of the cases that name them
    std::unordered_map<std::string, size_t, StemHash, std::equal_to<>> index_;  // stem to place, made when first needed
    bool indexed_ = false;
    bool misplaced_ = false;        // a pass found an entry away from its case's place
    ptrdiff_t shift_ = 0;           // an entry's place less its case's, as last found
    size_t textBytes_ = 0;  // kept texts, within a budget
    FolderWatch watch_;
    unsigned watchRuns_ = 0;
    unsigned stamps_ = 0;
    unsigned passes_ = 0;
    int dirFd_ = -1;
    fan_out::Aside prep_;
    int64_t passStartNs_ = 0;
    unsigned long long filesRead_ = 0;
    unsigned long long keptWrites_ = 0;
    // Stems dropped since the entries were loaded, forgotten in memory at the next pass (so a later
    // write cannot bring their texts back), not at the drop, which looks up nothing.
    std::vector<std::string> forgotten_;
    std::deque<std::string> overflow_;  // texts of this Resolve not kept in an entry
};
