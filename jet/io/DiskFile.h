#pragma once
// One file as the write path sees it: bytes at offsets, a length, a flush.
// The database and its journal are both DiskFiles, so a test can stand a
// layer between the engine and the disk that fails, or loses what was not
// yet flushed, at any chosen write or flush of either file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jet {

class DiskFile {
public:
    virtual ~DiskFile() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly `length` bytes at `offset`; throws kCorrupt when they are not all there.
    virtual void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const = 0;
    // Throws kDiskFull when the disk is full, kIo on any other failure; what
    // a failed write left behind is unknown.
    virtual void write(std::uint64_t offset, const std::uint8_t* data, std::size_t length) = 0;
    virtual void truncate(std::uint64_t length) = 0;
    // Extends the file to at least `length` bytes with the space taken now,
    // so that writing them later cannot fail for want of space.
    virtual void reserve(std::uint64_t length) = 0;
    // Makes every write so far durable.
    virtual void sync() = 0;
};

// A file descriptor, owned (closed with the object) or borrowed.
class PosixFile : public DiskFile {
public:
    PosixFile(int fd, std::string name, bool owned) : m_fd(fd), m_name(std::move(name)), m_owned(owned) {}
    ~PosixFile() override;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    std::uint64_t size() const override;
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const override;
    void write(std::uint64_t offset, const std::uint8_t* data, std::size_t length) override;
    void truncate(std::uint64_t length) override;
    void reserve(std::uint64_t length) override;
    void sync() override;
    int fd() const { return m_fd; }

private:
    [[noreturn]] void fail(const char* what, int error) const;
    int m_fd;
    std::string m_name;
    bool m_owned;
};

// Bytes in memory: tests and the fuzzer run the whole write path over it.
class MemoryFile : public DiskFile {
public:
    MemoryFile() = default;
    explicit MemoryFile(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    std::uint64_t size() const override { return m_bytes.size(); }
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const override;
    void write(std::uint64_t offset, const std::uint8_t* data, std::size_t length) override;
    void truncate(std::uint64_t length) override { m_bytes.resize(length); }
    void reserve(std::uint64_t length) override;
    void sync() override {}
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace jet
