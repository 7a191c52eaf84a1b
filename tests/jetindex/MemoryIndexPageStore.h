#pragma once
// Index pages kept in memory, for tests: it counts what the tree does to it
// so tests can tell an untouched store from a changed one.

#include "jet/Error.h"
#include "jet/index/IndexPageStore.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class MemoryIndexPageStore : public jet::IndexPageStore {
public:
    explicit MemoryIndexPageStore(uint32_t firstFreePage) : m_nextPage(firstFreePage) {}

    jet::IndexPageImage read(uint32_t page) override
    {
        auto it = pages.find(page);
        if (it == pages.end())
            throw jet::Error(jet::err::kCorrupt, "no page " + std::to_string(page) + " in the test store");
        return it->second;
    }
    void write(uint32_t page, const jet::IndexPageImage& image) override
    {
        pages[page] = image;
        ++writes;
    }
    uint32_t allocate() override
    {
        ++allocations;
        return m_nextPage++;
    }
    void release(uint32_t page) override
    {
        pages.erase(page);
        released.insert(page);
    }

    std::map<uint32_t, jet::IndexPageImage> pages;
    std::set<uint32_t> released;
    int writes = 0;
    int allocations = 0;

private:
    uint32_t m_nextPage;
};
