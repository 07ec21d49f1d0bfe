#include "platform/FileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/Format.h"

namespace fs = std::filesystem;

namespace file_write {

bool writeAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeAt(int fd, uint64_t at, size_t n, const char* data) {
    for (size_t done = 0; done < n;) {
        const ssize_t w = ::pwrite(fd, data + done, n - done, static_cast<off_t>(at + done));
        if (w < 0 && errno == EINTR) continue;
        if (w == 0) errno = EIO;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

bool readAt(int fd, uint64_t at, size_t n, char* out) {
    for (size_t got = 0; got < n;) {
        const ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) errno = EIO;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

namespace {

// A new work file beside the target under a name nobody can foresee, created exclusively: a file
// or link already standing at that name is never opened, so nothing outside the folder is written.
// A target whose name leaves no room for the suffix gets a work name of the suffix alone.
int createWorkFile(const std::string& target, std::string& workPath) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const fs::path path(target);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() + "/" : std::string();
    const std::string name = path.filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix = strfmt(".%08x%04x.tmp", rd(), counter++ & 0xFFFF);
        workPath = folder + (name.size() + suffix.size() <= NAME_MAX ? name : std::string()) + suffix;
        const int fd = ::open(workPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Fills a work file through fill and moves it over the file at path, keeping the old file's mode. A
// failure leaves the system's error number of the step that failed in *error.
bool replaceWith(const std::string& path, const std::function<bool(int fd)>& fill, int* error) {
    const std::string target = writeTarget(path);
    std::string work;
    int failed = 0;
    const int fd = createWorkFile(target, work);
    if (fd < 0) failed = errno ? errno : EIO;
    else {
        errno = 0;
        if (!fill(fd)) failed = errno ? errno : EIO;
        struct stat st {};
        if (!failed && ::stat(target.c_str(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) != 0) failed = errno;
        if (::close(fd) != 0 && !failed) failed = errno;
        if (!failed && std::rename(work.c_str(), target.c_str()) != 0) failed = errno;
        if (failed) ::unlink(work.c_str());
    }
    if (error) *error = failed;
    return failed == 0;
}

}  // namespace

std::string writeTarget(const std::string& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    const fs::path target = fs::canonical(path, ec);
    return ec ? path : target.string();
}

bool replaceFile(const std::string& path, const std::string& bytes, int* error) {
    return replaceWith(path, [&](int fd) { return writeAll(fd, bytes.data(), bytes.size()); }, error);
}

bool copyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const bool ok = replaceWith(to, [&](int fd) {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) return true;
            if (!writeAll(fd, buf, static_cast<size_t>(n))) return false;
        }
    }, nullptr);
    ::close(in);
    return ok;
}

bool readFile(const std::string& path, std::string* bytes) {
    bytes->clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

ReadStatus readRegularFile(const std::string& path, long long maxBytes, std::string* bytes) {
    bytes->clear();
    // Not blocking: opening a pipe with no writer would wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ReadStatus::Unreadable;
    struct stat st {};
    ReadStatus status = ReadStatus::Read;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) status = ReadStatus::Unreadable;
    else if (st.st_size > maxBytes) status = ReadStatus::TooLarge;
    if (status == ReadStatus::Read) {
        // The size the file had when opened, then whatever it grew by since, up to one byte past the
        // limit, which shows a file that grew beyond it.
        bytes->resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        char more[16384];
        for (;;) {
            const bool full = got == bytes->size();
            const ssize_t n = full ? ::read(fd, more, sizeof more) : ::read(fd, bytes->data() + got, bytes->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) status = ReadStatus::Unreadable;
            if (n <= 0) break;
            if (full) {
                if (static_cast<long long>(got) + n > maxBytes) {
                    status = ReadStatus::TooLarge;
                    break;
                }
                bytes->append(more, static_cast<size_t>(n));
            }
            got += static_cast<size_t>(n);
        }
        bytes->resize(got);
    }
    ::close(fd);
    if (status != ReadStatus::Read) bytes->clear();
    return status;
}

}  // namespace file_write
