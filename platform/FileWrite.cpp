#include "platform/FileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace file_write {
namespace {

bool writeAndClose(std::FILE* f, const std::string& bytes) {
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (std::fclose(f) == 0) && ok;
}

}  // namespace

bool replaceFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    fs::path target = fs::is_symlink(path, ec) ? fs::canonical(path, ec) : fs::path(path);
    if (ec) target = path;
    const std::string work = target.string() + ".tmp";
    std::FILE* f = std::fopen(work.c_str(), "wb");
    if (!f) {
        f = std::fopen(target.c_str(), "wb");
        return f && writeAndClose(f, bytes);
    }
    bool ok = writeAndClose(f, bytes);
    struct stat st {};
    if (ok && ::stat(target.c_str(), &st) == 0) ::chmod(work.c_str(), st.st_mode & 07777);
    ok = ok && std::rename(work.c_str(), target.c_str()) == 0;
    if (!ok) std::remove(work.c_str());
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
        bytes->resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // One byte more than allowed shows a file that grew past the limit while it was read.
        char extra[1];
        for (;;) {
            const bool full = got == bytes->size();
            if (full && static_cast<long long>(got) >= maxBytes) {
                const ssize_t n = ::read(fd, extra, 1);
                if (n > 0) status = ReadStatus::TooLarge;
                else if (n < 0) status = ReadStatus::Unreadable;
                break;
            }
            if (full) bytes->resize(std::min<size_t>(static_cast<size_t>(maxBytes), got + 65536));
            const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
            if (n < 0) {
                status = ReadStatus::Unreadable;
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        bytes->resize(got);
    }
    ::close(fd);
    if (status != ReadStatus::Read) bytes->clear();
    return status;
}

}  // namespace file_write
