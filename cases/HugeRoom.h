// Room for the hundred thousand rows, entries and texts a first search over a large store makes, in
// huge pages where the system gives them on request: in small ones the page faults of filling them
// cost more than reading them. HugeRoom is an allocator for vectors of them; PlacedBytes keeps texts
// that many views point into, placed once and never moved.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace huge_room {

// Room of at least bytes, freed with std::free; throws std::bad_alloc when there is none.
void* Allocate(size_t bytes);

}  // namespace huge_room

template <typename T>
struct HugeRoom {
    using value_type = T;
    HugeRoom() = default;
    template <typename U>
    HugeRoom(const HugeRoom<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(huge_room::Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t) { std::free(p); }
    bool operator==(const HugeRoom&) const { return true; }
};

// Bytes placed once and never moved, in blocks of 2 MB or more.
class PlacedBytes {
public:
    std::string_view Put(std::string_view bytes);
    // Room for that many bytes in one piece, for the caller to fill.
    char* Room(size_t bytes);
    // Takes over the blocks of another.
    void Adopt(PlacedBytes&& other);
    void Clear() { blocks_.clear(), left_ = 0; }

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::vector<std::unique_ptr<char[], Free>> blocks_;
    char* at_ = nullptr;
    size_t left_ = 0;
};
