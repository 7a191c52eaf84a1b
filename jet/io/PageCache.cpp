#include "jet/io/PageCache.h"

#include <string>

namespace jet {

PagePtr PageCache::page(std::uint32_t number)
{
    if (auto it = m_entries.find(number); it != m_entries.end()) {
        m_order.splice(m_order.begin(), m_order, it->second.position);
        return handOut(number, it->second.page);
    }
    // The file only grows while open, so its length is asked for (an fstat)
    // only for a page past the last length seen.
    if (number >= m_knownPages)
        m_knownPages = m_source.pageCount();
    if (number >= m_knownPages)
        throwCorruptPage(number, "page " + std::to_string(number) + " is past the end of the file");
    auto fresh = std::make_shared<Page>();
    m_source.read(static_cast<std::uint64_t>(number) * kPageSize, fresh->data(), kPageSize);
    if (m_entries.size() >= m_capacity && !m_order.empty()) {
        m_entries.erase(m_order.back());
        m_order.pop_back();
    }
    m_order.push_front(number);
    m_entries[number] = Entry{fresh, m_order.begin()};
    return handOut(number, fresh);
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
    m_order.clear();
}

void PageCache::invalidate(std::uint32_t number)
{
    if (auto it = m_entries.find(number); it != m_entries.end()) {
        m_order.erase(it->second.position);
        m_entries.erase(it);
    }
}

}  // namespace jet
