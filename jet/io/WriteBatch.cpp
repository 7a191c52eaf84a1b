#include "jet/io/WriteBatch.h"

#include <algorithm>

namespace jet {

const Page& WriteBatch::read(std::uint32_t number)
{
    if (auto it = m_changed.find(number); it != m_changed.end())
        return it->second.page;
    if (number >= m_filePages)
        throwCorruptPage(number, "page " + std::to_string(number) + " is past the end of the file");
    // Kept in the batch so that the reference stays valid whatever the cache drops.
    Changed& c = m_changed[number];
    c.before = m_pages.page(number);
    c.page = *c.before;
    c.role = WriteRole::Index;
    c.sequence = SIZE_MAX;  // read only: not written unless modified
    return c.page;
}

Page& WriteBatch::modify(std::uint32_t number, WriteRole role)
{
    read(number);
    Changed& c = m_changed[number];
    if (c.sequence == SIZE_MAX) {
        c.role = role;
        c.sequence = m_changed.size();
    } else if (static_cast<int>(role) < static_cast<int>(c.role)) {
        c.role = role;
    }
    return c.page;
}

std::uint32_t WriteBatch::appendPage()
{
    const std::uint32_t number = m_filePages + m_newPages++;
    Changed& c = m_changed[number];
    c.page.fill(0);
    c.role = WriteRole::NewPage;
    c.sequence = m_changed.size();
    return number;
}

std::vector<WriteBatch::PageWrite> WriteBatch::writes() const
{
    std::vector<std::pair<std::uint32_t, const Changed*>> order;
    for (const auto& [number, c] : m_changed)
        if (c.sequence != SIZE_MAX)
            order.emplace_back(number, &c);
    // New pages in ascending order, so the file grows without holes; the rest
    // by role, then in the order the change touched them.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (a.second->role != b.second->role)
            return a.second->role < b.second->role;
        if (a.second->role == WriteRole::NewPage)
            return a.first < b.first;
        return a.second->sequence < b.second->sequence;
    });
    std::vector<PageWrite> out;
    out.reserve(order.size());
    for (const auto& [number, c] : order)
        out.push_back(PageWrite{number, &c->page, c->before});
    return out;
}

}  // namespace jet
