#pragma once
// Text forms of stored values, shared by Value::toText and the command-line
// tools, and the readers that take each form back to the value it came from.

#include "jet/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jet {

// Parses a number written as text (leading and trailing blanks allowed); nullopt when it is not one.
std::optional<double> parseNumber(std::string_view text);

// "YYYY-MM-DD HH:MM:SS", followed by ".mmm" when the time is not a whole
// second: the time of day rounded to the nearest millisecond, so that
// 23:59:59.9996 is midnight of the next day, never a 60th second. Dates
// outside years 100-9999 as the plain number.
std::string formatDateTime(double days);
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" with up to three decimals of the
// second, as days since 1899-12-30 (the value formatDateTime prints the same
// way); nullopt when the text is not such a date or the date does not exist.
std::optional<double> parseDateTime(std::string_view text);

// Decimal as text: digits with `scale` places after the point.
std::string formatDecimal(const Decimal& d);
// "[-]digits[.digits]" with at most `scale` places (padded to `scale`) and at
// most `precision` digits in all; nullopt otherwise.
std::optional<Decimal> parseDecimal(std::string_view text, std::uint8_t scale, std::uint8_t precision);

// "[-]digits[.digits]" with at most four places, as the amount x 10^4.
std::optional<std::int64_t> parseCurrency(std::string_view text);

std::string formatGuid(const Guid& g);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", hex digits in either case.
std::optional<Guid> parseGuid(std::string_view text);

std::string toHex(const Blob& bytes);
// Pairs of hex digits in either case; nullopt for an odd count or another character.
std::optional<Blob> fromHex(std::string_view text);

}  // namespace jet
