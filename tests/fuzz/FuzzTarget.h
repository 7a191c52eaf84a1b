#pragma once
// What the fuzzers exercise. Any failure other than a jet::Error is a bug.
//
// exerciseDatabase: open a database from arbitrary bytes, read the catalog,
// every table's definition and every field of every row, then run the
// consistency check.
//
// exerciseWrites: write the bytes to a private temporary file, open it as the
// engine opens an event file, and on the first tables it can open try an
// append and an edit of the first row through jet::Recordset. Damage must be
// refused with an error, never written on top of or read or written past.

#include <cstddef>
#include <cstdint>

namespace jetfuzz {

void exerciseDatabase(const std::uint8_t* data, std::size_t size);
void exerciseWrites(const std::uint8_t* data, std::size_t size);

}  // namespace jetfuzz
