#pragma once
// A database held in memory: for tests and for the fuzzer, which hand the
// engine bytes that never were a file.

#include "jet/io/PageSource.h"

#include <vector>

namespace jet {

class MemoryPageSource : public PageSource {
public:
    explicit MemoryPageSource(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    std::uint64_t size() const override { return m_bytes.size(); }
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const override;
    bool readOnly() const override { return true; }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace jet
