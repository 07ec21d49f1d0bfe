// SQLite's default file layer with one of our own over it, which passes every call through and tells
// a test or a benchmark of the calls it watches: the reads of chosen files, and each step that changes
// a file (a write, a truncation, a flush, a removal). Nothing else differs from the default layer.
// With keepFlushed it also keeps, for every file changed since it was last flushed, its bytes as of
// that flush, so a test can put the files back as a power cut would leave them.
#pragma once

#include <atomic>

namespace sqlite_file_layer {

struct Watch {
    // As a file opens (by its full path): the counter its reads add to, or none.
    std::atomic<long>* (*readsOf)(const char* path) = nullptr;
    // Before each step that changes a file.
    void (*changing)() = nullptr;
    // Keep each changed file's bytes as of its last flush (UndoUnflushed).
    bool keepFlushed = false;
};

// Makes the layer, under name, SQLite's default, watching what watch says. Once a process.
void Install(const char* name, const Watch& watch);

// Puts every file changed through the layer since its last flush back to its bytes at that flush, as
// a power cut would leave the disk: what was written, truncated or grown since is undone (a removal
// stands). Steps of other threads wait from here on, so nothing lands after it; the caller ends the
// process. Called from changing, before the step.
void UndoUnflushed();

}  // namespace sqlite_file_layer
