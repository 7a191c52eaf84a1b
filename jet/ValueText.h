#pragma once
// Text forms of stored values, shared by Value::toText and the command-line tools.

#include "jet/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace jet {

// Parses a number written as text (leading and trailing blanks allowed); nullopt when it is not one.
std::optional<double> parseNumber(std::string_view text);
// "YYYY-MM-DD HH:MM:SS", to the nearest second; dates outside years 100-9999 as the plain number.
std::string formatDateTime(double days);
// Decimal as text: digits with `scale` places after the point.
std::string formatDecimal(const Decimal& d);
std::string formatGuid(const Guid& g);
std::string toHex(const Blob& bytes);

}  // namespace jet
