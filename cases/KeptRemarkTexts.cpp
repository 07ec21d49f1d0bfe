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

// The kept file: a header (the magic, the number of entries, where the index begins), the entries in
// the cases' order, and the index: for each entry the FNV-1a hash of its stem and where the entry
// begins (8 bytes each), in the order of the hashes. Every number is little-endian. An entry: the
// length of the rest (4 bytes); 1 for a live entry, 0 for a wiped one, whose other bytes are all 0;
// the stem's length (2 bytes) and bytes; device, inode, size, modification and change times (8 bytes
// each); the digest of the text (32 bytes); 1 and the text's length (4 bytes) and bytes where the
// text is kept, else 0. A wiped entry's index slot takes the hash before it and the place 0, so the
// index stays in order and names no wiped stem.
constexpr char kMagic[8] = {'T', 'R', 'V', 'R', 'M', 'K', '0', '4'};
constexpr size_t kHeaderBytes = sizeof kMagic + 4 + 8;
constexpr size_t kBodyBytes = 1 + 2 + 5 * 8 + 32 + 1;    // an entry's body without the stem and a kept text
constexpr size_t kLeastEntryBytes = 4 + kBodyBytes + 1;  // with the length and a stem of one byte
constexpr size_t kMostBody = kBodyBytes + NAME_MAX + 4 + kTextBudget;
constexpr size_t kSlotBytes = 16;
constexpr size_t kDigestBytes = 32;
// Entries read with the look ahead beside them are read into room made beforehand (the look ahead
// holds them where they lie); a kept file claiming more is read without it, its entries grown into
// as they come, so no figure in a file reserves memory beyond this.
constexpr uint32_t kMostAhead = 1u << 20;

uint64_t stemHash(std::string_view stem) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : stem) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

