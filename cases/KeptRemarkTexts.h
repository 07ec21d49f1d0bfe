// The plain texts of the remark files as the searches need them: what a search learned of a file (its
// identity and text) stands for it in later searches, so a file is read only when nothing kept can
// stand for it. A kept text stands for its file while the folder's watch reports no change to it,
// where the watch sees every change (platform/FolderWatch.h, cases/RemarkFileLook.h), or else while
// one look at the file shows the identity it had when it was read.
//
// Between runs the texts live in the kept texts' database (cases/KeptTextsDb.h), which this class reads
// once a run, beside the search's own work, and never writes: a pass hands what it learned to the
// store, which writes it under its write lock (Write) when that is free at once (else a later pass's
// write takes it in), and only when no case changed since the pass read the cases, so a text another
// instance's save or delete took out never comes back. Rows of
// stems no case names any more (cases deleted by another program) go at the next search that read
// every case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cases/HugeRoom.h"
#include "cases/RemarkFileLook.h"
#include "cases/StemSlots.h"
#include "platform/FolderWatch.h"
#include "platform/ThreadFanOut.h"

class KeptRemarkTexts {
public:
    KeptRemarkTexts() = default;
    ~KeptRemarkTexts();
    KeptRemarkTexts(const KeptRemarkTexts&) = delete;
    KeptRemarkTexts& operator=(const KeptRemarkTexts&) = delete;

    // The remark folder (with a trailing '/') and the kept texts' database, for a store of at most
    // maxCases cases (a database of more rows than that is not one this store wrote). Another folder
    // or file forgets what was kept for the old one.
    void Use(const std::string& folder, const std::string& keptDb, int maxCases);

    // Starts a pass: takes in what the folder's watch reported, and, beside the caller's work, starts
    // a watch when there is none and reads the kept database once a run. everyFile: the pass will ask
    // for every case's file, so the kept ones are looked at meanwhile. From here until End the caller
    // touches this object only through Resolve; any other call stops the program (a programming
    // error, not a race left to chance).
    void Begin(bool everyFile);

    struct Request {
        std::string_view stem;    // a plain file name: the file is <folder><stem>.rtf
        std::string_view column;  // the case's remark column, its CR LF line ends as "\n"
        std::string_view text;    // out: the file's plain text; empty when the file is missing; the
                                  // column when the file cannot be read (not a regular file, larger
                                  // than a window loads, a failed read)
    };
    // Finds the texts of a pass's files; the files that must be looked at or read are, several at a
    // time side by side. The texts stay valid until the next Resolve or End.
    void Resolve(std::vector<Request>& requests);
    // Ends the pass (also one an exception stopped). Nothing is written.
    void End();

    // --- What a pass leaves for the kept database, written by the store under its write lock ---

    // Whether the kept database wants a write for what the pass found: rows it can add or found out
    // of date, or a damaged file.
    bool HasWrites() const;
    // Whether rows of stems no case names may stand in the kept database: the cases may have changed
    // since the rows were last held against them (casesChanged, or rows loaded since), and some row
    // answered no case in this pass. Then HoldsUnnamed with every case's stem tells.
    bool MayHoldUnnamed(bool casesChanged) const;
    bool HoldsUnnamed(const std::vector<std::string_view>& caseStems);
    // Whether the kept database was found damaged: the store removes it before writing a new one.
    bool FileDamaged() const { return damaged_; }
    struct Sink {
        virtual ~Sink() = default;
        virtual int Drop(std::string_view stem) = 0;
        virtual int Put(std::string_view stem, const FileIdentity& id, std::string_view text) = 0;
    };
    // Drops the rows found out of date, and with caseStems (every case's stem as the store holds them
    // under the lock) those of stems no case names; puts the rows of the files the last pass read or
    // found unchanged, when fresh: no case changed since the pass read the cases, so none of those
    // texts is one a save or a delete took out meanwhile. SQLite's code of the first failure.
    int Write(Sink& sink, const std::vector<std::string_view>* caseStems, bool fresh);
    // After the commit, or the rollback, of what Write wrote.
    void Written(bool committed);
    // The kept database is gone (removed as damaged, or with every case): nothing known is in it, and
    // what the last pass answered from is to be written to the one made in its place.
    void FileRemoved();
    // Forgets every file's text too (every case deleted, a restore).
    void Clear();

    // Files read during passes so far: a test's window on what the kept texts saved.
    unsigned long long FilesRead() const;

