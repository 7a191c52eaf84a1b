#pragma once
// Index pages whose bytes already passed every check an insert relies on,
// with their layouts, kept across Updates. A page is found again only when
// the bytes read now (under the lock) equal the ones that were checked, so
// another process's change, or damage, always means a fresh check. Keyed by
// page number alone: pages of another file with the same number and other
// bytes simply miss.

#include "jet/index/IndexPageLayout.h"

#include <cstdint>

namespace jet {

struct VerifiedIndexPage {
    IndexPageImage image;
    IndexPageLayout layout;
    bool usable = false;  // passed; otherwise kept only to know these bytes failed
    uint64_t used = 0;
};

// The page's verified copy when image passes (from earlier or checked now),
// or null when it is not in the form an in-place change may build on. The
// result stays valid until the next call from this thread; the entry of the
// page asked for most recently is never the one given up for room.
VerifiedIndexPage* verifiedIndexPage(uint32_t pageNumber, const IndexPageImage& image);

}  // namespace jet
