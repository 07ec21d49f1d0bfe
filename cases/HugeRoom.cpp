/*
 * Requests of 2 MB or more are aligned to 2 MB and marked for huge pages. PlacedBytes fills such
 * blocks in order and starts a new one when the current block lacks room.
 */
#include "cases/HugeRoom.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace huge_room {

void* Allocate(size_t bytes) {
    constexpr size_t kHuge = size_t{2} << 20;
    void* p = nullptr;
    if (bytes >= kHuge) {
        // aligned_alloc wants a multiple of the alignment: 3 MB becomes 4 MB.
        p = std::aligned_alloc(kHuge, (bytes + kHuge - 1) / kHuge * kHuge);
        if (p) ::madvise(p, bytes, MADV_HUGEPAGE);
    } else {
        p = std::malloc(bytes);
    }
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace huge_room

void PlacedBytes::Adopt(PlacedBytes&& other) {
    for (auto& block : other.blocks_) blocks_.insert(blocks_.begin(), std::move(block));
    other.Clear();
}

char* PlacedBytes::Room(size_t bytes) {
    constexpr size_t kBlock = size_t{2} << 20;
    if (bytes > left_) {
        // The old block's rest is given up; a larger request gets its own size.
        left_ = std::max(kBlock, bytes);
        blocks_.emplace_back(static_cast<char*>(huge_room::Allocate(left_)));
        at_ = blocks_.back().get();
    }
    char* room = at_;
    at_ += bytes;
    left_ -= bytes;
    return room;
}

std::string_view PlacedBytes::Put(std::string_view bytes) {
    char* room = Room(bytes.size());
    std::copy(bytes.begin(), bytes.end(), room);
    return {room, bytes.size()};
}
