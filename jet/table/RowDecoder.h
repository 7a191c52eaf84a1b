#pragma once
// Decoding one stored row (Jet 4 layout, offsets from the row start, L = row length):
//   0        u16 n: columns in this row
//   2        fixed area: each fixed column at 2 + its fixed offset
//   ...      variable data, in variable-slot order
//   L-m-4-2v u16 end of variable data; then the slot starts for v-1 .. 0
//   L-m-2    u16 v: variable slots in this row (only when the table has variable columns)
//   L-m      null mask, m = ceil(n/8): bit k set = column number k not null
// Booleans have no data: their null-mask bit is the value.

#include "jet/io/PageCache.h"
#include "jet/table/TableDef.h"
#include "jet/Value.h"

#include <optional>

namespace jet {

// The offsets above that are fixed from the row's start or end.
namespace rowlayout {
inline constexpr std::size_t kColumnCount = 0;       // u16
inline constexpr std::size_t kFixedArea = 2;
inline constexpr std::size_t kVarCountFromMask = 2;  // u16 just before the null mask
inline constexpr std::size_t kVarTableFromMask = 4;  // slot 0's start, then the others below it
}  // namespace rowlayout

class RowView {
public:
    // Checks the row's trailer against its length; throws kCorrupt when it does not fit.
    RowView(const TableDef& def, Bytes row);

    Bytes bytes() const { return m_row; }
    std::uint16_t columnCount() const { return m_columns; }
    std::uint16_t varCount() const { return m_vars; }

    bool nullBit(std::uint16_t columnNumber) const;
    // The stored bytes of a column, or nullopt when it is null. Booleans: use nullBit.
    std::optional<Bytes> fieldBytes(const Column& column) const;

private:
    Bytes m_row;
    bool m_hasVarTable = false;
    std::uint16_t m_columns = 0;
    std::uint16_t m_vars = 0;
    std::size_t m_maskStart = 0;
    std::size_t m_dataEnd = 0;  // fixed and variable data lie before this
};

// The value of one column; long values are fetched through `pages`.
Value decodeField(PageCache& pages, const Column& column, const RowView& row);
// A value from its stored bytes (no long values: those need the page cache).
Value decodeStored(const Column& column, Bytes stored);

}  // namespace jet