    // A test's seam: called at the start of every Resolve (an empty function ends it).
    static void SetResolveFault(std::function<void()> fault);

private:
    // What is known of one file. Loaded from the kept database, in the table's order;
    // their stems and texts sit in blocks that never move, so a first search's hundred thousand rows
    // cost a few allocations.
    struct Entry {
        std::string_view stem;
        std::string_view text;             // the file's text, when known
        std::unique_ptr<std::string> own;  // the text read from the file this run, when it is that
        FileIdentity id;
        unsigned watchRun = 0;   // the watch it was made or checked under; 0 none
        unsigned stamp = 0;      // the Resolve that last answered from it
        unsigned looked = 0;     // the pass that looked at the file ahead of its Resolve,
        unsigned answered = 0;   // and the pass that last answered from it
        RemarkFileLook::Seen lookSeen = RemarkFileLook::Seen::Missing;  // what the look ahead saw,
        bool lookSame = false;         // whether the file's identity was the entry's,
        bool lookWatchable = false;    // and whether the watch sees its changes
        bool known = false;      // false: nothing is known of the file
        bool missing = false;    // no file (kept only under a watch, which tells when one appears)
        bool settled = false;    // identity taken well after the file's last change
        bool watchable = false;  // the watch sees every change to the file
        bool inDb = false;       // the kept database holds this identity and text
    };
    struct StemHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct Loading;

    // The look ahead of a first pass, which threads done with their own part of the pass (the
    // kept database's read, the caller's read of the cases) join while it runs.
    class LookAheadDoor {
    public:
        void Open(std::function<void()> work);
        // No one joins from here on; returns once those inside have left.
        void Close();
        // Takes part in the look ahead while it is open; returns at once when it is not.
        void Join();

    private:
        std::mutex mutex_;
        std::condition_variable left_;
        std::function<void()> work_;
        int inside_ = 0;
    };

    void ExpectNoPass(const char* call) const;
    // Rows a kept database of so many bytes can hold, and the store can have written.
    size_t RoomFor(int64_t bytes) const;
    void Prepare(bool startWatch, bool everyFile);
    void Load(Loading& loading);
    unsigned WatchRun() const;
    // The entry of a stem: the loaded ones through loadedSlots_, the others through added_.
    Entry* Find(std::string_view stem);
    Entry& Slot(std::string_view stem);
    // Forgets what is known of the file; a row of it in the kept database is out of date.
    void Forget(std::string_view stem);
    void Forget(Entry& e);
    void Answer(Entry& e, Request& r, unsigned stamp);
    void Settle(Entry& e, const RemarkFileLook& look, unsigned run, Request& r, std::string&& text);
    std::vector<std::string> Unnamed(const std::vector<std::string_view>& caseStems);

    std::string folder_;
    std::string keptDb_;
    size_t maxEntries_ = 0;  // rows the store can have written: one a case up to its last id, and a few since
    bool loaded_ = false;
    bool damaged_ = false;      // the kept database could not be read as one
    bool checkUnnamed_ = false; // rows were loaded since the last check against every case's stem
    bool inPass_ = false;
    using Entries = std::vector<Entry, HugeRoom<Entry>>;
    Entries entries_;  // the loaded ones first, in the table's order
    StemSlots loadedSlots_;  // the loaded ones by their stems
    std::unordered_map<std::string_view, size_t, StemHash, std::equal_to<>> added_;  // stem to entry
    PlacedBytes blocks_;
    size_t textBytes_ = 0;
    FolderWatch watch_;
    unsigned watchRuns_ = 0;
    unsigned stamps_ = 0;
    unsigned passes_ = 0;
    unsigned passStamp_ = 0;  // the first stamp of the pass
    int dirFd_ = -1;
    fan_out::Aside prep_;
    LookAheadDoor lookAhead_;
    int64_t passStartNs_ = 0;
    unsigned long long filesRead_ = 0;
    std::vector<size_t> unkept_;            // entries the last pass answered from that the database lacks
    std::vector<std::string> outdated_;     // stems whose rows no longer hold
    std::vector<std::string> dropping_;     // what the last Write dropped, until Written
    bool droppingUnnamed_ = false;          // and whether that took in every stem no case names
    std::vector<size_t> putting_;           // and put
    std::deque<std::string> overflow_;      // texts of this Resolve not kept in an entry
};
