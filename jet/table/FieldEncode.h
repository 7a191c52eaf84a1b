#pragma once
// The bytes a row stores for one field (fixed-size types and the variable
// types kept in the row; memo and OLE go through LongValueWrite). The value
// must already be of the column's type (convertForColumn).

#include "jet/table/TableDef.h"
#include "jet/Value.h"

#include <vector>

namespace jet {

std::vector<std::uint8_t> encodeField(const Column& column, const Value& value);

}  // namespace jet
