/*
 * Serves reads from the bytes given at construction and throws kCorrupt for any read past their
 * end.
 */
#include "jet/io/MemoryPageSource.h"

#include "jet/Error.h"

#include <cstring>

namespace jet {

void MemoryPageSource::read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const
{
    // Comparing against size - offset avoids wrapping offset + length.
    if (offset > m_bytes.size() || length > m_bytes.size() - offset)
        throw Error(err::kCorrupt, "the database file is damaged: a read runs past its end");
    if (length > 0)
        std::memcpy(out, m_bytes.data() + offset, length);
}

}  // namespace jet
