#include "platform/FileWrite.h"

#include <sys/stat.h>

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

}  // namespace file_write
