// SQLite's default file layer with one of our own over it, which passes every call through and tells
// a test or a benchmark of the calls it watches: the reads of chosen files, and each step that changes
// a file (a write, a truncation, a flush, a removal). Nothing else differs from the default layer.
#pragma once

#include <atomic>

namespace sqlite_file_layer {

struct Watch {
    // As a file opens (by its full path): the counter its reads add to, or none.
    std::atomic<long>* (*readsOf)(const char* path) = nullptr;
    // Before each step that changes a file.
    void (*changing)() = nullptr;
};

// Makes the layer, under name, SQLite's default, watching what watch says. Once a process.
void Install(const char* name, const Watch& watch);

}  // namespace sqlite_file_layer
