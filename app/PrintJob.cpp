#include "app/PrintJob.h"

#include <QFileInfo>
#include <QPrinter>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/QtText.h"
#include "platform/UiDialogs.h"

namespace print_job {

namespace {

// The reason a file cannot be written, from the file (when it exists) or its folder; empty when
// nothing stops the write.
std::string WriteBlocker(const std::string& path) {
    const QFileInfo info(qs(path));
    if (info.isDir()) return "这是一个文件夹";
    const std::string probe = info.exists() ? path : ss(info.absolutePath());
    if (::access(probe.c_str(), W_OK) == 0) return {};
    switch (errno) {
        case ENOENT:
        case ENOTDIR: return "文件夹不存在";
        case EACCES:
        case EPERM: return "没有写入权限";
        case EROFS: return "只读的文件系统";
        default: return std::strerror(errno);
    }
}

}  // namespace

std::string TargetFile(const QPrinter& printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat && printer.outputFileName().isEmpty()) return {};
    return ss(QFileInfo(printer.outputFileName()).absoluteFilePath());
}

std::string FailureCause(const QPrinter& printer) {
    const std::string file = TargetFile(printer);
    if (file.empty()) {
        const std::string name = ss(printer.printerName());
        return name.empty() ? "没有可用的打印机" : "打印机：" + name;
    }
    if (printer.outputFileName().isEmpty()) return "没有指定输出文件";
    const std::string why = WriteBlocker(file);
    return "无法写入文件：" + file + (why.empty() ? "" : "（" + why + "）");
}

void ReportDone(const QPrinter& printer) {
    const std::string file = TargetFile(printer);
    if (!file.empty()) dialogs().showMessage("已打印到文件：" + file);
}

void ReportFailed(const QPrinter& printer, const std::string& text, const std::string& caption) {
    dialogs().message(text + "\n" + FailureCause(printer), caption, MsgButtons::Ok, MsgIcon::Error);
}

}  // namespace print_job