// A stem that names a file in the remark folder and nothing outside it.
bool plainStem(std::string_view stem) {
    return !stem.empty() && stem.size() <= NAME_MAX && stem != "." && stem != ".." &&
           stem.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

class Writer {
public:
    void u8(uint8_t v) { out.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { number(v, 2); }
    void u32(uint32_t v) { number(v, 4); }
    void u64(uint64_t v) { number(v, 8); }
    void bytes(std::string_view s) { out.append(s); }
    // Writes the number over n bytes at.
    void put(size_t at, uint64_t v, int n) {
        for (int k = 0; k < n; ++k) out[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    }
    std::string out;

private:
    void number(uint64_t v, int n) {
        char b[8];
        for (int k = 0; k < n; ++k) b[k] = static_cast<char>((v >> (8 * k)) & 0xFF);
        out.append(b, static_cast<size_t>(n));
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

using file_write::readAt;
using file_write::writeAt;

// Closes a file on every way out.
struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

// A region of a file, read front to back in pieces through one buffer (a kept file of many entries is
// never in memory whole).
class FileReader {
public:
    FileReader(int fd, uint64_t from, uint64_t to) : fd_(fd), read_(from), end_(to) {}
    bool u8(uint8_t& v) { return number(v, 1); }
    bool u16(uint16_t& v) { return number(v, 2); }
    bool u32(uint32_t& v) { return number(v, 4); }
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
    // The bytes not read yet.
    uint64_t Left() const { return end_ - read_ + (buffer_.size() - at_); }

private:
    template <typename T>
    bool number(T& v, int n) {
        char b[8];
        if (!bytes(static_cast<size_t>(n), b)) return false;
        v = static_cast<T>(littleEndian(b, n));
        return true;
    }
    bool Fill() {
        if (read_ == end_) return false;
        buffer_.resize(static_cast<size_t>(std::min<uint64_t>(kPiece, end_ - read_)));
        if (!readAt(fd_, read_, buffer_.size(), buffer_.data())) return false;
        read_ += buffer_.size();
        at_ = 0;
        return true;
    }
    static constexpr size_t kPiece = 256 << 10;
    int fd_;
    uint64_t read_, end_;
    std::string buffer_;
    size_t at_ = 0;
};

// An entry's body, taken apart from the bytes read for it.
class BodyReader {
public:
    explicit BodyReader(std::string_view body) : rest_(body) {}
    bool u8(uint8_t& v) { return number(v, 1); }
    bool u16(uint16_t& v) { return number(v, 2); }
    bool u32(uint32_t& v) { return number(v, 4); }
    bool u64(uint64_t& v) { return number(v, 8); }
    bool bytes(size_t n, std::string_view& out) {
        if (n > rest_.size()) return false;
        out = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return true;
    }
    bool AtEnd() const { return rest_.empty(); }

private:
    template <typename T>
    bool number(T& v, int n) {
        std::string_view b;
        if (!bytes(static_cast<size_t>(n), b)) return false;
        v = static_cast<T>(littleEndian(b.data(), n));
        return true;
    }
    std::string_view rest_;
};

// What the header of a kept file of the current kind says, once it is found to fit the file.
struct Header {
    uint32_t count = 0;
    uint64_t indexAt = 0;

    // False for any file this program did not write as it is: another magic, an index that does
    // not end the file, more entries than the store has ids or than the bytes before the index hold.
    bool Read(int fd, uint64_t size, size_t maxEntries) {
        char h[kHeaderBytes];
        if (size < kHeaderBytes || !readAt(fd, 0, sizeof h, h) || std::memcmp(h, kMagic, sizeof kMagic) != 0)
            return false;
        count = static_cast<uint32_t>(littleEndian(h + sizeof kMagic, 4));
        indexAt = littleEndian(h + sizeof kMagic + 4, 8);
        return indexAt >= kHeaderBytes && indexAt <= size && size - indexAt == uint64_t{count} * kSlotBytes &&
               count <= maxEntries && uint64_t{count} * kLeastEntryBytes <= indexAt - kHeaderBytes;
    }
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

unsigned long long KeptRemarkTexts::KeptFileWrites() const {
    ExpectNoPass("KeptFileWrites");
    return keptWrites_;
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
    forgotten_.clear();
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
    if (!forgotten_.empty()) {
        // Entries of stems dropped since: their files' texts are not the cases' any more.
        const std::unordered_set<std::string_view> gone(forgotten_.begin(), forgotten_.end());
        for (Entry& e : entries_)
            if (e.known && gone.count(e.stem)) Forget(e);
        forgotten_.clear();
    }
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

bool KeptRemarkTexts::NeedsCaseStems(bool casesChanged) const {
    ExpectNoPass("NeedsCaseStems");
    if (dirty_ || misplaced_) return true;
    // An entry this pass answered a case with is one a case names: only the others may be left over.
    return casesChanged && std::any_of(entries_.begin(), entries_.end(),
                                       [&](const Entry& e) { return e.known && e.stamp != stamps_; });
}

void KeptRemarkTexts::End(const std::vector<std::string_view>* caseStems) {
    prep_.Wait();
    inPass_ = false;
    overflow_.clear();
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = -1;
    // Written only with every case's stem at hand, so no entry of a case deleted meanwhile goes back in.
    if (!caseStems) return;
    misplaced_ = false;
    const std::vector<std::string_view>& stems = *caseStems;
    // Each case's entry, in the cases' order; an entry two cases name goes with the first.
    auto saved = [](const Entry& e) { return e.known && !e.missing && e.settled && e.stem.size() <= NAME_MAX; };
    std::vector<size_t> order;
    order.reserve(entries_.size());
    std::vector<char> taken(entries_.size());
    size_t savedTaken = 0, last = 0;
    bool reordered = false, inPlace = true;
    for (size_t place = 0; place < stems.size(); ++place) {
        const size_t at = Locate(stems[place], place);
        if (at == kNowhere || taken[at] || !entries_[at].known) continue;
        taken[at] = 1;
        inPlace = inPlace && at == order.size();
        order.push_back(at);
        if (!saved(entries_[at])) continue;
        reordered = reordered || (savedTaken > 0 && at < last);
        last = at;
        ++savedTaken;
    }
    const bool dropped = savedTaken < static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), saved));
    if (!inPlace || order.size() < entries_.size()) {
        Entries kept;
        kept.reserve(order.size() + order.size() / 8 + 64);
        for (size_t at : order) kept.push_back(std::move(entries_[at]));
        for (size_t at = 0; at < entries_.size(); ++at)
            if (!taken[at]) ForgetText(entries_[at]);
        entries_ = std::move(kept);
        ClearIndex();
    }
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
    forgotten_.clear();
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
    prep_.Wait();
    if (stems.empty()) return true;
    if (!entries_.empty()) forgotten_.insert(forgotten_.end(), stems.begin(), stems.end());
    return WipeInFile(stems) || RemoveKeptFile();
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
    forgotten_.clear();
    loaded_ = true;
    unusable_ = dirty_ = false;
    return RemoveKeptFile();
}

bool KeptRemarkTexts::RemoveKeptFile() {
    if (keptFile_.empty()) return true;
    struct stat st;
    if (::lstat(keptFile_.c_str(), &st) != 0) return errno == ENOENT;
    // A folder at the name is none of this program's: nothing kept is in it. An empty one goes, so
    // the next write can put the kept file there.
    if (S_ISDIR(st.st_mode)) {
        ::rmdir(keptFile_.c_str());
        return true;
    }
    if (::unlink(keptFile_.c_str()) == 0 || errno == ENOENT) {
        unusable_ = false;
        return true;
    }
    return false;
}

// The index of a kept file, read in windows: the whole index for a batch; for one stem the slots
// about where its hash lies (the hashes spread evenly, so a stem's slot is near count * hash / 2^64),
// with single slots read past them.
class KeptIndex {
public:
    KeptIndex(int fd, uint64_t at, uint32_t count) : fd_(fd), at_(at), count_(count) {}
    uint32_t Count() const { return count_; }
    bool ReadAll() { return Read(0, count_); }
    bool ReadAround(uint64_t hash) {
        constexpr uint32_t kNear = 512;
        const auto guess = static_cast<uint32_t>((static_cast<unsigned __int128>(hash) * count_) >> 64);
        return Read(guess > kNear ? guess - kNear : 0, std::min<uint64_t>(count_, uint64_t{guess} + kNear));
    }
    bool Slot(uint32_t k, uint64_t& hash, uint64_t& place) const {
        char b[kSlotBytes];
        const char* p = b;
        if (k >= from_ && k < to_) p = window_.data() + static_cast<size_t>(k - from_) * kSlotBytes;
        else if (!readAt(fd_, at_ + uint64_t{k} * kSlotBytes, sizeof b, b)) return false;
        hash = littleEndian(p, 8);
        place = littleEndian(p + 8, 8);
        return true;
    }
    // A slot changed: in the window until Write, else written at once.
    bool Set(uint32_t k, uint64_t hash, uint64_t place) {
        char b[kSlotBytes];
        for (int i = 0; i < 8; ++i) {
            b[i] = static_cast<char>((hash >> (8 * i)) & 0xFF);
            b[8 + i] = static_cast<char>((place >> (8 * i)) & 0xFF);
        }
        if (k < from_ || k >= to_) return writeAt(fd_, at_ + uint64_t{k} * kSlotBytes, sizeof b, b);
        std::memcpy(window_.data() + static_cast<size_t>(k - from_) * kSlotBytes, b, sizeof b);
        changedFrom_ = std::min(changedFrom_, k);
        changedTo_ = std::max(changedTo_, k + 1);
        return true;
    }
    // The slots of the window changed since it was read, in one write.
    bool Write() {
        if (changedFrom_ >= changedTo_) return true;
        const size_t from = static_cast<size_t>(changedFrom_ - from_) * kSlotBytes;
        const size_t to = static_cast<size_t>(changedTo_ - from_) * kSlotBytes;
        changedFrom_ = UINT32_MAX;
        changedTo_ = 0;
        return writeAt(fd_, at_ + uint64_t{from_} * kSlotBytes + from, to - from, window_.data() + from);
    }
    // The first slot whose hash is not below the one sought; false when a read fails. The window's
    // ends narrow the search first, so one that holds the answer is all it reads.
    bool LowerBound(uint64_t hash, uint32_t& first) const {
        uint32_t lo = 0, hi = count_;
        uint64_t h, place;
        if (from_ < to_) {
            if (!Slot(from_, h, place)) return false;
            if (h >= hash) hi = from_;
            else lo = from_ + 1;
            if (lo < hi) {
                if (!Slot(to_ - 1, h, place)) return false;
                if (h >= hash) hi = to_ - 1;
                else lo = to_;
            }
        }
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (!Slot(mid, h, place)) return false;
            if (h < hash) lo = mid + 1;
            else hi = mid;
        }
        first = lo;
        return true;
    }

private:
    bool Read(uint32_t from, uint32_t to) {
        if (!Write()) return false;
        window_.resize(static_cast<size_t>(to - from) * kSlotBytes);
        from_ = to_ = 0;
        if (!readAt(fd_, at_ + uint64_t{from} * kSlotBytes, window_.size(), window_.data())) return false;
        from_ = from;
        to_ = to;
        return true;
    }
    int fd_;
    uint64_t at_;
    uint32_t count_;
    std::string window_;  // the slots from_ .. to_ - 1
    uint32_t from_ = 0, to_ = 0;
    uint32_t changedFrom_ = UINT32_MAX, changedTo_ = 0;
};

bool KeptRemarkTexts::WipeInFile(const std::vector<std::string>& stems) {
    if (keptFile_.empty()) return true;
    const int fd = ::open(keptFile_.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    // A link, a folder or no file at the name: nothing this program kept is there.
    if (fd < 0) return errno == ENOENT || errno == ELOOP || errno == EISDIR;
    const FdCloser closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return true;
    Header header;
    if (!header.Read(fd, static_cast<uint64_t>(st.st_size), SIZE_MAX)) return false;
    KeptIndex index(fd, header.indexAt, header.count);
    // A batch reads the index once; a single stem the slots about its own.
    const bool batch = stems.size() > 16;
    if (batch && !index.ReadAll()) return false;
    // The entries of the stems, each checked to be one (its length, state and stem, within the
    // region of the entries), and their slots emptied.
    struct Wipe {
        uint64_t place, bodyLen;
    };
    std::vector<Wipe> wipes;
    std::string head;
    for (const std::string& stem : stems) {
        const uint64_t hash = stemHash(stem);
        uint32_t k;
        if ((!batch && !index.ReadAround(hash)) || !index.LowerBound(hash, k)) return false;
        for (; k < index.Count(); ++k) {
            uint64_t h, place;
            if (!index.Slot(k, h, place)) return false;
            if (h != hash) break;
            if (place == 0) continue;
            constexpr size_t kHead = 4 + 1 + 2;
            head.resize(kHead + stem.size());
            if (place < kHeaderBytes || place + 4 + kBodyBytes > header.indexAt) return false;
            if (!readAt(fd, place, static_cast<size_t>(std::min<uint64_t>(head.size(), header.indexAt - place)),
                        head.data()))
                return false;
            const uint64_t bodyLen = littleEndian(head.data(), 4);
            const size_t stemLen = static_cast<size_t>(littleEndian(head.data() + 5, 2));
            if (bodyLen < kBodyBytes + stemLen || place + 4 + bodyLen > header.indexAt) return false;
            if (head[4] != 1 || stemLen != stem.size() || std::string_view(head).substr(kHead) != stem) continue;
            uint64_t before = 0, unused;
            if (k > 0 && !index.Slot(k - 1, before, unused)) return false;
            if (!index.Set(k, before, 0)) return false;
            wipes.push_back({place, bodyLen});
        }
    }
    if (!index.Write()) return false;
    // The bodies zeroed, in the file's order; entries close together (a category's cases) in one
    // read and one write of the bytes from the first to the last, so a batch costs a few writes.
    constexpr uint64_t kGap = 4096, kRunBytes = 1 << 20;
    std::sort(wipes.begin(), wipes.end(), [](const Wipe& a, const Wipe& b) { return a.place < b.place; });
    const std::string zeros(64 << 10, '\0');
    std::string run;
    for (size_t i = 0; i < wipes.size();) {
        const uint64_t from = wipes[i].place + 4;
        uint64_t to = from + wipes[i].bodyLen;
        size_t j = i + 1;
        for (; j < wipes.size() && wipes[j].place <= to + kGap && wipes[j].place + 4 + wipes[j].bodyLen - from <= kRunBytes;
             ++j)
            to = std::max(to, wipes[j].place + 4 + wipes[j].bodyLen);
        if (j == i + 1) {
            for (uint64_t at = from; at < to;) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(zeros.size(), to - at));
                if (!writeAt(fd, at, n, zeros.data())) return false;
                at += n;
            }
        } else {
            run.resize(static_cast<size_t>(to - from));
            if (!readAt(fd, from, run.size(), run.data())) return false;
            for (size_t k = i; k < j; ++k)
                std::memset(run.data() + (wipes[k].place + 4 - from), 0, static_cast<size_t>(wipes[k].bodyLen));
            if (!writeAt(fd, from, run.size(), run.data())) return false;
        }
        i = j;
    }
    if (!wipes.empty()) ++keptWrites_;
    return true;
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
    const FdCloser closer{fd};
    unusable_ = dirty_ = true;
    try {
        LoadFrom(fd, loading);
    } catch (const std::bad_alloc&) {
        // No room for what the file claims: it counts as none. What was read goes with the pass's
        // loading, once the look ahead at it has ended.
    }
}

void KeptRemarkTexts::LoadFrom(int fd, Loading* loading) {
    struct stat st;
    Header header;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !header.Read(fd, static_cast<uint64_t>(st.st_size), maxEntries_))
        return;
    const uint32_t count = header.count;
    FileReader in(fd, kHeaderBytes, header.indexAt);
    Entries own;
    // With the look ahead, room for every entry (and for cases added since, so one more entry does
    // not move them all), and none moves while the entries are being read; without, they grow.
    Entries& loaded = loading && count <= kMostAhead ? loading->entries : own;
    if (&loaded != &own) {
        loaded.reserve(count + count / 8 + 64);
        loading->first = loaded.data();
    }
    size_t textBytes = 0;
    std::string bytes;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t bodyLen;
        // A length no entry has ends the read: the file was not written as it is.
        if (!in.u32(bodyLen) || bodyLen <= kBodyBytes || bodyLen > kMostBody || bodyLen > in.Left() ||
            !in.text(bodyLen, bytes))
            return;
        // Each entry on its own: a wiped one, or one whose parts do not fit together (torn by a wipe
        // while it was read), is passed over; the rest stand.
        BodyReader body(bytes);
        uint8_t state = 0, hasText = 0;
        uint16_t stemLen;
        std::string_view stem, digest, text;
        uint64_t device, inode, fileSize, mtime, ctime;
        if (!body.u8(state) || state != 1 || !body.u16(stemLen) || !body.bytes(stemLen, stem) || !plainStem(stem) ||
            !body.u64(device) || !body.u64(inode) || !body.u64(fileSize) || !body.u64(mtime) || !body.u64(ctime) ||
            !body.bytes(kDigestBytes, digest) || !body.u8(hasText) || hasText > 1)
            continue;
        uint32_t textLen = 0;
        if (hasText && (!body.u32(textLen) || textLen > kTextBudget - textBytes || !body.bytes(textLen, text))) continue;
        if (!body.AtEnd()) continue;
        Entry& e = loaded.emplace_back();
        e.stem = stem;
        std::memcpy(e.digest.data(), digest.data(), kDigestBytes);
        if (hasText) {
            // A kept text stands only with its own digest.
            Digest made;
            if (!DigestOf(text, made) || made != e.digest) {
                loaded.pop_back();
                continue;
            }
            textBytes += textLen;
            e.text = std::make_unique<std::string>(text);
        }
        e.known = true;
        e.id = {device, inode, static_cast<int64_t>(fileSize), static_cast<int64_t>(ctime), static_cast<int64_t>(mtime)};
        e.settled = true;
        if (&loaded != &own && loaded.size() % 256 == 0) loading->arrived.Ready(loaded.size());
    }
    if (&loaded != &own) loading->arrived.Ready(loaded.size());
    if (in.Left() != 0) return;
    entries_ = std::move(loaded);
    ClearIndex();
    textBytes_ = textBytes;
    unusable_ = dirty_ = false;
}

