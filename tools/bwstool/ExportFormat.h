#pragma once
// The text form of a field in `bwstool export`:
//   Null          \N
//   Yes/No        1 or 0
//   integers      decimal
//   currency      decimal, up to four places, trailing zeros dropped
//   single/double shortest decimal form that reads back exactly
//   date/time     YYYY-MM-DD HH:MM:SS, then .mmm when not a whole second
//   text, memo    as is, with \ tab CR LF written as \\ \t \r \n
//   binary, OLE   upper-case hex
//   GUID          {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
//   decimal       digits with the column's scale

#include "jet/Value.h"

#include <string>

namespace bwstool {

std::string escapeText(const std::string& text);
std::string exportField(const jet::Value& value);

}  // namespace bwstool
