#pragma once
// Where an index tree reads and writes its pages. The engine implements this
// on the database file (allocation and release also keep the index's usage
// map and the global map up to date); tests implement it in memory.

#include "jet/index/IndexPage.h"

#include <cstdint>

namespace jet {

class IndexPageStore {
public:
    virtual ~IndexPageStore() = default;

    virtual IndexPageImage read(uint32_t page) = 0;
    // The page without copying it, valid until the store next changes; null
    // where the store keeps no copy it can lend (read() then serves).
    virtual const IndexPageImage* lend(uint32_t /*page*/) { return nullptr; }
    virtual void write(uint32_t page, const IndexPageImage& image) = 0;
    // A page for the tree to grow into. The tree asks only after every check
    // passed and all new page contents are computed, and writes the page
    // straight after.
    virtual uint32_t allocate() = 0;
    // A page the tree no longer uses; called after all writes of the change.
    virtual void release(uint32_t page) = 0;
};

}  // namespace jet
