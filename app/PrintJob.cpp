#include "app/PrintJob.h"

#include <QFileInfo>
#include <QPrinter>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileWrite.h"
#include "platform/QtText.h"
#include "platform/SystemCause.h"
#include "platform/UiDialogs.h"

namespace print_job {

namespace {

// The file a write failed on, and why in the user's words.
std::string CannotWrite(const std::string& file, int error) {
    return "无法写入文件：" + file + (error ? "（" + system_cause::Text(error, system_cause::Access::Write) + "）" : "");
}

// What would stop a write of the file, from the file (when it exists) or its folder; 0 when nothing does.
int WriteBlocker(const std::string& path) {
    const QFileInfo info(qs(path));
    if (info.isDir()) return EISDIR;
    const std::string probe = info.exists() ? path : ss(info.absolutePath());
    return ::access(probe.c_str(), W_OK) == 0 ? 0 : errno;
}

// The line that names what a failed job was printing to, and the reason where one can be told.
std::string FailureCause(const QPrinter& printer) {
    const std::string file = TargetFile(printer);
    if (file.empty()) {
        const std::string name = ss(printer.printerName());
        return name.empty() ? "没有可用的打印机" : "打印机：" + name;
    }
    if (printer.outputFileName().isEmpty()) return "没有指定输出文件";
    return CannotWrite(file, WriteBlocker(file));
}

bool ReadAll(int fd, std::string* bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    bytes->resize(static_cast<size_t>(st.st_size));
    return file_write::readAt(fd, 0, bytes->size(), bytes->data());
}

// The writer ends a PDF with its end-of-file mark: one without it was cut off.
bool WholePdf(const std::string& bytes) {
    const size_t mark = bytes.rfind("%%EOF");
    return mark != std::string::npos && bytes.find_first_not_of("\r\n", mark + 5) == std::string::npos;
}

// A device or a pipe chosen as the file cannot be replaced: it is written as it stands. Opened without
// waiting, so a pipe nobody reads fails rather than hangs the window.
bool WriteInPlace(const std::string& path, const std::string& bytes, int* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    bool ok = fd >= 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 &&
              file_write::writeAll(fd, bytes.data(), bytes.size());
    *error = ok ? 0 : errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    return ok;
}

}  // namespace

std::string TargetFile(const QPrinter& printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat && printer.outputFileName().isEmpty()) return {};
    return ss(QFileInfo(printer.outputFileName()).absoluteFilePath());
}

Job::Job(QPrinter& printer) : printer_(printer) {
    if (TargetFile(printer).empty() || printer.outputFileName().isEmpty()) return;
    file_ = printer.outputFileName();
    memory_ = ::memfd_create("print-job", MFD_CLOEXEC);
    if (memory_ < 0) error_ = errno;
    // The printer opens the memory by its name, as it would a file; without memory the name leads
    // nowhere, so the job fails before it writes anything.
    printer.setOutputFileName(QStringLiteral("/proc/self/fd/%1").arg(memory_));
}

Job::~Job() {
    if (!finished_) Restore();
    if (memory_ >= 0) ::close(memory_);
}

void Job::Restore() {
    if (!file_.isEmpty()) printer_.setOutputFileName(file_);
}

bool Job::Deliver() {
    std::string bytes;
    if (!ReadAll(memory_, &bytes)) {
        error_ = errno;
        return false;
    }
    if (!WholePdf(bytes)) {
        error_ = EIO;
        return false;
    }
    const std::string path = TargetFile(printer_);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return WriteInPlace(path, bytes, &error_);
    return file_write::replaceFile(path, bytes, &error_);
}

bool Job::Finish(bool painted, const std::string& text, const std::string& caption) {
    finished_ = true;
    Restore();
    const bool toFile = !file_.isEmpty();
    const bool done = painted && error_ == 0 && (!toFile || Deliver());
    const std::string file = TargetFile(printer_);
    if (done) {
        if (!file.empty()) dialogs().showMessage("已打印到文件：" + file);
        return true;
    }
    const std::string cause = toFile && error_ ? CannotWrite(file, error_) : FailureCause(printer_);
    dialogs().message(text + "\n" + cause, caption, MsgButtons::Ok, MsgIcon::Error);
    return false;
}

}  // namespace print_job
