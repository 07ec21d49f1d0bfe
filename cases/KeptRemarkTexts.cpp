#include "cases/KeptRemarkTexts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "cases/KeptTextsDb.h"
#include "platform/Clock.h"

namespace {

// Texts kept in memory and in the kept database; past it a file is read whenever it is asked for.
constexpr size_t kTextBudget = 128u << 20;
// Rows read from the kept database at most, whatever the store's last id says.
constexpr size_t kMostRows = size_t{1} << 22;
// Threads that look at or read files side by side, and the fewest files that make them worth it.
constexpr size_t kMaxThreads = 8;
constexpr size_t kFilesForThreads = 2048;

std::function<void()>& resolveFault() {
    static std::function<void()> fault;
    return fault;
}

// The folder through a handle of the calling thread's own: a shared one is counted in and out by
// every call, which many threads then queue on.
struct FolderHandle {
    int fd;
    explicit FolderHandle(int dir) : fd(::openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderHandle() {
        if (fd >= 0) ::close(fd);
    }
};

// Runs work(i, dir) for each item the source hands out, on several threads when there are many.
template <typename Source, typename Work>
void onFolderThreads(size_t threads, int dir, Source& source, Work work) {
    fan_out::OnThreads(threads, [&] {
        const FolderHandle own(dir);
        const int use = own.fd >= 0 ? own.fd : dir;
        for (size_t from, to; source.Next(from, to);)
            for (size_t i = from; i < to; ++i) work(i, use);
    });
}

// The bytes of a regular file; 0 for anything else.
int64_t fileBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

template <typename Work>
void forEachFile(size_t n, int dir, Work work) {
    fan_out::Items items(n);
    onFolderThreads(fan_out::ThreadsFor(n, kFilesForThreads, kMaxThreads), dir, items, work);
}

}  // namespace

// The rows of the kept database as they are read, which the look ahead takes as they come.
struct KeptRemarkTexts::Loading {
    Entries entries;  // room made for every row before the first comes: none moves
    StemSlots slots;
    PlacedBytes stemBytes, textBytes;
    size_t texts = 0;
    kept_texts_db::State state = kept_texts_db::State::None;
    fan_out::Arrivals arrived;
};

void KeptRemarkTexts::LookAheadDoor::Open(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = std::move(work);
}

void KeptRemarkTexts::LookAheadDoor::Close() {
    std::unique_lock<std::mutex> lock(mutex_);
    left_.wait(lock, [&] { return inside_ == 0; });
    work_ = nullptr;
}

void KeptRemarkTexts::LookAheadDoor::Join() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!work_) return;
        ++inside_;
    }
    work_();
    std::lock_guard<std::mutex> lock(mutex_);
    if (--inside_ == 0) left_.notify_all();
}

KeptRemarkTexts::~KeptRemarkTexts() {
    prep_.Wait();
    if (dirFd_ >= 0) ::close(dirFd_);
}

void KeptRemarkTexts::SetResolveFault(std::function<void()> fault) { resolveFault() = std::move(fault); }

void KeptRemarkTexts::ExpectNoPass(const char* call) const {
    if (!inPass_) return;
    std::fprintf(stderr, "KeptRemarkTexts::%s during a pass\n", call);
    std::abort();
}

size_t KeptRemarkTexts::RoomFor(int64_t bytes) const {
    return std::min({maxEntries_, kMostRows, static_cast<size_t>(std::max<int64_t>(bytes, 0) / kept_texts_db::kLeastRowBytes)});
}

unsigned long long KeptRemarkTexts::FilesRead() const {
    ExpectNoPass("FilesRead");
    return filesRead_;
}

void KeptRemarkTexts::Use(const std::string& folder, const std::string& keptDb, int maxCases) {
    ExpectNoPass("Use");
    prep_.Wait();
    // Another program may have added cases since the store read its last id.
    maxEntries_ = static_cast<size_t>(std::max(maxCases, 0)) + 1024;
    if (folder == folder_ && keptDb == keptDb_) return;
    watch_.Stop();
    Clear();
    loaded_ = false;
    folder_ = folder;
    keptDb_ = keptDb;
}

