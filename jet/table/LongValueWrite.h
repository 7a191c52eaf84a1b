#pragma once
// Storing a memo or OLE value: the 12-byte header that goes into the row,
// and, for values too large to sit in the row, the long-value rows on LVAL
// pages. The storage kind follows the value's size as Access chooses it:
// inline up to 64 bytes, one LVAL row up to 4076 bytes, else a chain of
// 4076-byte rows (a 4-byte pointer to the next row and 4072 bytes of data).
// LVAL pages are taken from the column's free-space map or appended to the
// file, and kept in the column's two usage maps.

#include "jet/table/RowEncode.h"
#include "jet/table/TableDef.h"
#include "jet/Value.h"
#include "jet/io/WriteBatch.h"

#include <vector>

namespace jet {

inline constexpr std::size_t kInlineLongValueMax = 64;
inline constexpr std::size_t kLongValueRowMax = 4076;

std::vector<std::uint8_t> writeLongValue(WriteBatch& batch, const Column& column, const std::vector<std::uint8_t>& data);

// A value already converted to the column's type, in the form a row holds it:
// a Yes/No as its null-mask bit, a memo or OLE value as its long-value header
// (writing the long-value rows it needs), anything else as its field bytes.
FieldBytes storedFieldBytes(WriteBatch& batch, const Column& column, const Value& value);

}  // namespace jet
