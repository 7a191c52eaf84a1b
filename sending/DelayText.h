#pragma once
// The delay selector's text as seconds.

#include <string>

namespace korvex {

// Converts the text of the delay selector, read before every pause, to
// seconds in single precision. The rule is the same in every locale:
//
//   spaces or tabs, optional + or -, digits with an optional decimal point
//   ("2", "0.25", ".5", "5."), an optional exponent ("1e1", "2.5E-1"),
//   spaces or tabs.
//
// So "2 " (as stored from the list) gives 2 and " 0.5" gives 0.5. A comma is
// never a decimal point or a digit group separator: "1,5" is not a number, so
// the operator learns of the typing error instead of waiting 15 seconds. Hex,
// "inf" and "nan" are not numbers either. A value too small for a float
// becomes 0; negative values are returned as they are (the pause ignores them).
//
// Throws jet::Error kTypeMismatch for a text that is not a number (the empty
// text included) and kOverflow for a number beyond the float range.
float delayFromText(const std::string& text);

}  // namespace korvex
