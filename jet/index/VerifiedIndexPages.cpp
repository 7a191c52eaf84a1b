#include "jet/index/VerifiedIndexPages.h"

#include <memory>
#include <unordered_map>

namespace jet {

namespace {

// Enough for the root, the path and the busiest leaves of every index a
// process keeps adding to; 4 KiB each.
constexpr std::size_t kCapacity = 96;

struct Cache {
    std::unordered_map<uint32_t, std::unique_ptr<VerifiedIndexPage>> pages;
    uint64_t clock = 0;

    void makeRoom()
    {
        if (pages.size() < kCapacity)
            return;
        auto oldest = pages.begin();
        for (auto it = pages.begin(); it != pages.end(); ++it)
            if (it->second->used < oldest->second->used)
                oldest = it;
        pages.erase(oldest);
    }
};

// Per thread: a page's verified copy is only ever handed to the thread that
// checked it, so no lock is needed.
thread_local Cache t_cache;

}  // namespace

VerifiedIndexPage* verifiedIndexPage(uint32_t pageNumber, const IndexPageImage& image)
{
    Cache& cache = t_cache;
    auto it = cache.pages.find(pageNumber);
    if (it == cache.pages.end() || it->second->image != image) {
        // Pages that fail are remembered too: a page in a form only the full
        // rewrite handles is then not checked again on every insert.
        auto layout = IndexPageLayout::ofCanonical(image, pageNumber);
        if (it == cache.pages.end()) {
            cache.makeRoom();
            it = cache.pages.emplace(pageNumber, std::make_unique<VerifiedIndexPage>()).first;
        }
        VerifiedIndexPage& page = *it->second;
        page.image = image;
        page.usable = layout.has_value();
        page.layout = layout ? std::move(*layout) : IndexPageLayout{};
    }
    it->second->used = ++cache.clock;
    return it->second->usable ? it->second.get() : nullptr;
}

}  // namespace jet