void KeptRemarkTexts::Clear() {
    ExpectNoPass("Clear");
    prep_.Wait();
    entries_.clear();
    loadedSlots_.Clear();
    added_.clear();
    blocks_.Clear();
    textBytes_ = 0;
    FileRemoved();
}

void KeptRemarkTexts::FileRemoved() {
    ExpectNoPass("FileRemoved");
    prep_.Wait();
    // What the last pass answered from goes into the file made in its place.
    unkept_.clear();
    for (Entry& e : entries_) {
        e.inDb = false;
        if (e.known && !e.missing && e.settled && e.stamp >= passStamp_) unkept_.push_back(static_cast<size_t>(&e - entries_.data()));
    }
    outdated_.clear();
    dropping_.clear();
    putting_.clear();
    loaded_ = true;
    damaged_ = checkUnnamed_ = false;
}

unsigned KeptRemarkTexts::WatchRun() const { return watch_.SeesEveryChange() ? watchRuns_ : 0; }

void KeptRemarkTexts::Begin(bool everyFile) {
    ExpectNoPass("Begin");
    prep_.Wait();
    bool startWatch = true;
    if (watch_.Active()) {
        std::vector<std::string> names;
        // A watch that lost track has stopped: a new one, and what was kept before it is checked
        // against its file once more.
        startWatch = !watch_.Changes(names);
        for (const std::string& name : names)
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rtf") == 0)
                Forget(std::string_view(name).substr(0, name.size() - 4));
    }
    passStartNs_ = appClock().epochNs();
    ++passes_;
    passStamp_ = stamps_ + 1;
    unkept_.clear();
    inPass_ = true;
    if (!startWatch && loaded_ && !everyFile) Prepare(false, false);
    else prep_.Start([this, startWatch, everyFile] { Prepare(startWatch, everyFile); });
}

