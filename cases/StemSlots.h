// Entries found by their remark stems through open addressing over the stems' hashes: built once over
// entries 0..n-1 that never move, then read by several threads at once. Twice as many slots as
// entries, so a look up costs a hash and a probe or two; the entries themselves stay the caller's,
// named through stemOf(i).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class StemSlots {
public:
    // Over entries 0..n-1 (at most 2^32 - 2 of them); a stem two entries share finds the first.
    template <typename StemOf>
    void Build(size_t n, StemOf stemOf) {
        size_t size = 2;
        while (size < 2 * n) size *= 2;
        slots_.assign(size, 0);
        for (size_t i = 0; i < n; ++i) {
            size_t at = Hash(stemOf(i)) & (size - 1);
            while (slots_[at]) at = (at + 1) & (size - 1);
            slots_[at] = static_cast<uint32_t>(i + 1);
        }
    }
    // The entry of the stem, if one of them has it.
    template <typename StemOf>
    std::optional<size_t> Find(std::string_view stem, StemOf stemOf) const {
        if (slots_.empty()) return std::nullopt;
        const size_t mask = slots_.size() - 1;
        for (size_t at = Hash(stem) & mask; slots_[at]; at = (at + 1) & mask)
            if (stemOf(slots_[at] - 1) == stem) return slots_[at] - 1;
        return std::nullopt;
    }
    void Clear() { slots_.clear(); }

private:
    static size_t Hash(std::string_view stem) { return std::hash<std::string_view>()(stem); }
    std::vector<uint32_t> slots_;  // 0: empty, else 1 + the entry
};
