#include "jet/io/PageCache.h"

#include <algorithm>
#include <string>

namespace jet {

PagePtr PageCache::page(std::uint32_t number)
{
    for (Entry& e : m_entries)
        if (e.number == number) {
            e.lastUse = ++m_uses;
            return handOut(number, e.page);
        }
    // The file only grows while open, so its length is asked for (an fstat)
    // only for a page past the last length seen.
    if (number >= m_knownPages)
        m_knownPages = m_source.pageCount();
    if (number >= m_knownPages)
        throwCorruptPage(number, "page " + std::to_string(number) + " is past the end of the file");
    // Every byte is read over at once: no need to clear them first.
    std::shared_ptr<Page> fresh = std::make_shared_for_overwrite<Page>();
    m_source.read(static_cast<std::uint64_t>(number) * kPageSize, fresh->data(), kPageSize);
    if (m_capacity == 0)
        return handOut(number, std::move(fresh));
    if (m_entries.size() < m_capacity) {
        m_entries.push_back(Entry{number, ++m_uses, fresh});
    } else {
        Entry& oldest = *std::min_element(m_entries.begin(), m_entries.end(),
                                          [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        oldest = Entry{number, ++m_uses, fresh};
    }
    return handOut(number, std::move(fresh));
}

PagePtr PageCache::handOut(std::uint32_t number, PagePtr page)
{
    if (m_log != nullptr)
        m_log->emplace_back(number, page);
    return page;
}

void PageCache::invalidate()
{
    m_knownPages = 0;
    m_entries.clear();
}

void PageCache::invalidate(std::uint32_t number)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.number == number; });
    if (it != m_entries.end()) {
        *it = std::move(m_entries.back());
        m_entries.pop_back();
    }
}

}  // namespace jet
