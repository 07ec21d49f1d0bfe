#include "cases/KeptRemarkTexts.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "platform/Clock.h"
#include "platform/FileWrite.h"
#include "platform/TextBounds.h"
#include "platform/RtfScan.h"

namespace {

// How long after a file's last change its identity can vouch for its text: longer than the
// coarsest clock tick of the file systems a program folder lives on (2 s on FAT).
constexpr int64_t kSettleNs = 3'000'000'000LL;
// Texts kept in memory and in the kept file; past it they are read again when needed.
constexpr size_t kTextBudget = 64u << 20;
// Threads that look at or read files side by side, and the fewest files that make them worth it.
constexpr size_t kMaxThreads = 8;
constexpr size_t kFilesForThreads = 2048;

// The kept file: the magic, the number of entries, the entries, and the SHA-256 digest of all
// before it. Every number is little-endian. An entry: the stem's length (2 bytes) and bytes; device,
// inode, size, modification and change times (8 bytes each); the digest of the text (32 bytes); 1
// and the text's length (4 bytes) and bytes where the text is kept, else 0.
constexpr char kMagic[8] = {'T', 'R', 'V', 'R', 'M', 'K', '0', '3'};
constexpr size_t kHeaderBytes = sizeof kMagic + 4;
constexpr size_t kEntryBytes = 2 + 5 * 8 + 32 + 1;  // without the stem and a kept text
constexpr size_t kDigestBytes = 32;

class Writer {
public:
    void u8(uint8_t v) { out.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { number(v, 2); }
    void u32(uint32_t v) { number(v, 4); }
    void u64(uint64_t v) { number(v, 8); }
    void bytes(std::string_view s) { out.append(s); }
    std::string out;

private:
    void number(uint64_t v, int n) {
        for (int k = 0; k < n; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    }
};

// The number of n bytes, least significant first.
uint64_t littleEndian(const char* at, int n) {
    uint64_t x = 0;
    for (int k = 0; k < n; ++k) x |= static_cast<uint64_t>(static_cast<unsigned char>(at[k])) << (8 * k);
    return x;
}

// The SHA-256 of the library, fetched once.
const EVP_MD* sha256() {
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

// The first bytes of a file, read front to back in pieces through one buffer (a kept file of many
// entries is never in memory whole), and their SHA-256 digest, made on the way.
class FileReader {
public:
    FileReader(int fd, uint64_t size) : fd_(fd), size_(size), context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        ok_ = context_ && sha256() && EVP_DigestInit_ex2(context_.get(), sha256(), nullptr) == 1;
    }
    bool u8(uint8_t& v) { return number(v, 1); }
    bool u16(uint16_t& v) { return number(v, 2); }
    bool u32(uint32_t& v) { return number(v, 4); }
    bool u64(uint64_t& v) { return number(v, 8); }
    bool bytes(size_t n, char* out) {
        while (n > 0) {
            if (at_ == buffer_.size() && !Fill()) return false;
            const size_t k = std::min(n, buffer_.size() - at_);
            std::memcpy(out, buffer_.data() + at_, k);
            at_ += k;
            out += k;
            n -= k;
        }
        return true;
    }
    bool text(size_t n, std::string& out) {
        out.resize(n);
        return bytes(n, out.data());
    }
    // Every byte read, and the digest of them all.
    bool End(KeptRemarkTexts::Digest& digest) {
        unsigned int n = 0;
        return ok_ && at_ == buffer_.size() && read_ == size_ &&
               EVP_DigestFinal_ex(context_.get(), digest.data(), &n) == 1 && n == digest.size();
    }

private:
    template <typename T>
    bool number(T& v, int n) {
        char b[8];
        if (!bytes(static_cast<size_t>(n), b)) return false;
        v = static_cast<T>(littleEndian(b, n));
        return true;
    }
    bool Fill() {
        if (!ok_ || read_ == size_) return false;
        buffer_.resize(static_cast<size_t>(std::min<uint64_t>(kPiece, size_ - read_)));
        for (size_t got = 0; got < buffer_.size();) {
            const ssize_t n = ::pread(fd_, buffer_.data() + got, buffer_.size() - got, static_cast<off_t>(read_ + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return ok_ = false;
            got += static_cast<size_t>(n);
        }
        ok_ = EVP_DigestUpdate(context_.get(), buffer_.data(), buffer_.size()) == 1;
        read_ += buffer_.size();
        at_ = 0;
        return ok_;
    }
    static constexpr size_t kPiece = 256 << 10;
    int fd_;
    uint64_t size_, read_ = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
    bool ok_ = false;
    std::string buffer_;
    size_t at_ = 0;
};

// A remark file's name in the folder: the stem and ".rtf".
std::string fileName(std::string_view stem) { return std::string(stem) + ".rtf"; }

// The folder through a handle of the calling thread's own: a shared one is counted in and out by
// every call, which many threads then queue on.
struct FolderHandle {
    int fd;
    explicit FolderHandle(int dir) : fd(::openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderHandle() {
        if (fd >= 0) ::close(fd);
    }
};

// Runs work(i, dir) for i in 0..n-1, on several threads when there are many files to look at.
template <typename Work>
void forEachFile(size_t n, int dir, Work work) {
    fan_out::Items items(n);
    fan_out::OnThreads(fan_out::ThreadsFor(n, kFilesForThreads, kMaxThreads), [&] {
        const FolderHandle own(dir);
        const int use = own.fd >= 0 ? own.fd : dir;
        for (size_t from, to; items.Next(from, to);)
            for (size_t i = from; i < to; ++i) work(i, use);
    });
}

}  // namespace

KeptRemarkTexts::~KeptRemarkTexts() {
    prep_.Wait();
    if (dirFd_ >= 0) ::close(dirFd_);
}

bool KeptRemarkTexts::DigestOf(std::string_view text, Digest& digest) {
    // One context a thread, kept: making one for every digest would cost more than the digest.
    thread_local std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned int n = 0;
    return sha256() && context && EVP_DigestInit_ex2(context.get(), sha256(), nullptr) == 1 &&
           EVP_DigestUpdate(context.get(), text.data(), text.size()) == 1 &&
           EVP_DigestFinal_ex(context.get(), digest.data(), &n) == 1 && n == digest.size();
}

void KeptRemarkTexts::ExpectNoPass(const char* call) const {
    if (!inPass_) return;
    std::fprintf(stderr, "KeptRemarkTexts::%s during a pass, before its Resolve\n", call);
    std::abort();
}

unsigned long long KeptRemarkTexts::FilesRead() const {
    ExpectNoPass("FilesRead");
    return filesRead_;
}

void KeptRemarkTexts::Use(const std::string& folder, const std::string& keptFile, int maxCases) {
    ExpectNoPass("Use");
    prep_.Wait();
    maxEntries_ = static_cast<size_t>(std::max(maxCases, 0));
    if (folder == folder_ && keptFile == keptFile_) return;
    watch_.Stop();
    entries_.clear();
    ClearIndex();
    textBytes_ = 0;
    loaded_ = dirty_ = unusable_ = false;
    folder_ = folder;
    keptFile_ = keptFile;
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
                Erase(std::string_view(name).substr(0, name.size() - 4));
    }
    passStartNs_ = appClock().epochNs();
    ++passes_;
    inPass_ = true;
    if (!startWatch && loaded_ && !everyFile) Prepare(false, false);
    else prep_.Start([this, startWatch, everyFile] { Prepare(startWatch, everyFile); });
}

void KeptRemarkTexts::Prepare(bool startWatch, bool everyFile) {
    // The kept file is read while the watch starts, which in a big folder takes the kernel a while.
    Loading loading;
    fan_out::Aside load;
    const bool loadNow = !loaded_;
    if (loadNow) load.Start([this, &loading] { Load(&loading); });
    if (startWatch) {
        // A watch that cannot see every change is no use: each file is looked at instead.
        if (watch_.Start(folder_) && watch_.SeesEveryChange()) ++watchRuns_;
        else watch_.Stop();
    }
    // Opened after the watch started, so any change to a file looked at through it is reported.
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (loadNow && everyFile && dirFd_ >= 0) {
        // Every file the kept file names is looked at as soon as its entry is read: what it holds
        // was all taken before this run's watch.
        fan_out::OnThreads(fan_out::ThreadsFor(maxEntries_, kFilesForThreads, kMaxThreads), [&] {
            const FolderHandle own(dirFd_);
            const int dir = own.fd >= 0 ? own.fd : dirFd_;
            for (size_t from, to; loading.arrived.Next(from, to);)
                for (size_t i = from; i < to; ++i) LookAhead(loading.first[i], dir);
        });
    }
    load.Wait();
    if (loadNow || !everyFile || dirFd_ < 0) return;
    const unsigned run = WatchRun();
    std::vector<std::pair<uint64_t, Entry*>> ahead;
    ahead.reserve(entries_.size());
    for (Entry& e : entries_)
        if (e.known && (run == 0 || e.watchRun != run)) ahead.emplace_back(e.id.inode, &e);
    // In the order of the files' inodes, as the file system lays out what it keeps of them: looked at
    // in that order, a folder of many files takes the kernel less time.
    std::sort(ahead.begin(), ahead.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    forEachFile(ahead.size(), dirFd_, [&](size_t k, int dir) { LookAhead(*ahead[k].second, dir); });
}

void KeptRemarkTexts::LookAhead(Entry& e, int dir) const {
    Identity now;
    e.lookSeen = Look(dir, e.stem, now, e.lookWatchable);
    e.lookSame = e.lookSeen == Seen::Found && now == e.id;
    e.looked = passes_;
}

KeptRemarkTexts::Seen KeptRemarkTexts::Look(int dir, std::string_view stem, Identity& id, bool& watchable) {
    const std::string name = fileName(stem);
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Seen::Missing : Seen::Unreadable;
    watchable = S_ISREG(st.st_mode) && st.st_nlink == 1;
    // A link is looked at through to its target, whose changes no watch of this folder sees.
    if (S_ISLNK(st.st_mode) && ::fstatat(dir, name.c_str(), &st, 0) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Seen::Missing : Seen::Unreadable;
    if (!S_ISREG(st.st_mode)) return Seen::Unreadable;
    id = IdentityOf(st);
    return Seen::Found;
}

void KeptRemarkTexts::End(const CaseStems& caseStems) {
    prep_.Wait();
    inPass_ = false;
    overflow_.clear();
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = -1;
    // Written only with every case's stem at hand, so no entry of a case deleted meanwhile goes back in.
    if (!caseStems || (!dirty_ && !misplaced_)) return;
    misplaced_ = false;
    const std::vector<std::string_view> stems = caseStems();
    // Each case's entry, in the cases' order; an entry two cases name goes with the first.
    auto saved = [](const Entry& e) { return e.known && !e.missing && e.settled && e.stem.size() <= NAME_MAX; };
    std::vector<size_t> order;
    order.reserve(entries_.size());
    std::vector<char> taken(entries_.size());
    size_t savedTaken = 0, last = 0;
    bool reordered = false;
    for (size_t place = 0; place < stems.size(); ++place) {
        const size_t at = Locate(stems[place], place);
        if (at == kNowhere || taken[at] || !entries_[at].known) continue;
        taken[at] = 1;
        order.push_back(at);
        if (!saved(entries_[at])) continue;
        reordered = reordered || (savedTaken > 0 && at < last);
        last = at;
        ++savedTaken;
    }
    const bool dropped = savedTaken < static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), saved));
    Entries kept;
    kept.reserve(order.size() + order.size() / 8 + 64);
    for (size_t at : order) kept.push_back(std::move(entries_[at]));
    for (size_t at = 0; at < entries_.size(); ++at)
        if (!taken[at]) ForgetText(entries_[at]);
    entries_ = std::move(kept);
    ClearIndex();
    if (dirty_ || reordered || dropped) Save();
}

// ---- Entries ----

size_t KeptRemarkTexts::NearPlace(std::string_view stem, size_t place, ptrdiff_t& shift) const {
    if (place == kNowhere) return kNowhere;
    // Cases added or deleted since the entries were put in order move the rest by as many places.
    constexpr ptrdiff_t kNear = 8;
    const ptrdiff_t at = static_cast<ptrdiff_t>(place) + shift, n = static_cast<ptrdiff_t>(entries_.size());
    for (ptrdiff_t k = 0; k <= 2 * kNear; ++k) {
        const ptrdiff_t d = (k % 2 ? 1 : -1) * ((k + 1) / 2);  // 0, +1, -1, +2, -2 ...
        if (at + d < 0 || at + d >= n || entries_[static_cast<size_t>(at + d)].stem != stem) continue;
        shift += d;
        return static_cast<size_t>(at + d);
    }
    return kNowhere;
}

size_t KeptRemarkTexts::Locate(std::string_view stem, size_t place) {
    const size_t near = NearPlace(stem, place, shift_);
    if (near != kNowhere) return near;
    if (!indexed_) {
        index_.clear();
        index_.reserve(entries_.size());
        for (size_t at = 0; at < entries_.size(); ++at) index_.emplace(entries_[at].stem, at);
        indexed_ = true;
    }
    if (place != kNowhere) misplaced_ = true;
    const auto it = index_.find(stem);
    if (it == index_.end()) return kNowhere;
    if (place != kNowhere) shift_ = static_cast<ptrdiff_t>(it->second) - static_cast<ptrdiff_t>(place);
    return it->second;
}

KeptRemarkTexts::Entry* KeptRemarkTexts::Find(std::string_view stem, size_t place) {
    const size_t at = Locate(stem, place);
    return at == kNowhere ? nullptr : &entries_[at];
}

KeptRemarkTexts::Entry& KeptRemarkTexts::Slot(std::string_view stem, size_t place) {
    if (Entry* e = Find(stem, place)) return *e;
    Entry& e = entries_.emplace_back();
    e.stem = stem;
    if (indexed_) index_.emplace(e.stem, entries_.size() - 1);
    return e;
}

void KeptRemarkTexts::ClearIndex() {
    index_.clear();
    indexed_ = false;
    shift_ = 0;
}

void KeptRemarkTexts::Forget(Entry& e) {
    ForgetText(e);
    std::string stem = std::move(e.stem);
    e = Entry{};
    e.stem = std::move(stem);
}

void KeptRemarkTexts::Erase(std::string_view stem) {
    Entry* e = Find(stem);
    if (!e || !e->known) return;
    Forget(*e);
    dirty_ = true;
}

void KeptRemarkTexts::ForgetText(Entry& e) {
    if (e.text) textBytes_ -= e.text->size();
    e.text.reset();
}

bool KeptRemarkTexts::FromEntry(Entry& e, Request& r, const std::optional<Digest>& column) const {
    if (e.missing) {
        r.text = {};
        return true;
    }
    if (e.text) {
        r.text = *e.text;
        return true;
    }
    Digest made;
    const bool known = column || DigestOf(r.column, made);
    if (!known || (column ? *column : made) != e.digest) return false;
    r.text = r.column;  // the column is the file's text
    return true;
}

void KeptRemarkTexts::Settle(Entry& e, const Identity& id, bool watchable, unsigned run, Request& r,
                             std::string&& text) {
    ForgetText(e);
    e.known = true;
    e.id = id;
    e.missing = false;
    // Without a digest the entry cannot stand for the file later: it is not kept.
    e.settled = DigestOf(text, e.digest) && id.changeNs + kSettleNs < passStartNs_;
    e.watchable = watchable;
    e.watchRun = watchable ? run : 0;
    if (e.settled) dirty_ = true;
    if (r.column == text) {
        r.text = r.column;
    } else if (textBytes_ + text.size() <= kTextBudget) {
        textBytes_ += text.size();
        e.text = std::make_unique<std::string>(std::move(text));
        r.text = *e.text;
    } else {
        r.text = overflow_.emplace_back(std::move(text));
    }
}

// A request that its entry alone cannot answer: its file is to be looked at (unless it was, ahead
// of the Resolve) or read.
struct KeptRemarkTexts::Pending {
    size_t request = 0;
    bool read = false;
    bool looked = false;
    Seen seen = Seen::Missing;
    Identity id;
    bool watchable = false;
    file_write::ReadStatus status = file_write::ReadStatus::Unreadable;
    std::string text;

    static Pending ToLook(size_t request) {
        Pending p;
        p.request = request;
        return p;
    }
    static Pending Looked(size_t request, KeptRemarkTexts::Seen seen, const Identity& id, bool watchable, bool read) {
        Pending p = ToLook(request);
        p.read = read;
        p.looked = true;
        p.seen = seen;
        p.id = id;
        p.watchable = watchable;
        return p;
    }
};

void KeptRemarkTexts::Resolve(std::vector<Request>& requests) {
    prep_.Wait();
    inPass_ = false;
    overflow_.clear();
    const unsigned stamp = ++stamps_;
    const unsigned run = WatchRun();
    std::vector<Pending> pending;

    // Each request's entry, where its case's place says, and the digest of its column where the entry
    // keeps no text (a first search makes one for nearly every case), side by side. Only the entries
    // not found there are looked up on this thread.
    std::vector<std::optional<Digest>> columns(requests.size());
    std::vector<Entry*> found(requests.size());
    std::vector<char> near(requests.size());
    fan_out::Items items(requests.size());
    fan_out::OnThreads(fan_out::ThreadsFor(requests.size(), kFilesForThreads, kMaxThreads), [&] {
        ptrdiff_t shift = shift_;
        for (size_t from, to; items.Next(from, to);)
            for (size_t i = from; i < to; ++i) {
                const Request& r = requests[i];
                const size_t at = NearPlace(r.stem, r.place, shift);
                Entry* e = at == kNowhere ? nullptr : &entries_[at];
                found[i] = e;
                near[i] = e != nullptr;
                Digest d;
                if ((!e || (e->known && !e->text && !e->missing)) && DigestOf(r.column, d)) columns[i] = d;
            }
    });
    for (size_t i = 0; i < requests.size(); ++i)
        if (!near[i]) found[i] = Find(requests[i].stem, requests[i].place);

    // Entries the watch vouches for, that an earlier request of this pass answered, or whose file was
    // just looked at and found unchanged answer at once.
    for (size_t i = 0; i < requests.size(); ++i) {
        Request& r = requests[i];
        r.text = {};
        Entry* e = found[i];  // this loop makes and drops no entry
        if (!e || !e->known) {
            pending.push_back(Pending::ToLook(i));
        } else if (e->stamp == stamp || (run != 0 && e->watchRun == run)) {
            if (FromEntry(*e, r, columns[i])) e->stamp = stamp;
            else pending.push_back(Pending::Looked(i, Seen::Found, e->id, e->watchable, true));
        } else if (e->looked == passes_ && e->lookSame && !e->missing && e->settled) {
            e->watchable = e->lookWatchable;
            e->watchRun = e->watchable ? run : 0;
            if (FromEntry(*e, r, columns[i])) e->stamp = stamp;
            else pending.push_back(Pending::Looked(i, Seen::Found, e->id, e->watchable, true));
        } else if (e->looked == passes_ && e->lookSeen != Seen::Found) {
            pending.push_back(Pending::Looked(i, e->lookSeen, {}, e->lookWatchable, false));
        } else {
            pending.push_back(Pending::ToLook(i));
        }
    }

    // One look at each other file.
    std::vector<Pending*> toLook;
    for (Pending& p : pending)
        if (!p.looked) toLook.push_back(&p);
    if (dirFd_ >= 0)
        forEachFile(toLook.size(), dirFd_, [&](size_t k, int dir) {
            Pending& p = *toLook[k];
            p.seen = Look(dir, requests[p.request].stem, p.id, p.watchable);
        });
    for (Pending& p : pending) {
        if (p.read) continue;
        Request& r = requests[p.request];
        Entry* e = Find(r.stem, r.place);
        if (e && !e->known) e = nullptr;
        if (e && e->stamp == stamp) {
            // An earlier request of this pass, for a file two cases name, settled the entry.
            p.read = !FromEntry(*e, r, columns[p.request]);
        } else if (dirFd_ < 0 || p.seen == Seen::Missing) {
            // Only a watch tells when a missing file turns up.
            if (run == 0) {
                Erase(r.stem);
                continue;
            }
            Entry& m = e ? *e : Slot(r.stem, r.place);
            Forget(m);
            m.known = true;
            m.missing = true;
            m.watchRun = run;
            m.stamp = stamp;
        } else if (p.seen == Seen::Unreadable) {
            // Not a file the search can read: the stored text stands for it, and it is looked at
            // again next time.
            Erase(r.stem);
            r.text = r.column;
        } else if (e && !e->missing && e->settled && e->id == p.id) {
            e->watchable = p.watchable;
            e->watchRun = p.watchable ? run : 0;
            if (FromEntry(*e, r, columns[p.request])) e->stamp = stamp;
            else p.read = true;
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
        std::string bytes;
        p.status = file_write::readRegularFile(folder_ + fileName(requests[p.request].stem),
                                               text_bounds::MaxBytes, &bytes);
        if (p.status == file_write::ReadStatus::Read) p.text = rtf::FilePlainText(bytes);
    });
    for (Pending& p : pending) {
        if (!p.read) continue;
        Request& r = requests[p.request];
        Entry* e = Find(r.stem, r.place);
        if (e && !e->known) e = nullptr;
        if (e && e->stamp == stamp) {
            if (!FromEntry(*e, r, columns[p.request])) r.text = r.column == p.text ? r.column : overflow_.emplace_back(std::move(p.text));
            continue;
        }
        if (p.status != file_write::ReadStatus::Read) {
            Erase(r.stem);
            r.text = r.column;
            continue;
        }
        ++filesRead_;
        Entry& n = e ? *e : Slot(r.stem, r.place);
        n.stamp = stamp;
        Settle(n, p.id, p.watchable, run, r, std::move(p.text));
    }
}

// ---- Dropping entries ----

template <typename Pass>
bool KeptRemarkTexts::DropWhere(Pass pass) {
    prep_.Wait();
    // From the kept file as it is now: what this object learned since it read it is only a cache,
    // and it may still hold entries another instance has dropped.
    entries_.clear();
    ClearIndex();
    textBytes_ = 0;
    Load();
    const size_t before = entries_.size();
    std::erase_if(entries_, [&](Entry& e) {
        if (pass(e.stem)) return false;
        ForgetText(e);
        return true;
    });
    if (entries_.size() == before && !unusable_) return true;
    return Save() || RemoveKeptFile();
}

bool KeptRemarkTexts::Drop(const std::vector<std::string>& stems) {
    ExpectNoPass("Drop");
    const std::unordered_set<std::string_view> gone(stems.begin(), stems.end());
    return DropWhere([&](std::string_view stem) { return gone.count(stem) == 0; });
}

bool KeptRemarkTexts::KeepOnly(const std::vector<std::string>& stems) {
    ExpectNoPass("KeepOnly");
    const std::unordered_set<std::string_view> kept(stems.begin(), stems.end());
    return DropWhere([&](std::string_view stem) { return kept.count(stem) != 0; });
}

bool KeptRemarkTexts::DropAll() {
    ExpectNoPass("DropAll");
    prep_.Wait();
    entries_.clear();
    ClearIndex();
    textBytes_ = 0;
    loaded_ = true;
    unusable_ = dirty_ = false;
    return RemoveKeptFile();
}

bool KeptRemarkTexts::RemoveKeptFile() {
    if (keptFile_.empty()) return true;
    if (::unlink(keptFile_.c_str()) == 0 || errno == ENOENT) {
        unusable_ = false;
        return true;
    }
    return false;
}

// ---- The kept file ----

void KeptRemarkTexts::Load(Loading* loading) {
    struct CloseOnExit {
        Loading* loading;
        ~CloseOnExit() {
            if (loading) loading->arrived.Close();
        }
    } closeOnExit{loading};
    loaded_ = true;
    if (keptFile_.empty()) return;
    // Anything but a regular file of a size its entries explain is passed over, and rewritten by the
    // next pass that writes: never followed as a link, never waited on as a pipe, never read past
    // what a store of this size can have kept.
    const int fd = ::open(keptFile_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) unusable_ = dirty_ = true;
        return;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    unusable_ = dirty_ = true;
    struct stat st;
    char header[kHeaderBytes];
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(kHeaderBytes + kDigestBytes) ||
        ::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return;
    const uint32_t count = static_cast<uint32_t>(littleEndian(header + sizeof kMagic, 4));
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const uint64_t least = kHeaderBytes + static_cast<uint64_t>(count) * kEntryBytes + kDigestBytes;
    const uint64_t most = least + static_cast<uint64_t>(count) * (NAME_MAX + 4) + kTextBudget;
    if (count > maxEntries_ || size < least || size > most) return;
    // The entries are taken as they are read; they stand only once the digest at the end agrees.
    FileReader in(fd, size - kDigestBytes);
    if (!in.bytes(sizeof header, header)) return;
    Entries own;
    Entries& loaded = loading ? loading->entries : own;
    // Room for cases added since, so one more entry does not move them all; and none moves while
    // the entries are being read.
    loaded.reserve(count + count / 8 + 64);
    if (loading) loading->first = loaded.data();
    size_t textBytes = 0;
    for (uint32_t k = 0; k < count; ++k) {
        uint16_t stemLen;
        Entry& e = loaded.emplace_back();
        uint64_t device, inode, fileSize, mtime, ctime;
        uint8_t hasText;
        if (!in.u16(stemLen) || !in.text(stemLen, e.stem) || !in.u64(device) || !in.u64(inode) || !in.u64(fileSize) ||
            !in.u64(mtime) || !in.u64(ctime) ||
            !in.bytes(kDigestBytes, reinterpret_cast<char*>(e.digest.data())) || !in.u8(hasText) || hasText > 1)
            return;
        e.known = true;
        e.id = {device, inode, static_cast<int64_t>(fileSize), static_cast<int64_t>(ctime), static_cast<int64_t>(mtime)};
        e.settled = true;
        if (hasText) {
            uint32_t textLen;
            if (!in.u32(textLen) || textLen > kTextBudget - textBytes) return;
            textBytes += textLen;
            e.text = std::make_unique<std::string>();
            if (!in.text(textLen, *e.text)) return;
        }
        if (loading && (k + 1) % 256 == 0) loading->arrived.Ready(k + 1);
    }
    if (loading) loading->arrived.Ready(count);
    Digest made;
    char kept[kDigestBytes];
    if (!in.End(made) || ::pread(fd, kept, sizeof kept, static_cast<off_t>(size - kDigestBytes)) != sizeof kept ||
        std::memcmp(made.data(), kept, kDigestBytes) != 0)
        return;
    entries_ = std::move(loaded);
    ClearIndex();
    textBytes_ = textBytes;
    unusable_ = dirty_ = false;
}

bool KeptRemarkTexts::Save() {
    if (keptFile_.empty()) return false;
    Writer out;
    out.bytes(std::string_view(kMagic, sizeof kMagic));
    out.u32(0);
    uint32_t count = 0;
    for (const Entry& e : entries_) {
        if (!e.known || e.missing || !e.settled || e.stem.size() > NAME_MAX) continue;
        out.u16(static_cast<uint16_t>(e.stem.size()));
        out.bytes(e.stem);
        for (uint64_t v : {e.id.device, e.id.inode, static_cast<uint64_t>(e.id.size), static_cast<uint64_t>(e.id.modifyNs),
                           static_cast<uint64_t>(e.id.changeNs)})
            out.u64(v);
        out.bytes(std::string_view(reinterpret_cast<const char*>(e.digest.data()), e.digest.size()));
        out.u8(e.text ? 1 : 0);
        if (e.text) {
            out.u32(static_cast<uint32_t>(e.text->size()));
            out.bytes(*e.text);
        }
        ++count;
    }
    for (int k = 0; k < 4; ++k) out.out[sizeof kMagic + k] = static_cast<char>((count >> (8 * k)) & 0xFF);
    Digest sum;
    if (!DigestOf(out.out, sum)) return false;
    out.bytes(std::string_view(reinterpret_cast<const char*>(sum.data()), sum.size()));
    // A link, a pipe or anything else at the path goes first, so the write makes a file of our own
    // there rather than writing through it.
    struct stat st;
    if (::lstat(keptFile_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) ::unlink(keptFile_.c_str());
    if (!file_write::replaceFile(keptFile_, out.out)) return false;
    dirty_ = unusable_ = false;
    return true;
}