void KeptRemarkTexts::Prepare(bool startWatch, bool everyFile) {
    // The kept database is read while the watch starts, which in a big folder takes the kernel a while.
    Loading loading;
    fan_out::Aside load;
    const bool loadNow = !loaded_;
    if (loadNow)
        load.Start([this, &loading] {
            Load(loading);
            lookAhead_.Join();
        });
    if (startWatch) {
        // A watch that cannot see every change is no use: each file is looked at instead.
        if (watch_.Start(folder_) && watch_.SeesEveryChange()) ++watchRuns_;
        else watch_.Stop();
    }
    // Opened after the watch started, so any change to a file looked at through it is reported.
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const unsigned pass = passes_;
    auto lookAhead = [pass](Entry& e, int dir) {
        const RemarkFileLook look = RemarkFileLook::At(dir, e.stem);
        e.lookSeen = look.seen;
        e.lookSame = look.seen == RemarkFileLook::Seen::Found && look.id == e.id;
        e.lookWatchable = look.watchable;
        e.looked = pass;
    };
    if (loadNow && everyFile && dirFd_ >= 0) {
        // Every file a row names is looked at as soon as the row is read: what the rows hold was all
        // taken before this run's watch. The cores the load, the read of the cases and the caller's
        // work on them take are left to them while they run; the load's thread and the caller's
        // join the look once done with their own.
        const size_t threads = fan_out::ThreadsFor(RoomFor(fileBytes(keptDb_) + fileBytes(keptDb_ + "-wal")),
                                                   kFilesForThreads, kMaxThreads);
        auto look = [&](size_t i, int dir) { lookAhead(loading.entries[i], dir); };
        struct CloseOnExit {
            LookAheadDoor& door;
            ~CloseOnExit() { door.Close(); }
        } closeOnExit{lookAhead_};
        lookAhead_.Open([&, dir = dirFd_] { onFolderThreads(1, dir, loading.arrived, look); });
        onFolderThreads(threads > 4 ? threads - 3 : threads, dirFd_, loading.arrived, look);
    }
    load.Wait();
    if (loadNow) {
        loaded_ = true;
        damaged_ = loading.state == kept_texts_db::State::Damaged;
        if (loading.state == kept_texts_db::State::Ours) {
            entries_ = std::move(loading.entries);
            loadedSlots_ = std::move(loading.slots);
            added_.clear();
            blocks_.Adopt(std::move(loading.stemBytes));
            blocks_.Adopt(std::move(loading.textBytes));
            textBytes_ = loading.texts;
            checkUnnamed_ = !entries_.empty();
        }
        return;
    }
    if (!everyFile || dirFd_ < 0) return;
    const unsigned run = WatchRun();
    std::vector<std::pair<uint64_t, Entry*>> ahead;
    for (Entry& e : entries_)
        if (e.known && !e.missing && (run == 0 || e.watchRun != run)) ahead.emplace_back(e.id.inode, &e);
    // In the order of the files' inodes, as the file system lays out what it keeps of them: looked at
    // in that order, a folder of many files takes the kernel less time.
    std::sort(ahead.begin(), ahead.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    forEachFile(ahead.size(), dirFd_, [&](size_t k, int dir) { lookAhead(*ahead[k].second, dir); });
}

void KeptRemarkTexts::Load(Loading& loading) {
    struct CloseOnExit {
        fan_out::Arrivals& arrived;
        ~CloseOnExit() { arrived.Close(); }
    } closeOnExit{loading.arrived};
    kept_texts_db::RemoveOlderFiles(keptDb_);
    try {
        // Room made before the first row, so none moves while the look ahead reads it (only what is
        // filled costs memory): for as many rows as the file can hold, and no more than the store can
        // have written (a file of more is not the store's).
        auto makeRoom = [&](int64_t bytes) { loading.entries.reserve(RoomFor(bytes)); };
        loading.state = kept_texts_db::Read(keptDb_, [&](std::string_view stem, const FileIdentity& id, std::string_view text) {
            if (loading.entries.size() == loading.entries.capacity()) return false;
            if (text.size() > kTextBudget - loading.texts) return true;
            loading.texts += text.size();
            Entry& e = loading.entries.emplace_back();
            e.stem = loading.stemBytes.Put(stem);
            e.text = loading.textBytes.Put(text);
            e.id = id;
            e.known = e.settled = e.inDb = true;
            if (loading.entries.size() % 256 == 0) loading.arrived.Ready(loading.entries.size());
            return true;
        }, makeRoom);
        loading.arrived.Ready(loading.entries.size());
        loading.arrived.Close();  // the look ahead goes on meanwhile
        loading.slots.Build(loading.entries.size(), [&](size_t i) { return loading.entries[i].stem; });
    } catch (const std::bad_alloc&) {
        // No room for what the database holds: it counts as none, and is written anew.
        loading.state = kept_texts_db::State::Damaged;
    }
    loading.arrived.Ready(loading.entries.size());
}

KeptRemarkTexts::Entry* KeptRemarkTexts::Find(std::string_view stem) {
    if (const auto i = loadedSlots_.Find(stem, [this](size_t k) { return entries_[k].stem; })) return &entries_[*i];
    const auto it = added_.find(stem);
    return it == added_.end() ? nullptr : &entries_[it->second];
}

KeptRemarkTexts::Entry& KeptRemarkTexts::Slot(std::string_view stem) {
    if (Entry* e = Find(stem)) return *e;
    Entry& e = entries_.emplace_back();
    e.stem = blocks_.Put(stem);
    added_.emplace(e.stem, entries_.size() - 1);
    return e;
}

void KeptRemarkTexts::Forget(std::string_view stem) {
    if (Entry* e = Find(stem)) Forget(*e);
}

void KeptRemarkTexts::Forget(Entry& e) {
    if (e.inDb) outdated_.emplace_back(e.stem);
    textBytes_ -= e.text.size();
    const std::string_view stem = e.stem;
    e = Entry{};
    e.stem = stem;
}

void KeptRemarkTexts::Answer(Entry& e, Request& r, unsigned stamp) {
    r.text = e.text;
    e.stamp = stamp;
    // An entry of a file the pass read or found unchanged, that the database lacks, is one to put.
    if (e.missing || !e.settled || e.inDb || e.answered == passes_) return;
    e.answered = passes_;
    unkept_.push_back(static_cast<size_t>(&e - entries_.data()));
}

void KeptRemarkTexts::Settle(Entry& e, const RemarkFileLook& look, unsigned run, Request& r, std::string&& text) {
    Forget(e);
    e.id = look.id;
    e.settled = RemarkFileLook::Settled(look.id, passStartNs_);
    e.watchable = look.watchable;
    e.watchRun = look.watchable ? run : 0;
    if (text.size() > kTextBudget - textBytes_) {
        r.text = overflow_.emplace_back(std::move(text));  // the entry knows nothing
        return;
    }
    textBytes_ += text.size();
    e.own = std::make_unique<std::string>(std::move(text));
    e.text = *e.own;
    e.known = true;
}

void KeptRemarkTexts::Resolve(std::vector<Request>& requests) {
    lookAhead_.Join();
    prep_.Wait();
    if (resolveFault()) resolveFault()();
    overflow_.clear();
    const unsigned stamp = ++stamps_;
    const unsigned run = WatchRun();

    // Each request's entry, looked up side by side; entries the watch vouches for, that an earlier
    // request of this pass answered, or whose file was just looked at and found unchanged answer at
    // once, the others wait for a look or a read.
    std::vector<Entry*> found(requests.size());
    fan_out::Items items(requests.size());
    fan_out::OnThreads(fan_out::ThreadsFor(requests.size(), kFilesForThreads, kMaxThreads), [&] {
        for (size_t from, to; items.Next(from, to);)
            for (size_t i = from; i < to; ++i) found[i] = Find(requests[i].stem);
    });
    struct Pending {
        size_t request;
        bool looked;
        RemarkFileLook look;
        bool read = false, ok = false;
        std::string text{};
        static Pending ToLook(size_t i) { return {i, false, {}}; }
    };
    std::vector<Pending> pending;
    for (size_t i = 0; i < requests.size(); ++i) {
        Request& r = requests[i];
        r.text = {};
        Entry* e = found[i];  // this loop makes no entry
        if (e && e->known) {
            if (e->stamp == stamp || (run != 0 && e->watchRun == run)) {
                Answer(*e, r, stamp);
                continue;
            }
            if (e->looked == passes_ && e->lookSame && e->settled && !e->missing) {
                e->watchable = e->lookWatchable;
                e->watchRun = e->watchable ? run : 0;
                Answer(*e, r, stamp);
                continue;
            }
            if (e->looked == passes_ && e->lookSeen != RemarkFileLook::Seen::Found) {
                RemarkFileLook look;
                look.seen = e->lookSeen;
                pending.push_back({i, true, look, false, false, {}});
                continue;
            }
        }
        pending.push_back(Pending::ToLook(i));
    }

    // One look at each other file.
    std::vector<Pending*> toLook;
    for (Pending& p : pending)
        if (!p.looked) toLook.push_back(&p);
    if (dirFd_ >= 0)
        forEachFile(toLook.size(), dirFd_, [&](size_t k, int dir) {
            toLook[k]->look = RemarkFileLook::At(dir, requests[toLook[k]->request].stem);
        });
    for (Pending& p : pending) {
        Request& r = requests[p.request];
        Entry* e = Find(r.stem);
        if (e && e->known && e->stamp == stamp) {
            // An earlier request of this pass, for a file two cases name, settled the entry.
            Answer(*e, r, stamp);
        } else if (p.look.seen == RemarkFileLook::Seen::Missing) {
            // Only a watch tells when a missing file turns up.
            if (run == 0) {
                Forget(r.stem);
                continue;
            }
            Entry& m = Slot(r.stem);
            Forget(m);
            m.known = m.missing = true;
            m.watchRun = run;
            m.stamp = stamp;
        } else if (p.look.seen == RemarkFileLook::Seen::Unreadable) {
            // Not a file the search can read: the stored text stands for it, and it is looked at
            // again next time.
            Forget(r.stem);
            r.text = r.column;
        } else if (e && e->known && !e->missing && e->settled && e->id == p.look.id) {
            e->watchable = p.look.watchable;
            e->watchRun = p.look.watchable ? run : 0;
            Answer(*e, r, stamp);
        } else {
            p.read = true;
        }
    }

    // The files nothing kept stands for are read, through the bounded reader the windows use.
    std::vector<Pending*> toRead;
    for (Pending& p : pending)
        if (p.read) toRead.push_back(&p);
    forEachFile(toRead.size(), dirFd_, [&](size_t k, int) {
        Pending& p = *toRead[k];
        p.ok = RemarkFileLook::Read(folder_, requests[p.request].stem, p.text);
    });
    for (Pending* p : toRead) {
        Request& r = requests[p->request];
        Entry* e = Find(r.stem);
        if (e && e->known && e->stamp == stamp) {
            Answer(*e, r, stamp);
        } else if (!p->ok) {
            Forget(r.stem);
            r.text = r.column;
        } else {
            ++filesRead_;
            Entry& n = Slot(r.stem);
            Settle(n, p->look, run, r, std::move(p->text));
            if (n.known) Answer(n, r, stamp);
        }
    }
}

void KeptRemarkTexts::End() {
    prep_.Wait();
    inPass_ = false;
    overflow_.clear();
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = -1;
}

// ---- Writing the kept database ----

std::vector<std::string> KeptRemarkTexts::Unnamed(const std::vector<std::string_view>& caseStems) {
    std::vector<char> named(entries_.size());
    fan_out::Items items(caseStems.size());
    fan_out::OnThreads(fan_out::ThreadsFor(caseStems.size(), kFilesForThreads, kMaxThreads), [&] {
        for (size_t from, to; items.Next(from, to);)
            for (size_t i = from; i < to; ++i)
                if (const Entry* e = Find(caseStems[i])) named[static_cast<size_t>(e - entries_.data())] = 1;
    });
    std::vector<std::string> unnamed;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].inDb && !named[i]) unnamed.emplace_back(entries_[i].stem);
    return unnamed;
}

