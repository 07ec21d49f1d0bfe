// The text files of interpret/texts, compiled in by name (the file name without its extension).
#pragma once

#include <cstddef>

struct EmbeddedText {
    const char* name;
    const char* data;
    size_t size;
};

// Ends with an entry whose name is null.
extern const EmbeddedText kEmbeddedTexts[];
