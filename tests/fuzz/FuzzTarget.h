#pragma once
// What the fuzzer exercises: open a database from arbitrary bytes, read the
// catalog, every table's definition and every field of every row, then run
// the consistency check. Any failure other than a jet::Error is a bug.

#include <cstddef>
#include <cstdint>

namespace jetfuzz {

void exerciseDatabase(const std::uint8_t* data, std::size_t size);

}  // namespace jetfuzz
