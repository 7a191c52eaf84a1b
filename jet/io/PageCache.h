#pragma once
// Pages on demand with a small cache. Nothing is read until asked for, so
// opening a database costs the same whatever its size. A writer drops the
// cache (invalidate) after taking the file lock, because another program may
// have changed any page since.

#include "jet/format/Bytes.h"
#include "jet/io/PageSource.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace jet {

using PagePtr = std::shared_ptr<const Page>;
using PageLog = std::vector<std::pair<std::uint32_t, PagePtr>>;

class PageCache {
public:
    explicit PageCache(const PageSource& source, std::size_t capacity = 32)
        : m_source(source), m_capacity(capacity)
    {
        m_entries.reserve(std::min<std::size_t>(capacity, 64));
    }

    // The page's bytes; the pointer stays valid after the page leaves the cache.
    // Throws kCorrupt for a page number past the end of the file.
    PagePtr page(std::uint32_t number);
    std::uint32_t pageCount() const { return m_source.pageCount(); }

    void invalidate();
    void invalidate(std::uint32_t number);

    // While a log is given, every page handed out is noted in it with its
    // bytes, so that what was built from them can later be checked against
    // the file (Database keeps its catalog and definitions that way).
    void recordReads(PageLog* log) { m_log = log; }

private:
    PagePtr handOut(std::uint32_t number, PagePtr page);

    const PageSource& m_source;
    std::size_t m_capacity;
    // A few dozen pages: a plain scan finds one sooner than a hash table and
    // a recency list would, and costs no allocation per page.
    struct Entry {
        std::uint32_t number;
        std::uint64_t lastUse;
        PagePtr page;
    };
    std::vector<Entry> m_entries;
    std::uint64_t m_uses = 0;
    PageLog* m_log = nullptr;
    std::uint32_t m_knownPages = 0;  // the file's length in pages when last asked
};

inline Bytes bytesOf(const PagePtr& page) { return Bytes(page->data(), page->size()); }

}  // namespace jet
