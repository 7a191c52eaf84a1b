#pragma once
// Writes numbers into a file image the way the file format stores every
// number: least significant byte first. Only the low bytes that fit are kept.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvex::test {

inline void put16(std::uint8_t* at, std::uint32_t v)
{
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put32(std::uint8_t* at, std::uint32_t v)
{
    put16(at, v);
    put16(at + 2, v >> 16);
}

inline void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) { put16(bytes.data() + at, v); }
inline void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) { put32(bytes.data() + at, v); }

}  // namespace korvex::test
