#pragma once
// One entry of an index page: the key bytes, the row it points at and, on
// node pages, the child page whose subtree ends with that key and row.

#include <compare>
#include <cstdint>
#include <vector>

namespace jet {

struct IndexEntry {
    std::vector<uint8_t> key;
    uint32_t dataPage = 0;  // 24 bits on disk
    uint8_t dataRow = 0;
    uint32_t childPage = 0;  // node pages only

    // Index order: key bytes unsigned and shorter-prefix-first, then the row
    // pointer. The child page takes no part.
    friend std::strong_ordering compareEntries(const IndexEntry& a, const IndexEntry& b)
    {
        if (auto c = a.key <=> b.key; c != 0)
            return c;
        if (auto c = a.dataPage <=> b.dataPage; c != 0)
            return c;
        return a.dataRow <=> b.dataRow;
    }
    friend bool sameEntry(const IndexEntry& a, const IndexEntry& b)
    {
        return compareEntries(a, b) == 0;
    }
};

}  // namespace jet
