#pragma once
// Packing a row image in the Jet 4 layout (see RowDecoder.h), always with the
// table's current column and variable-slot counts: every fixed column's
// space present, variable data in slot order, slots of deleted columns empty,
// the null-mask bit set for every non-null value and every true Yes/No.

#include "jet/table/RowDecoder.h"
#include "jet/table/TableDef.h"

#include <vector>

namespace jet {

// One column's stored state, in the order of TableDef::columns().
struct FieldBytes {
    bool present = false;             // not null; for Yes/No the value itself
    std::vector<std::uint8_t> bytes;  // stored form (fixed size, text, long-value header)
};

std::vector<FieldBytes> fieldsOfRow(const TableDef& def, const RowView& row);
// Throws 3163 ("record is too large") when the row would not fit a page.
std::vector<std::uint8_t> encodeRow(const TableDef& def, const std::vector<FieldBytes>& fields);

}  // namespace jet
