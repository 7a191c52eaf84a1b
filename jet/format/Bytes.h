/*
 * Reads little-endian integers and sub views from a borrowed byte range, and checks each offset
 * and length with fits before it touches memory. Any miss becomes a kCorrupt Error through
 * throwCorrupt. A Bytes holds only a pointer and a size, so whatever owns the bytes must outlive
 * it and every sub view taken from it.
 */
#pragma once
// Bounds-checked little-endian reads over bytes that came from the file.
// Every offset and length inside a Jet file is untrusted: a read outside the
// view is reported as a corrupt file, never performed.

#include "jet/Error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace jet {

// Every out-of-range read ends here, so callers get the one error code kCorrupt, with the `what`
// text of the failed read in the message.
[[noreturn]] inline void throwCorrupt(const std::string& what)
{
    throw Error(err::kCorrupt, "the database file is damaged: " + what);
}

// The same, for damage found on one page that `what` names.
[[noreturn]] inline void throwCorruptPage(std::uint32_t page, const std::string& what)
{
    throw Error(err::kCorrupt, "the database file is damaged: " + what).withPage(page);
}

class Bytes {
public:
    Bytes() = default;
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    explicit Bytes(std::span<const std::uint8_t> s) : m_data(s.data()), m_size(s.size()) {}

    std::size_t size() const { return m_size; }
    const std::uint8_t* data() const { return m_data; }
    bool empty() const { return m_size == 0; }

    bool fits(std::size_t offset, std::size_t length) const
    {
        // Subtracting, rather than adding offset and length, means the sum cannot wrap. With size
        // 10, offset 8 and length 4, the test is 4 <= 2 and fails. An offset equal to the size
        // passes only for length 0.
        return offset <= m_size && length <= m_size - offset;
    }
    void require(std::size_t offset, std::size_t length, const char* what) const
    {
        if (!fits(offset, length))
            throwCorrupt(std::string(what) + " lies outside its page or record");
    }

    std::uint8_t u8(std::size_t offset, const char* what = "a field") const
    {
        require(offset, 1, what);
        return m_data[offset];
    }
    std::uint16_t u16(std::size_t offset, const char* what = "a field") const
    {
        require(offset, 2, what);
        return static_cast<std::uint16_t>(m_data[offset] | (m_data[offset + 1] << 8));
    }
    std::uint32_t u32(std::size_t offset, const char* what = "a field") const
    {
        require(offset, 4, what);
        return static_cast<std::uint32_t>(m_data[offset]) |
               (static_cast<std::uint32_t>(m_data[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(m_data[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(m_data[offset + 3]) << 24);
    }
    std::uint64_t u64(std::size_t offset, const char* what = "a field") const
    {
        require(offset, 8, what);
        // All eight bytes are checked first, so the two u32 reads cannot fail on their own; the
        // second word supplies the high half.
        return static_cast<std::uint64_t>(u32(offset)) |
               (static_cast<std::uint64_t>(u32(offset + 4)) << 32);
    }
    Bytes sub(std::size_t offset, std::size_t length, const char* what = "a field") const
    {
        require(offset, length, what);
        // The sub view points into the same bytes, so it shares their lifetime.
        return Bytes(m_data + offset, length);
    }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace jet