bool KeptRemarkTexts::Save() {
    if (keptFile_.empty()) return false;
    Writer out;
    size_t bytes = kHeaderBytes;
    for (const Entry& e : entries_) bytes += 4 + kBodyBytes + e.stem.size() + kSlotBytes + (e.text ? 4 + e.text->size() : 0);
    out.out.reserve(bytes);
    out.bytes(std::string_view(kMagic, sizeof kMagic));
    out.u32(0);
    out.u64(0);
    std::vector<std::pair<uint64_t, uint64_t>> slots;
    slots.reserve(entries_.size());
    for (const Entry& e : entries_) {
        if (!e.known || e.missing || !e.settled || !plainStem(e.stem)) continue;
        const size_t at = out.out.size();
        out.u32(0);
        out.u8(1);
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
        out.put(at, out.out.size() - at - 4, 4);
        slots.emplace_back(stemHash(e.stem), at);
    }
    std::sort(slots.begin(), slots.end());
    const size_t indexAt = out.out.size();
    for (const auto& [hash, at] : slots) {
        out.u64(hash);
        out.u64(at);
    }
    out.put(sizeof kMagic, slots.size(), 4);
    out.put(sizeof kMagic + 4, indexAt, 8);
    // A link, a pipe or anything else at the path goes first, so the write makes a file of our own
    // there rather than writing through it.
    struct stat st;
    if (::lstat(keptFile_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) RemoveKeptFile();
    if (!file_write::replaceFile(keptFile_, out.out)) return false;
    ++keptWrites_;
    dirty_ = unusable_ = false;
    return true;
}
