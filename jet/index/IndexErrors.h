#pragma once
// Failure numbers of the index code that jet/Error.h does not already name.
// A unique-index violation uses err::kDuplicateKey; a damaged index page uses
// err::kCorrupt, like every other damaged page.

namespace jet::err {
inline constexpr int kIndexNull = 3058;          // a required or primary-key column is null
inline constexpr int kIndexCharacter = 3907;     // a text key holds a character we cannot encode
inline constexpr int kIndexKeyTooLong = 3908;    // an entry too large to share a page with others
}  // namespace jet::err
