/*
 * Writes each fuzzer input to a per-process scratch file and opens it through jet::Connection. On
 * up to kTablesTried tables it tries one append with short values, then an edit of the first row
 * with long ones. Every jet::Error is swallowed, whether it comes from a single field, a recordset
 * step or the whole open, so only other failures escape.
 */
#include "FuzzTarget.h"

#include "jet/Connection.h"
#include "jet/Error.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace jetfuzz {

namespace {

constexpr std::size_t kTablesTried = 8;  // an event file has 7 tables

// One private folder per process, in memory where the system has it, so
// that parallel fuzzing jobs never share a file.
class ScratchFile {
public:
    ScratchFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : (tmp != nullptr ? tmp : "/tmp");
        std::string pattern = (base / "korvex-write-fuzz-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern then names the created folder; without
        // a folder no input can be written, so the process stops.
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_dir = pattern;
        m_path = (m_dir / "input.bws").string();
    }
    // As the destructor of a function-local static, this runs at normal process exit and removes
    // the folder with whatever the last input left; errors are ignored.
    ~ScratchFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& write(const std::uint8_t* data, std::size_t size)
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir, ignored))
            std::filesystem::remove_all(entry.path(), ignored);  // the last input's file and anything beside it
        // Together with the clearing above, trunc leaves the file holding exactly this input's
        // size bytes.
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return m_path;
    }

private:
    std::filesystem::path m_dir;
    std::string m_path;
};

// A value of the column's kind, `wide` asking for one that makes the row
// longer (text filling the column, a long memo that needs long-value pages).
jet::Value valueFor(const jet::Column& c, int seed, bool wide)
{
    using T = jet::ColumnType;
    // Values derive from seed so inputs and columns get different contents; e.g. seed 27 gives
    // Boolean false, narrow Text "bb" and Currency 270000.
    switch (c.type) {
    case T::Boolean: return jet::Value::boolean(seed % 2 == 0);
    case T::Byte: return jet::Value::byte(static_cast<std::uint8_t>(seed));
    case T::Integer: return jet::Value::int16(static_cast<std::int16_t>(seed));
    case T::Long: return jet::Value::int32(seed);
    case T::Currency: return jet::Value::currency(seed * 10000LL);
    case T::Single: return jet::Value::single(static_cast<float>(seed) / 4);
    case T::Double: return jet::Value::dbl(seed / 8.0);
    case T::DateTime: return jet::Value::dateTime(45000.0 + seed);
    // Wide text is half the column's length, e.g. 25 characters for a Text column of length 50.
    case T::Text: return jet::Value::text(std::string(wide ? c.length / 2 : 2, static_cast<char>('a' + seed % 26)));
    case T::Memo: return jet::Value::text(std::string(wide ? 9000 : 20, 'm'));
    case T::Binary: return jet::Value::binary(jet::Blob(wide ? c.length : 2, static_cast<std::uint8_t>(seed)));
    case T::Ole: return jet::Value::binary(jet::Blob(wide ? 5000 : 10, 0x4F));
    default: return jet::Value::null();
    }
}

void setEveryField(jet::Recordset& rs, int seed, bool wide)
{
    for (const jet::Column& c : rs.tableDef().columns()) {
        try {
            // Adding c.number makes two columns of one row differ even under the same seed.
            rs.setField(c.name, valueFor(c, seed + c.number, wide));
        } catch (const jet::Error&) {
            // an AutoNumber, a value the column refuses: the others are still set
        }
    }
}

void appendAndEdit(jet::Connection& db, const std::string& table, int seed)
{
    try {
        jet::Recordset rs = db.openRecordset(table);
        rs.setSyncEachUpdate(false);
        rs.addNew();
        setEveryField(rs, seed, false);
        rs.update();
    } catch (const jet::Error&) {
    }
    // A fresh recordset is opened for the edit, whether or not the append above succeeded.
    try {
        jet::Recordset rs = db.openRecordset(table);
        rs.setSyncEachUpdate(false);
        if (rs.atEnd())
            return;
        rs.edit();
        setEveryField(rs, seed + 7, true);
        rs.update();
    } catch (const jet::Error&) {
    }
}

}  // namespace

void exerciseWrites(const std::uint8_t* data, std::size_t size)
{
    // Static, so there is one folder per process, created on the first input and reused by every
    // later one.
    static ScratchFile scratch;
    const std::string& path = scratch.write(data, size);
    try {
        jet::Connection db = jet::Connection::open(path);
        const std::vector<std::string> tables = db.database().tableNames();
        // The seed is size % 1000 plus the table's index, e.g. a 2345-byte input gives 345 for the
        // first table, 346 for the second.
        for (std::size_t i = 0; i < tables.size() && i < kTablesTried; ++i)
            appendAndEdit(db, tables[i], static_cast<int>(size % 1000 + i));
    } catch (const jet::Error&) {
    }
}

}  // namespace jetfuzz
