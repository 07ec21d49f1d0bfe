/*
 * Turns an error number into a cause in the user's words by scanning the fixed table kRows in
 * order, and falls back to the C library's strerror for numbers the table lacks. Text uses a row's
 * read or write wording when the caller names that access and the row has one; otherwise it uses
 * the row's general wording. OfException looks inside the standard exception types for such a
 * number, and uses the exception's own text when there is none.
 */
#include "platform/SystemCause.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace system_cause {

namespace {

// One row per error number. A null read or write entry means that access reads the same as any.
struct Row {
    int error;
    const char* any;
    const char* read;   // nullptr: as any
    const char* write;  // nullptr: as any
};

// A write creates a missing file, so a missing path on a write is a missing folder.
const Row kRows[] = {
    {ENOSPC, "磁盘空间不足", nullptr, nullptr},
    {EDQUOT, "磁盘空间不足", nullptr, nullptr},
    {EROFS, "只读的文件系统", nullptr, nullptr},
    {EACCES, "没有访问权限", "没有读取权限", "没有写入权限"},
    {EPERM, "没有访问权限", "没有读取权限", "没有写入权限"},
    {ENOENT, "文件或文件夹不存在", "文件不存在", "文件夹不存在"},
    {ENOTDIR, "文件夹不存在", nullptr, nullptr},
    {EISDIR, "这是一个文件夹", nullptr, nullptr},
    {EBUSY, "文件正被系统或其他程序使用", nullptr, nullptr},
    {ETXTBSY, "文件是正在运行的程序，无法写入", nullptr, nullptr},
    {EXDEV, "不能在不同的磁盘之间更改文件名", nullptr, nullptr},
    {EIO, "磁盘读写错误", nullptr, nullptr},
    {ENAMETOOLONG, "文件名太长", nullptr, nullptr},
    {EMFILE, "打开的文件太多", nullptr, nullptr},
    {ENFILE, "打开的文件太多", nullptr, nullptr},
    // With O_NOFOLLOW the same number says that the path is a link.
    {ELOOP, "路径是符号链接，或者链接的层次太多", nullptr, nullptr},
    {EEXIST, "文件已经存在", nullptr, nullptr},
    {ENOTEMPTY, "文件夹不是空的", nullptr, nullptr},
    {EFBIG, "文件太大", nullptr, nullptr},
    {ENOMEM, "内存不足", nullptr, nullptr},
    {ENOLCK, "文件系统不支持文件锁", nullptr, nullptr},
    // Opening a pipe nobody reads, or a device that is not there.
    {ENXIO, "设备不存在，或者管道没有接收的程序", nullptr, nullptr},
    {ENODEV, "设备不存在", nullptr, nullptr},
    {ESTALE, "网络文件系统上的文件已经失效", nullptr, nullptr},
};

}  // namespace

std::string Text(int error, Access access) {
    if (error == 0) return {};
    // The first row with a matching number decides. For example, ENOENT on a write gives the write
    // column, while EROFS on a write has no write entry and gives the general text.
    for (const Row& r : kRows) {
        if (r.error != error) continue;
        if (access == Access::Read && r.read) return r.read;
        if (access == Access::Write && r.write) return r.write;
        return r.any;
    }
    return std::strerror(error);
}

std::string OfException(const std::exception& e) {
    // bad_alloc carries no error number, so it reads as the same cause as ENOMEM.
    if (dynamic_cast<const std::bad_alloc*>(&e)) return Text(ENOMEM);
    if (const auto* fe = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        // Only the generic and system categories hold errno values that the table knows. A code of
        // another category would mean something else under the same number, so its own message is
        // used instead.
        const std::string cause = fe->code().category() == std::generic_category() ||
                                          fe->code().category() == std::system_category()
                                      ? Text(fe->code().value())
                                      : fe->code().message();
        // The first path, when there is one, follows the cause after a full-width colon.
        return fe->path1().empty() ? cause : cause + "：" + fe->path1().string();
    }
    if (const auto* se = dynamic_cast<const std::system_error*>(&e)) {
        if (se->code().category() == std::generic_category() || se->code().category() == std::system_category())
            return Text(se->code().value());
    }
    // An exception with no usable code, or a system_error of another category, gives its own text.
    return e.what();
}

}  // namespace system_cause
