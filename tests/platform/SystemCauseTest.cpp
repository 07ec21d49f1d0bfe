// The causes of failed system calls as messages show them: each common error number in the user's
// words (by what the call was doing where that changes them), the system's text for the rest, and
// the causes exceptions carry.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/SystemCause.h"

using system_cause::Access;

TEST(SystemCause, CommonErrorsInChinese) {
    struct Row {
        int error;
        const char* any;
        const char* read;
        const char* write;
    };
    const Row rows[] = {
        {ENOSPC, "磁盘空间不足", "磁盘空间不足", "磁盘空间不足"},
        {EDQUOT, "磁盘空间不足", "磁盘空间不足", "磁盘空间不足"},
        {EROFS, "只读的文件系统", "只读的文件系统", "只读的文件系统"},
        {EACCES, "没有访问权限", "没有读取权限", "没有写入权限"},
        {EPERM, "没有访问权限", "没有读取权限", "没有写入权限"},
        // A write makes a missing file: what is missing on a write is its folder.
        {ENOENT, "文件或文件夹不存在", "文件不存在", "文件夹不存在"},
        {ENOTDIR, "文件夹不存在", "文件夹不存在", "文件夹不存在"},
        {EISDIR, "这是一个文件夹", "这是一个文件夹", "这是一个文件夹"},
        {EBUSY, "文件正被系统或其他程序使用", "文件正被系统或其他程序使用", "文件正被系统或其他程序使用"},
        {ETXTBSY, "文件是正在运行的程序，无法写入", "文件是正在运行的程序，无法写入", "文件是正在运行的程序，无法写入"},
        {EXDEV, "不能在不同的磁盘之间更改文件名", "不能在不同的磁盘之间更改文件名", "不能在不同的磁盘之间更改文件名"},
        {EIO, "磁盘读写错误", "磁盘读写错误", "磁盘读写错误"},
        {ENAMETOOLONG, "文件名太长", "文件名太长", "文件名太长"},
        {EMFILE, "打开的文件太多", "打开的文件太多", "打开的文件太多"},
        {ENFILE, "打开的文件太多", "打开的文件太多", "打开的文件太多"},
        {ELOOP, "路径是符号链接，或者链接的层次太多", "路径是符号链接，或者链接的层次太多",
         "路径是符号链接，或者链接的层次太多"},
        {EEXIST, "文件已经存在", "文件已经存在", "文件已经存在"},
        {ENOTEMPTY, "文件夹不是空的", "文件夹不是空的", "文件夹不是空的"},
        {EFBIG, "文件太大", "文件太大", "文件太大"},
        {ENOMEM, "内存不足", "内存不足", "内存不足"},
        {ENOLCK, "文件系统不支持文件锁", "文件系统不支持文件锁", "文件系统不支持文件锁"},
        {ENXIO, "设备不存在，或者管道没有接收的程序", "设备不存在，或者管道没有接收的程序",
         "设备不存在，或者管道没有接收的程序"},
        {ENODEV, "设备不存在", "设备不存在", "设备不存在"},
        {ESTALE, "网络文件系统上的文件已经失效", "网络文件系统上的文件已经失效", "网络文件系统上的文件已经失效"},
        // The rarer ones in the system's own words; none at all for no error.
        {EINVAL, std::strerror(EINVAL), std::strerror(EINVAL), std::strerror(EINVAL)},
        {0, "", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.error);
        EXPECT_EQ(system_cause::Text(r.error), r.any);
        EXPECT_EQ(system_cause::Text(r.error, Access::Read), r.read);
        EXPECT_EQ(system_cause::Text(r.error, Access::Write), r.write);
    }
}

TEST(SystemCause, ExceptionsTellTheirCause) {
    namespace fs = std::filesystem;
    const fs::path missing = fs::temp_directory_path() / "没有这个文件夹-9f3c" / "下一层";
    try {
        fs::create_directory(missing);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_EQ(system_cause::OfException(e), "文件或文件夹不存在：" + missing.string());
    }
    EXPECT_EQ(system_cause::OfException(std::bad_alloc()), "内存不足");
    EXPECT_EQ(system_cause::OfException(std::system_error(ENOSPC, std::generic_category())), "磁盘空间不足");
    EXPECT_EQ(system_cause::OfException(std::runtime_error("脚本出错")), "脚本出错");
}