bool KeptRemarkTexts::HasWrites() const {
    ExpectNoPass("HasWrites");
    return damaged_ || !unkept_.empty() || !outdated_.empty();
}

bool KeptRemarkTexts::MayHoldUnnamed(bool casesChanged) const {
    ExpectNoPass("MayHoldUnnamed");
    // A row this pass answered a case with is one a case names: only the others may be left over.
    return (casesChanged || checkUnnamed_) &&
           std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.inDb && e.stamp < passStamp_; });
}

bool KeptRemarkTexts::HoldsUnnamed(const std::vector<std::string_view>& caseStems) {
    ExpectNoPass("HoldsUnnamed");
    // Found, they are checked for again until a write has dropped them.
    checkUnnamed_ = !Unnamed(caseStems).empty();
    return checkUnnamed_;
}

int KeptRemarkTexts::Write(Sink& sink, const std::vector<std::string_view>* caseStems, bool fresh) {
    ExpectNoPass("Write");
    dropping_ = outdated_;
    droppingUnnamed_ = caseStems != nullptr;
    if (caseStems) {
        std::vector<std::string> unnamed = Unnamed(*caseStems);
        dropping_.insert(dropping_.end(), unnamed.begin(), unnamed.end());
    }
    for (const std::string& stem : dropping_)
        if (const int rc = sink.Drop(stem); rc != 0) return rc;
    putting_.clear();
    if (!fresh) return 0;
    // Each once (the sink puts them in the table's order).
    for (size_t i : unkept_)
        if (entries_[i].known && !entries_[i].missing && entries_[i].settled && !entries_[i].inDb) putting_.push_back(i);
    std::sort(putting_.begin(), putting_.end());
    putting_.erase(std::unique(putting_.begin(), putting_.end()), putting_.end());
    for (size_t i : putting_)
        if (const int rc = sink.Put(entries_[i].stem, entries_[i].id, entries_[i].text); rc != 0) return rc;
    return 0;
}

void KeptRemarkTexts::Written(bool committed) {
    ExpectNoPass("Written");
    if (committed) {
        if (droppingUnnamed_) checkUnnamed_ = false;
        outdated_.clear();
        for (const std::string& stem : dropping_)
            if (Entry* e = Find(stem)) e->inDb = false;
        for (size_t i : putting_) entries_[i].inDb = true;
        damaged_ = false;
    }
    dropping_.clear();
    droppingUnnamed_ = false;
    putting_.clear();
    unkept_.clear();
}
