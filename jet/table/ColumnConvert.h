#pragma once
// What a value becomes when it is stored in a column: the caller's value
// (text, a small or large integer, a boolean, a date or a time of day, or any
// other Value) converted to the column's own type, the way Access converts on
// assignment. Text "12" fits a Long column, the number 12 a Text column
// ("12"), -1/0 and "True"/"False" a Yes/No column, "2024-03-15" a Date/Time
// column. What does not fit is refused before anything is written:
//   6    a number outside the column's range, or a date outside 100..9999
//   13   a value that is not of a convertible kind (e.g. "abc" into a number)
//   94   Null into a Yes/No column
//   3163 a text longer than the column allows

#include "jet/table/TableDef.h"
#include "jet/Value.h"

namespace jet {

// The value as the column stores it (Value of the matching type), or Null.
Value convertForColumn(const Column& column, const Value& value);

}  // namespace jet
