#include "cases/KeptRemarkTexts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "platform/FileWrite.h"
#include "platform/RtfScan.h"

namespace {

// How long after a file's last change its identity can vouch for its text: longer than the
// coarsest clock tick of the file systems a program folder lives on (2 s on FAT).
constexpr int64_t kSettleNs = 3'000'000'000LL;
// Texts kept in memory; past it they are read again when needed.
constexpr size_t kTextBudget = 64u << 20;

// Threads that look at or read files side by side.
constexpr size_t kMaxThreads = 8;

constexpr char kMagic[8] = {'T', 'R', 'V', 'R', 'M', 'K', '0', '2'};

std::function<int64_t()>& passClock() {
    static std::function<int64_t()> c;
    return c;
}

int64_t nowNs() {
    if (passClock()) return passClock()();
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// The two halves of a 128-bit product, folded into one word.
uint64_t fold(uint64_t x, uint64_t y) {
    const unsigned __int128 r = static_cast<unsigned __int128>(x) * y;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// Little-endian fields of the kept file.
class Writer {
public:
    void u8(uint8_t v) { out += static_cast<char>(v); }
    void u16(uint16_t v) { raw(&v, 2); }
    void u32(uint32_t v) { raw(&v, 4); }
    void u64(uint64_t v) { raw(&v, 8); }
    void bytes(std::string_view s) { out.append(s); }
    std::string out;

private:
    void raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool u8(uint8_t& v) { return raw(&v, 1); }
    bool u16(uint16_t& v) { return raw(&v, 2); }
    bool u32(uint32_t& v) { return raw(&v, 4); }
    bool u64(uint64_t& v) { return raw(&v, 8); }
    bool bytes(size_t n, std::string_view& s) {
        if (in_.size() - at_ < n) return false;
        s = in_.substr(at_, n);
        at_ += n;
        return true;
    }
    bool AtEnd() const { return at_ == in_.size(); }

private:
    bool raw(void* p, size_t n) {
        if (in_.size() - at_ < n) return false;
        std::memcpy(p, in_.data() + at_, n);
        at_ += n;
        return true;
    }
    std::string_view in_;
    size_t at_ = 0;
};

// A remark file's name in the folder: the stem and ".rtf".
struct FileName {
    char text[4096];
    bool Of(std::string_view stem) {
        if (stem.size() + 5 > sizeof text) return false;
        std::memcpy(text, stem.data(), stem.size());
        std::memcpy(text + stem.size(), ".rtf", 5);
        return true;
    }
};

// The rest of an open file (closed here); errno of a failed read, else 0.
int readAll(int fd, int64_t sizeHint, std::string& bytes) {
    bytes.clear();
    bytes.reserve(static_cast<size_t>(std::max<int64_t>(sizeHint, 0)) + 1);
    char buf[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n == 0 ? 0 : errno;
            break;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return error;
}

// Runs work(i, dir) for i in 0..n-1, on several threads when there is much of it: looking at and
// reading thousands of files is the kernel's work, which threads share out. Each thread reaches the
// folder through a handle of its own (a shared one is counted in and out by every call).
template <typename Work>
void inParallel(size_t n, int dir, Work work) {
    const size_t cores = std::thread::hardware_concurrency();
    const size_t threads = n < 2048 ? 1 : std::clamp<size_t>(cores, 1, kMaxThreads);
    if (threads == 1) {
        for (size_t i = 0; i < n; ++i) work(i, dir);
        return;
    }
    std::atomic<size_t> next{0};
    auto run = [&](bool own) {
        const int fd = own ? ::openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
        const int use = fd >= 0 ? fd : dir;
        constexpr size_t kChunk = 256;
        for (size_t from; (from = next.fetch_add(kChunk)) < n;)
            for (size_t i = from; i < std::min(n, from + kChunk); ++i) work(i, use);
        if (fd >= 0) ::close(fd);
    };
    std::vector<std::thread> helpers;
    // Without a thread to spare, the ones running (this one at least) take the rest.
    try {
        for (size_t k = 1; k < threads; ++k) helpers.emplace_back(run, true);
    } catch (const std::system_error&) {
    }
    run(false);
    for (std::thread& t : helpers) t.join();
}

}  // namespace

void KeptRemarkTexts::SetClock(std::function<int64_t()> nowNs) { passClock() = std::move(nowNs); }

int KeptRemarkTexts::Look(int dir, std::string_view stem, Identity& id) {
    FileName name;
    struct stat st;
    if (!name.Of(stem)) return ENAMETOOLONG;
    if (::fstatat(dir, name.text, &st, 0) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return -1;
    id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec,
          static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000LL + st.st_ctim.tv_nsec};
    return 0;
}

KeptRemarkTexts::~KeptRemarkTexts() {
    Join();
    if (dirFd_ >= 0) ::close(dirFd_);
}

KeptRemarkTexts::Digest KeptRemarkTexts::DigestOf(std::string_view text) {
    // Two lanes over 16-byte blocks, each folding a block with one 64 x 64 -> 128-bit product.
    const uint64_t n = text.size();
    uint64_t a = 0x9E3779B97F4A7C15ULL ^ n, b = 0xD6E8FEB86659FD93ULL + n;
    size_t i = 0;
    uint64_t w0, w1;
    for (; i + 16 <= n; i += 16) {
        std::memcpy(&w0, text.data() + i, 8);
        std::memcpy(&w1, text.data() + i + 8, 8);
        a = fold(w0 ^ a ^ 0x632BE59BD9B4E019ULL, w1 ^ 0x8CB92BA72F3D8DD7ULL);
        b = fold(w1 ^ b ^ 0xA0761D6478BD642FULL, w0 ^ 0xE7037ED1A0B428DBULL);
    }
    w0 = w1 = 0;
    if (n - i > 8) {
        std::memcpy(&w0, text.data() + i, 8);
        std::memcpy(&w1, text.data() + i + 8, n - i - 8);
    } else {
        std::memcpy(&w0, text.data() + i, n - i);
    }
    a = fold(w0 ^ a ^ 0x589965CC75374CC3ULL, w1 ^ 0x1D8E4E27C47D124FULL);
    b = fold(w1 ^ b ^ 0x9E3779B97F4A7C15ULL, w0 ^ 0xD6E8FEB86659FD93ULL);
    return {fold(a ^ 0x632BE59BD9B4E019ULL, n ^ 0xA0761D6478BD642FULL),
            fold(b ^ 0x8CB92BA72F3D8DD7ULL, n ^ 0xE7037ED1A0B428DBULL)};
}

uint64_t KeptRemarkTexts::HashOf(std::string_view stem) { return std::hash<std::string_view>()(stem); }

void KeptRemarkTexts::Begin(const std::string& folder, const std::string& keptFile, bool everyFile) {
    Join();
    if (folder != folder_ || keptFile != keptFile_) {
        watch_.Stop();
        entries_.clear();
        stems_.clear();
        slots_.clear();
        textBytes_ = 0;
        loaded_ = dirty_ = sweep_ = false;
        folder_ = folder;
        keptFile_ = keptFile;
    }
    bool startWatch = true;
    if (watch_.Active()) {
        std::vector<std::string> names;
        // A watch that lost track has stopped: a new one, and what was kept before it is checked
        // against its file once more.
        startWatch = !watch_.Changes(names);
        for (const std::string& name : names)
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rtf") == 0)
                if (const long k = Find(0, std::string_view(name).substr(0, name.size() - 4)); k >= 0)
                    Kill(entries_[k]);
    }
    passStartNs_ = nowNs();
    ++passes_;
    cursor_ = 0;
    if (!startWatch && loaded_ && !everyFile) Prepare(false, false);
    else {
        try {
            prep_ = std::thread([this, startWatch, everyFile] { Prepare(startWatch, everyFile); });
        } catch (const std::system_error&) {
            Prepare(startWatch, everyFile);
        }
    }
}

void KeptRemarkTexts::Prepare(bool startWatch, bool everyFile) {
    // The kept file is read while the watch starts, which in a big folder takes the kernel a while.
    std::thread load;
    if (!loaded_) {
        try {
            load = std::thread([this] { Load(); });
        } catch (const std::system_error&) {
            Load();
        }
    }
    if (startWatch && watch_.Start(folder_)) ++watchRuns_;
    // Opened after the watch started, so any change to a file looked at through it is reported.
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (load.joinable()) load.join();
    if (!everyFile || dirFd_ < 0) return;
    const unsigned run = watch_.Active() ? watchRuns_ : 0;
    inParallel(entries_.size(), dirFd_, [&](size_t k, int dir) {
        Entry& e = entries_[k];
        if (e.dead || (run != 0 && e.watchRun == run)) return;
        e.lookError = Look(dir, StemOf(e), e.lookId);
        e.looked = passes_;
    });
}

void KeptRemarkTexts::Join() {
    if (prep_.joinable()) prep_.join();
}

void KeptRemarkTexts::End(const std::vector<std::string_view>* caseStems) {
    Join();
    overflow_.clear();
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = -1;
    if (caseStems && dirty_) {
        const std::unordered_set<std::string_view> named(caseStems->begin(), caseStems->end());
        for (Entry& e : entries_)
            if (!e.dead && !named.count(StemOf(e))) Kill(e);
    }
    if (sweep_) Sweep();
    // Cases asked for in another order than the entries lie (new files, renumbered cases): put back
    // in order for the next pass, and kept so.
    const auto byCase = [](const Entry& a, const Entry& b) { return a.caseId < b.caseId; };
    if (!std::is_sorted(entries_.begin(), entries_.end(), byCase)) {
        std::stable_sort(entries_.begin(), entries_.end(), byCase);
        slots_.clear();
        dirty_ = true;
    }
    if (dirty_) Save();
}

void KeptRemarkTexts::Sweep() {
    sweep_ = false;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
                   entries_.end());
    slots_.clear();
    cursor_ = 0;
}

// ---- Entries ----

long KeptRemarkTexts::Find(int caseId, std::string_view stem) {
    while (cursor_ < entries_.size() && entries_[cursor_].caseId < caseId) ++cursor_;
    if (cursor_ < entries_.size() && entries_[cursor_].caseId == caseId && StemOf(entries_[cursor_]) == stem)
        return static_cast<long>(cursor_++);
    if (entries_.empty()) return -1;
    if (slots_.empty()) Reindex();
    const uint64_t h = HashOf(stem);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const uint32_t s = slots_[i];
        if (s == 0) return -1;
        const Entry& e = entries_[s - 1];
        if (e.hash == h && StemOf(e) == stem) return static_cast<long>(s - 1);
    }
}

void KeptRemarkTexts::Reindex() {
    size_t size = 64;
    while (size < 2 * entries_.size() + 2) size *= 2;
    slots_.assign(size, 0);
    for (size_t k = 0; k < entries_.size(); ++k) {
        size_t i = entries_[k].hash & (size - 1);
        while (slots_[i] != 0) i = (i + 1) & (size - 1);
        slots_[i] = static_cast<uint32_t>(k + 1);
    }
}

void KeptRemarkTexts::Index(size_t k) {
    if (slots_.empty()) return;  // made when first needed
    if (2 * entries_.size() + 2 > slots_.size()) {
        Reindex();
        return;
    }
    const size_t mask = slots_.size() - 1;
    size_t i = entries_[k].hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<uint32_t>(k + 1);
}

size_t KeptRemarkTexts::Add(int caseId, std::string_view stem) {
    Entry e;
    e.caseId = caseId;
    e.claimed = passes_;
    e.stemAt = static_cast<uint32_t>(stems_.size());
    e.stemLen = static_cast<uint32_t>(stem.size());
    e.hash = HashOf(stem);
    stems_ += stem;
    entries_.push_back(std::move(e));
    Index(entries_.size() - 1);
    return entries_.size() - 1;
}

void KeptRemarkTexts::Forget(Entry& e) {
    if (e.text) textBytes_ -= e.text->size();
    e.text.reset();
}

void KeptRemarkTexts::Kill(Entry& e) {
    Forget(e);
    e.id = {};
    e.digest = {};
    e.missing = e.settled = false;
    e.watchRun = e.stamp = e.looked = 0;
    e.dead = true;
    sweep_ = true;
}

bool KeptRemarkTexts::FromEntry(Entry& e, Request& r) {
    if (e.missing) {
        r.text = {};
        return true;
    }
    if (e.text) {
        r.text = *e.text;
        return true;
    }
    if (DigestOf(r.column) != e.digest) return false;
    r.text = r.column;  // the column is the file's text
    return true;
}

struct KeptRemarkTexts::Pending {
    size_t request;
    long entry;         // its entry, -1 none
    bool read = false;  // the file must be read (else looked at)
    int error = 0;      // errno of the look or the read; -1 not a regular file
    Identity id;
    bool looked = false;  // looked at ahead of the Resolve
    size_t text = 0;      // its text among the texts read
};

void KeptRemarkTexts::Resolve(std::vector<Request>& requests) {
    Join();
    overflow_.clear();
    const unsigned stamp = ++stamps_;
    const unsigned run = watch_.Active() ? watchRuns_ : 0;
    std::vector<Pending> pending;
    pending.reserve(requests.size());

    // Entries the watch vouches for, that an earlier request of this pass settled, or whose file was
    // just looked at and found unchanged answer at once.
    for (size_t i = 0; i < requests.size(); ++i) {
        Request& r = requests[i];
        r.text = {};
        long k = Find(r.caseId, r.stem);
        if (k >= 0 && entries_[k].dead) k = -1;
        if (k < 0) {
            if (dirFd_ >= 0) pending.push_back({i, k, false, 0, {}});
            continue;
        }
        Entry& e = entries_[k];
        // An entry lies at the first case that names its file.
        if (e.claimed != passes_) e.caseId = r.caseId, e.claimed = passes_;
        if (e.stamp == stamp || (run != 0 && e.watchRun == run)) {
            if (FromEntry(e, r)) e.stamp = stamp;
            else pending.push_back({i, k, true, 0, e.id});
        } else if (e.looked == passes_ && e.lookError == 0 && !e.missing && e.settled && e.id == e.lookId) {
            e.watchRun = run;
            if (FromEntry(e, r)) e.stamp = stamp;
            else pending.push_back({i, k, true, 0, e.lookId});
        } else if (e.looked == passes_) {
            pending.push_back({i, k, false, e.lookError, e.lookId, true});
        } else if (dirFd_ >= 0) {
            pending.push_back({i, k, false, 0, {}});
        }
    }

    // One look at each other file.
    inParallel(pending.size(), dirFd_, [&](size_t k, int dir) {
        Pending& p = pending[k];
        if (!p.read && !p.looked) p.error = Look(dir, requests[p.request].stem, p.id);
    });
    for (Pending& p : pending) {
        if (p.read) continue;
        Request& r = requests[p.request];
        if (p.entry < 0 || entries_[p.entry].dead) {
            // An earlier request of this pass may have settled or dropped the same file's entry.
            p.entry = Find(r.caseId, r.stem);
        }
        Entry* e = p.entry >= 0 ? &entries_[p.entry] : nullptr;
        if (e && !e->dead && e->stamp == stamp) {
            p.read = !FromEntry(*e, r);
            p.id = e->id;
        } else if (p.error == ENOENT || p.error == ENOTDIR) {
            // Only a watch tells when a missing file turns up.
            if (run == 0) {
                if (e) Kill(*e);
                continue;
            }
            if (!e) e = &entries_[p.entry = static_cast<long>(Add(r.caseId, r.stem))];
            Kill(*e);
            e->dead = false;
            e->missing = true;
            e->watchRun = run;
            e->stamp = stamp;
        } else if (p.error != 0) {
            if (e) Kill(*e);  // looked at again next time
        } else if (e && !e->dead && !e->missing && e->settled && e->id == p.id) {
            e->watchRun = run;
            if (FromEntry(*e, r)) e->stamp = stamp;
            else p.read = true;
        } else {
            p.read = true;
        }
    }

    // The files nothing kept stands for are read.
    size_t reads = 0;
    for (Pending& p : pending)
        if (p.read) p.text = reads++;
    std::vector<std::string> texts(reads);
    inParallel(pending.size(), dirFd_, [&](size_t k, int dir) {
        Pending& p = pending[k];
        if (!p.read) return;
        FileName name;
        if (!name.Of(requests[p.request].stem)) {
            p.error = ENAMETOOLONG;
            return;
        }
        const int fd = ::openat(dir, name.text, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            p.error = errno;
            return;
        }
        std::string bytes;
        p.error = readAll(fd, p.id.size, bytes);
        if (p.error == 0) texts[p.text] = rtf::FilePlainText(bytes);
    });
    for (Pending& p : pending) {
        if (!p.read) continue;
        std::string& text = texts[p.text];
        Request& r = requests[p.request];
        if (p.entry < 0) p.entry = Find(r.caseId, r.stem);
        if (p.entry < 0) p.entry = static_cast<long>(Add(r.caseId, r.stem));
        Entry& e = entries_[p.entry];
        const bool earlier = !e.dead && e.stamp == stamp;  // an earlier request of this pass settled it
        if (p.error != 0) {
            // An unreadable file reads as empty and is looked at again next time.
            if (!earlier) Kill(e);
            r.text = {};
            continue;
        }
        ++filesRead_;
        const bool same = r.column == text;
        if (earlier) {
            r.text = e.text ? std::string_view(*e.text)
                     : same ? r.column
                            : std::string_view(overflow_.emplace_back(std::move(text)));
            continue;
        }
        Forget(e);
        e.dead = false;
        e.id = p.id;
        e.digest = DigestOf(text);
        e.missing = false;
        e.settled = p.id.ctimeNs + kSettleNs < passStartNs_;
        e.watchRun = run;
        e.stamp = stamp;
        if (e.settled) dirty_ = true;
        if (same) {
            r.text = r.column;
        } else if (textBytes_ + text.size() <= kTextBudget) {
            textBytes_ += text.size();
            e.text = std::make_unique<std::string>(std::move(text));
            r.text = *e.text;
        } else {
            r.text = overflow_.emplace_back(std::move(text));
        }
    }
}

// ---- The kept file ----

void KeptRemarkTexts::Load() {
    loaded_ = true;
    const int fd = keptFile_.empty() ? -1 : ::open(keptFile_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) return;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    std::string bytes;
    if (readAll(fd, st.st_size, bytes) != 0 || bytes.size() < sizeof kMagic + 12) return;
    const std::string_view body(bytes.data(), bytes.size() - 8);
    uint64_t sum;
    std::memcpy(&sum, bytes.data() + body.size(), 8);
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 || DigestOf(body).a != sum) return;
    Reader in(body.substr(sizeof kMagic));
    uint32_t count = 0;
    if (!in.u32(count)) return;
    std::vector<Entry> loaded;
    loaded.reserve(std::min<size_t>(count, body.size() / 64));
    std::string stems;
    size_t textBytes = 0;
    for (uint32_t k = 0; k < count; ++k) {
        uint16_t stemLen;
        std::string_view stem, text;
        Entry e;
        uint64_t size, mtime, ctime;
        uint8_t hasText;
        uint32_t caseId;
        if (!in.u32(caseId) || !in.u16(stemLen) || !in.bytes(stemLen, stem) || !in.u64(e.id.device) || !in.u64(e.id.inode) ||
            !in.u64(size) || !in.u64(mtime) || !in.u64(ctime) || !in.u64(e.digest.a) || !in.u64(e.digest.b) ||
            !in.u8(hasText))
            return;
        e.caseId = static_cast<int>(caseId);
        e.id.size = static_cast<int64_t>(size);
        e.id.mtimeNs = static_cast<int64_t>(mtime);
        e.id.ctimeNs = static_cast<int64_t>(ctime);
        e.settled = true;
        if (hasText) {
            uint32_t textLen;
            if (!in.u32(textLen) || !in.bytes(textLen, text)) return;
            // Past the budget the text is left to its file.
            if (textBytes + text.size() <= kTextBudget) {
                e.text = std::make_unique<std::string>(text);
                textBytes += text.size();
            }
        }
        e.stemAt = static_cast<uint32_t>(stems.size());
        e.stemLen = stemLen;
        e.hash = HashOf(stem);
        stems += stem;
        loaded.push_back(std::move(e));
    }
    if (!in.AtEnd()) return;
    entries_ = std::move(loaded);
    stems_ = std::move(stems);
    slots_.clear();
    textBytes_ = textBytes;
}

void KeptRemarkTexts::Save() {
    dirty_ = false;
    Writer out;
    out.bytes(std::string_view(kMagic, sizeof kMagic));
    out.u32(0);
    uint32_t count = 0;
    for (const Entry& e : entries_) {
        if (e.dead || e.missing || !e.settled || e.stemLen > UINT16_MAX || (e.text && e.text->size() > UINT32_MAX))
            continue;
        out.u32(static_cast<uint32_t>(e.caseId));
        out.u16(static_cast<uint16_t>(e.stemLen));
        out.bytes(StemOf(e));
        for (uint64_t v : {e.id.device, e.id.inode, static_cast<uint64_t>(e.id.size), static_cast<uint64_t>(e.id.mtimeNs),
                           static_cast<uint64_t>(e.id.ctimeNs), e.digest.a, e.digest.b})
            out.u64(v);
        out.u8(e.text ? 1 : 0);
        if (e.text) {
            out.u32(static_cast<uint32_t>(e.text->size()));
            out.bytes(*e.text);
        }
        ++count;
    }
    std::memcpy(out.out.data() + sizeof kMagic, &count, 4);
    out.u64(DigestOf(out.out).a);
    file_write::replaceFile(keptFile_, out.out);
}
