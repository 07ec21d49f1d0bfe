// What the user is told about a print job: where a job printed to a file went, and why a failed job
// failed (the file that cannot be written and the system's reason, or the printer's name).
#pragma once

#include <string>

class QPrinter;

namespace print_job {

// The file the printer writes, empty when it prints on a device.
std::string TargetFile(const QPrinter& printer);
// The line that names what a failed job was printing to, and the reason where one can be told.
std::string FailureCause(const QPrinter& printer);
// After a job that succeeded: a job written to a file says where it went; a device says nothing.
void ReportDone(const QPrinter& printer);
// A failed job: the text and caption of the box, with the cause on a line of its own.
void ReportFailed(const QPrinter& printer, const std::string& text, const std::string& caption);

}  // namespace print_job
