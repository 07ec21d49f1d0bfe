// A print job and what the user is told about it: where a job printed to a file went, and why a failed
// job failed (the file that cannot be written and the system's reason, or the printer's name).
// Qt's PDF writer reports no failed write (a full disk left a cut-off PDF behind a job it called
// done), so a job to a file is printed into memory and written to the file here, every write checked.
#pragma once

#include <QString>

#include <string>

class QPrinter;

namespace print_job {

// The file the printer writes, empty when it prints on a device.
std::string TargetFile(const QPrinter& printer);

// One job on a printer, made before the painter begins on it and finished after the painter ended.
// Meanwhile a job to a file writes into memory.
class Job {
public:
    explicit Job(QPrinter& printer);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Ends the job and says how it went. painted is what the painter's end said. A job to a file is
    // done once the chosen file holds the whole PDF (a file is replaced whole, a device written as it
    // stands); then the message names the file. Otherwise nothing of the job is left in the file, and
    // the box shows text and caption with the cause on a line of its own. True when the job is done.
    bool Finish(bool painted, const std::string& text, const std::string& caption);

private:
    QPrinter& printer_;
    QString file_;     // the chosen file's name as the printer had it; empty when not printing to a file
    int memory_ = -1;  // where a job to a file is printed first
    int error_ = 0;    // the system's error number of a failed job to a file
    bool finished_ = false;

    void Restore();
    // The PDF in memory written to the chosen file; false with error_ set.
    bool Deliver();
};

}  // namespace print_job
