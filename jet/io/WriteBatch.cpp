#include "jet/io/WriteBatch.h"

#include <algorithm>

namespace jet {

namespace {

// Page buffers of finished batches, taken again by the next: an Update then
// allocates nothing for the pages it reads and changes.
constexpr std::size_t kSpareLimit = 64;
thread_local std::vector<std::unique_ptr<void, void (*)(void*)>> t_spare;

}  // namespace

WriteBatch::~WriteBatch()
{
    for (std::unique_ptr<Changed>& c : m_changed) {
        if (t_spare.size() >= kSpareLimit)
            break;
        c->before.reset();
        t_spare.emplace_back(c.release(), [](void* p) { delete static_cast<Changed*>(p); });
    }
}

WriteBatch::Changed* WriteBatch::find(std::uint32_t number)
{
    for (auto it = m_changed.rbegin(); it != m_changed.rend(); ++it)
        if ((*it)->number == number)
            return it->get();
    return nullptr;
}

WriteBatch::Changed& WriteBatch::add(std::uint32_t number)
{
    std::unique_ptr<Changed> c;
    if (!t_spare.empty()) {
        c.reset(static_cast<Changed*>(t_spare.back().release()));
        t_spare.pop_back();
    } else {
        c = std::make_unique<Changed>();
    }
    c->number = number;
    m_changed.push_back(std::move(c));
    return *m_changed.back();
}

WriteBatch::Changed& WriteBatch::fetch(std::uint32_t number)
{
    if (Changed* c = find(number))
        return *c;
    if (number >= m_filePages)
        throwCorruptPage(number, "page " + std::to_string(number) + " is past the end of the file");
    // Kept in the batch so that the reference stays valid whatever the cache drops.
    PagePtr before = m_pages.page(number);
    Changed& c = add(number);
    c.before = std::move(before);
    c.copied = false;
    c.role = WriteRole::Index;
    c.sequence = SIZE_MAX;  // read only: not written unless modified
    return c;
}

const Page& WriteBatch::view(std::uint32_t number)
{
    const Changed& c = fetch(number);
    return c.copied ? c.page : *c.before;
}

const Page& WriteBatch::read(std::uint32_t number)
{
    Changed& c = fetch(number);
    if (!c.copied) {
        c.page = *c.before;
        c.copied = true;
    }
    return c.page;
}

Page& WriteBatch::modify(std::uint32_t number, WriteRole role)
{
    read(number);
    Changed& c = *find(number);
    if (c.sequence == SIZE_MAX) {
        c.role = role;
        c.sequence = ++m_modified;
    } else if (static_cast<int>(role) < static_cast<int>(c.role)) {
        c.role = role;
    }
    return c.page;
}

std::uint32_t WriteBatch::appendPage()
{
    const std::uint32_t number = m_filePages + m_newPages++;
    Changed& c = add(number);
    c.page.fill(0);
    c.before.reset();
    c.copied = true;
    c.role = WriteRole::NewPage;
    c.sequence = ++m_modified;
    return number;
}

std::vector<WriteBatch::PageWrite> WriteBatch::writes() const
{
    std::vector<const Changed*> order;
    order.reserve(m_changed.size());
    for (const std::unique_ptr<Changed>& c : m_changed)
        if (c->sequence != SIZE_MAX)
            order.push_back(c.get());
    // New pages in ascending order, so the file grows without holes; the rest
    // by role, then in the order the change touched them.
    std::sort(order.begin(), order.end(), [](const Changed* a, const Changed* b) {
        if (a->role != b->role)
            return a->role < b->role;
        if (a->role == WriteRole::NewPage)
            return a->number < b->number;
        return a->sequence < b->sequence;
    });
    std::vector<PageWrite> out;
    out.reserve(order.size());
    for (const Changed* c : order)
        out.push_back(PageWrite{c->number, &c->page, c->before});
    return out;
}

}  // namespace jet
