/*
 * Reads a memo or OLE value from the 12-byte header a row holds for it. parseLongValueHeader
 * splits the header's first word into a length and a storage kind, and takes the first-row
 * pointer. readLongValue then copies the data from the header itself, from one long-value row, or
 * by following a chain of rows through PageCache until the stated length has been gathered.
 */
#include "jet/table/LongValue.h"

#include "jet/format/DataPage.h"
#include "jet/table/TableDef.h"

#include <algorithm>
#include <set>

namespace jet {

namespace {

// An upper bound on the distinct rows in one chain, a second guard beside the loop check.
constexpr std::size_t kMaxChainRows = 1u << 20;

}  // namespace

LongValueHeader parseLongValueHeader(Bytes field)
{
    if (field.size() < kLongValueHeader)
        throwCorrupt("a memo or OLE value is shorter than its header");
    LongValueHeader h;
    const std::uint32_t word = field.u32(lvfield::kLengthAndKind);
    // For example, the word 0x80000005 gives length 5 and kind 0x80, which is inline.
    h.length = word & 0x3FFFFFFFu;
    const std::uint8_t kind = static_cast<std::uint8_t>(word >> 24) & 0xC0;
    // Both top bits set matches no kind.
    if (kind == 0xC0)
        throwCorrupt("a memo or OLE value has an unknown storage kind");
    h.kind = static_cast<LongValueKind>(kind);
    h.firstRow = field.u32(lvfield::kFirstRow);
    return h;
}

Blob readLongValue(PageCache& pages, Bytes field)
{
    if (field.empty())
        return {};  // an empty slot: a zero-length value written without a header
    const LongValueHeader h = parseLongValueHeader(field);
    Blob out;
    switch (h.kind) {
    case LongValueKind::Inline: {
        const Bytes data = field.sub(lvfield::kInlineData, h.length, "an inline memo or OLE value");
        out.assign(data.data(), data.data() + data.size());
        return out;
    }
    case LongValueKind::Single: {
        const RowPointer at = RowPointer::fromRaw(h.firstRow);
        const RowBytes row = readRow(pages, at.page, at.row, "a memo or OLE value");
        // A single row may be longer than the value; only the first length bytes are taken.
        const Bytes data = row.bytes.sub(0, h.length, "a memo or OLE value");
        out.assign(data.data(), data.data() + data.size());
        return out;
    }
    case LongValueKind::Chain: {
        // Grow with the data actually found, never with the length claimed.
        std::set<std::uint32_t> seen;
        std::uint32_t next = h.firstRow;
        std::size_t remaining = h.length;
        while (remaining > 0) {
            if (next == 0)
                throwCorrupt("a memo or OLE value ends before its stated length");
            // A row pointer seen before means the chain loops back on itself.
            if (!seen.insert(next).second || seen.size() > kMaxChainRows)
                throwCorrupt("the pieces of a memo or OLE value form a loop");
            const RowPointer at = RowPointer::fromRaw(next);
            const RowBytes row = readRow(pages, at.page, at.row, "a memo or OLE value");
            next = row.bytes.u32(lvrow::kNextRow, "a piece of a memo or OLE value");
            // The last row may carry more than is still needed; only the remaining count is
            // copied.
            const std::size_t take = std::min(remaining, row.bytes.size() - lvrow::kData);
            out.insert(out.end(), row.bytes.data() + lvrow::kData, row.bytes.data() + lvrow::kData + take);
            remaining -= take;
        }
        return out;
    }
    }
    return out;
}

}  // namespace jet
