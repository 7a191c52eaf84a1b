#pragma once
// Where pages come from. The engine reads a database page by page through this
// interface, so the same decoding runs over a file on disk and over bytes in
// memory (tests, fuzzing).

#include <array>
#include <cstddef>
#include <cstdint>

namespace jet {

class Storage;

inline constexpr std::size_t kPageSize = 4096;
using Page = std::array<std::uint8_t, kPageSize>;

class PageSource {
public:
    virtual ~PageSource() = default;

    // Current length in bytes; another program may grow the file while it is open.
    virtual std::uint64_t size() const = 0;
    // Reads exactly `length` bytes at `offset`; throws jet::Error when they are not all there.
    virtual void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const = 0;
    virtual bool readOnly() const = 0;
    // The file, journal and lock behind the pages; nullptr for bytes that
    // never were a file and cannot be written.
    virtual Storage* storage() { return nullptr; }
    // Lets go of the file; reads afterwards fail with 3043.
    virtual void close() {}

    std::uint32_t pageCount() const
    {
        const std::uint64_t pages = size() / kPageSize;
        return pages > 0xFFFFFFu ? 0xFFFFFFu : static_cast<std::uint32_t>(pages);
    }
};

}  // namespace jet
