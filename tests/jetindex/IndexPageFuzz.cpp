// libFuzzer target: any bytes, cut into index pages, must either read as a
// valid index or be refused with jet::Error; never crash or read out of bounds.

#include "MemoryIndexPageStore.h"

#include "jet/Error.h"
#include "jet/index/IndexKey.h"
#include "jet/index/IndexTree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    MemoryIndexPageStore store(64);
    const std::size_t pages = std::min<std::size_t>(8, (size + jet::kPageSize - 1) / jet::kPageSize);
    for (std::size_t n = 0; n < pages; ++n) {
        jet::IndexPageImage image{};
        const std::size_t from = n * jet::kPageSize;
        std::copy_n(data + from, std::min(jet::kPageSize, size - from), image.begin());
        store.pages[static_cast<uint32_t>(n + 1)] = image;
    }
    if (pages == 0)
        return 0;
    jet::IndexTree tree(store, 1);
    try {
        tree.validate();
    } catch (const jet::Error&) {
    }
    // Changes to a damaged tree must be refused too, not crash.
    try {
        tree.insert(jet::IndexKey().addLong(static_cast<int32_t>(size)), 3, 1, jet::IndexRules{true, false, false});
        tree.remove(jet::IndexKey().addLong(static_cast<int32_t>(size)), 3, 1, jet::IndexRules{});
    } catch (const jet::Error&) {
    }
    return 0;
}
