#include "jet/index/IndexInPlaceInsert.h"

#include "jet/Error.h"
#include "jet/format/PutBytes.h"
#include "jet/index/LeafEntryInsert.h"
#include "jet/index/VerifiedIndexPages.h"

#include <cstring>

namespace jet {

namespace {

constexpr std::size_t kMaxDepth = 32;
constexpr uint32_t kProvisional = 0x80000000u;

// A page as the store holds it: lent where the store can, copied otherwise.
class Fetch {
public:
    const IndexPageImage& operator()(IndexPageStore& store, uint32_t page)
    {
        if (const IndexPageImage* lent = store.lend(page))
            return *lent;
        m_copy = store.read(page);
        return m_copy;
    }

private:
    IndexPageImage m_copy;
};

// The sibling checks of a changed page, on the sibling's header as stored.
bool siblingAgrees(IndexPageStore& store, uint32_t page, uint32_t sibling, std::size_t backLinkAt)
{
    if (sibling == 0)
        return true;
    if (sibling == page)
        return false;
    Fetch fetch;
    const IndexPageImage& image = fetch(store, sibling);
    return image[pagehdr::kType] == IndexPage::kLeafType && get32(image.data() + backLinkAt) == page;
}

// The verified neighbour page of a leaf, holding an entry to compare with.
const VerifiedIndexPage* neighbour(IndexPageStore& store, uint32_t page, uint32_t tdef)
{
    if (page >= kProvisional)
        return nullptr;
    Fetch fetch;
    const VerifiedIndexPage* v = verifiedIndexPage(page, fetch(store, page));
    if (!v || v->layout.tdefPage != tdef)
        return nullptr;
    return v;
}

bool sameKey(const VerifiedIndexPage& page, std::size_t i, const IndexProbe& probe)
{
    return compareInPlace(page.image, page.layout, i, probe, true) == 0;
}

}  // namespace

bool insertInPlace(IndexPageStore& store, uint32_t root, std::span<const uint8_t> key, uint32_t dataPage,
                   uint8_t dataRow, bool checkUnique)
{
    try {
        const IndexProbe probe(key, dataPage, dataRow);
        Fetch fetch;
        uint32_t n = root;
        uint32_t tdef = 0;
        bool tailAllTheWay = true;  // every node on the way took its child tail
        VerifiedIndexPage* leaf = nullptr;
        for (std::size_t depth = 0; depth < kMaxDepth && !leaf; ++depth) {
            if (n == 0 || n >= kProvisional)
                return false;
            VerifiedIndexPage* v = verifiedIndexPage(n, fetch(store, n));
            if (!v)
                return false;
            const IndexPageLayout& l = v->layout;
            if (n == root)
                tdef = l.tdefPage;
            else if (l.tdefPage != tdef)
                return false;
            if (l.leaf) {
                leaf = v;
                break;
            }
            const std::size_t at = lowerBoundInPlace(v->image, l, probe);
            if (at < l.count()) {
                tailAllTheWay = false;
                n = childInPlace(v->image, l, at);
            } else if (l.childTailPage != 0) {
                n = l.childTailPage;
            } else {
                return false;  // no children, or past the last one: the node entry would change
            }
        }
        if (!leaf)
            return false;
        IndexPageLayout& l = leaf->layout;
        const std::size_t pos = lowerBoundInPlace(leaf->image, l, probe);
        const std::size_t count = l.count();
        if (pos < count && compareInPlace(leaf->image, l, pos, probe) == 0)
            return false;
        if (pos == count && !tailAllTheWay)
            return false;

        const auto prefix = prefixWithEntry(leaf->image, l, pos, probe);
        if (!prefix)
            return false;  // a split

        if (!siblingAgrees(store, n, l.prevPage, indexpage::kNextPage) ||
            !siblingAgrees(store, n, l.nextPage, indexpage::kPrevPage))
            return false;
        if (checkUnique) {
            if (pos > 0 ? sameKey(*leaf, pos - 1, probe) : false)
                return false;
            if (pos < count ? sameKey(*leaf, pos, probe) : false)
                return false;
            if (pos == 0 && l.prevPage != 0) {
                const VerifiedIndexPage* prev = neighbour(store, l.prevPage, tdef);
                if (!prev || (prev->layout.count() > 0 && sameKey(*prev, prev->layout.count() - 1, probe)))
                    return false;
            }
            if (pos == count && l.nextPage != 0) {
                const VerifiedIndexPage* next = neighbour(store, l.nextPage, tdef);
                if (!next || (next->layout.count() > 0 && sameKey(*next, 0, probe)))
                    return false;
            }
        }

        // The verified copy becomes the new page, and stays the verified
        // copy: it is what a full decode, insert and encode would give.
        insertEntry(leaf->image, l, pos, probe, *prefix);
        store.write(n, leaf->image);
        return true;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace jet
