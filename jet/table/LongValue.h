#pragma once
// Memo and OLE values. The row holds a 12-byte header: length (bits 0-29) and
// kind (bits 30-31), then a pointer to the first long-value row. The data is
// inline after the header (0x80), one LVAL row (0x40), or a chain of LVAL rows
// each starting with the pointer to the next (0x00).

#include "jet/io/PageCache.h"
#include "jet/Value.h"

namespace jet {

enum class LongValueKind : std::uint8_t { Chain = 0x00, Single = 0x40, Inline = 0x80 };
inline constexpr std::size_t kLongValueHeader = 12;

// The header in the row.
namespace lvfield {
inline constexpr std::size_t kLengthAndKind = 0;  // u32: length in bits 0-29, kind in the top byte
inline constexpr std::size_t kFirstRow = 4;       // u32 row pointer (not for inline data)
inline constexpr std::size_t kInlineData = kLongValueHeader;
}  // namespace lvfield

// One row of a chain on an LVAL page (a single row holds data only).
namespace lvrow {
inline constexpr std::size_t kNextRow = 0;  // u32 row pointer, 0 at the chain's end
inline constexpr std::size_t kData = 4;
}  // namespace lvrow

struct LongValueHeader {
    std::uint32_t length = 0;
    LongValueKind kind = LongValueKind::Inline;
    std::uint32_t firstRow = 0;  // raw page-row pointer
};

LongValueHeader parseLongValueHeader(Bytes field);
// The value's bytes, exactly `length` of them (none for an empty field). Throws kCorrupt on bad
// pointers, loops, or data shorter than the header says.
Blob readLongValue(PageCache& pages, Bytes field);

}  // namespace jet
