/*
 * Edits an in-memory copy of a fixture file so tests can open databases with rows and pages the
 * fixtures lack. Each edit first reads the current bytes through open() and a cursor to find a
 * table's definition, rows and usage map. It then writes pages, slots and rows straight into
 * m_bytes, following the layouts the header describes. relocate and replaceVarColumn follow one
 * pattern: store the row on a new page owned by the table's definition page, add that page to the
 * owned-pages map, then turn the old slot into a stub pointing at the copy.
 */
#include "FixturePatch.h"

#include "jet/format/DataPage.h"
#include "jet/io/MemoryPageSource.h"
#include "jet/format/UsageMap.h"
#include "support/LittleEndian.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace jettest {

namespace {

using korvex::test::put16;
using korvex::test::put32;
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) { return get16(p) | (std::uint32_t(get16(p + 2)) << 16); }

// Appends the low 16 bits of x, low byte first; any higher bits are dropped.
void append16(std::vector<std::uint8_t>& v, std::uint32_t x)
{
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}

}  // namespace

// Reads the whole file as bytes and throws runtime_error if it cannot be opened.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fixturePath(const std::string& name) { return std::string(TEST_DATA_DIR) + "/" + name; }

// Packs a row location the way stubs and long-value headers store it: page 300, row 2 gives 300 *
// 256 + 2 = 76802.
std::uint32_t rowPointer(jet::RowId at) { return (at.page << 8) | at.row; }

// Writes FF FE, then only the low byte of each character, so only characters up to U+00FF survive;
// é (U+00E9) becomes the single byte E9.
std::vector<std::uint8_t> compressedText(const std::u16string& text)
{
    std::vector<std::uint8_t> out{0xFF, 0xFE};
    for (char16_t c : text)
        out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

std::vector<std::uint8_t> ucs2Text(const std::u16string& text)
{
    std::vector<std::uint8_t> out;
    for (char16_t c : text)
        append16(out, c);
    return out;
}

// Twelve bytes: the length in the low 24 bits with the kind in the top byte, then the first-row
// pointer, then four zero bytes. A length of 2^24 or more would run into the kind byte. Callers
// append inline data after the header.
std::vector<std::uint8_t> longValueHeader(std::uint32_t length, std::uint8_t kind, std::uint32_t firstRow)
{
    std::vector<std::uint8_t> h(12, 0);
    put32(h.data(), length | (std::uint32_t(kind) << 24));
    put32(h.data() + 4, firstRow);
    return h;
}

FixturePatch::FixturePatch(const std::string& fixtureName) : m_bytes(readFile(fixturePath(fixtureName))) {}

jet::Database FixturePatch::open() const
{
    return jet::Database::open(std::make_unique<jet::MemoryPageSource>(m_bytes));
}

void FixturePatch::save(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
}

// Works on the current bytes, so rows already marked deleted are skipped and n counts only the
// rows a cursor still sees. The result is the slot where the row is listed. An n at or past the
// row count makes the cursor throw kNoCurrentRow.
jet::RowId FixturePatch::rowLocation(const std::string& table, std::size_t n) const
{
    jet::Database db = open();
    jet::Cursor c = db.openCursor(table);
    for (std::size_t i = 0; i < n; ++i)
        c.moveNext();
    return c.rowId();
}

std::vector<std::uint8_t> FixturePatch::rowBytes(jet::RowId at) const
{
    const jet::Bytes pageBytes(m_bytes.data() + std::size_t(at.page) * jet::kPageSize, jet::kPageSize);
    const jet::RowExtent e = jet::rowExtent(pageBytes, at.row);
    return {pageBytes.data() + e.start, pageBytes.data() + e.end};
}

void FixturePatch::setSlotFlags(jet::RowId at, std::uint16_t flags)
{
    // Slot i is the u16 at 14 + 2i. Its low 13 bits keep the row's offset, and its top three bits
    // are replaced by flags, so a new flag clears any earlier one.
    std::uint8_t* slot = page(at.page) + 14 + 2 * at.row;
    put16(slot, (get16(slot) & 0x1FFF) | flags);
}

std::uint32_t FixturePatch::lvalOwner() { return 'L' | ('V' << 8) | ('A' << 16) | (std::uint32_t('L') << 24); }

std::uint32_t FixturePatch::appendDataPage(std::uint32_t owner)
{
    const auto number = static_cast<std::uint32_t>(m_bytes.size() / jet::kPageSize);
    m_bytes.resize(m_bytes.size() + jet::kPageSize, 0);
    std::uint8_t* p = page(number);
    p[0] = 0x01;
    p[1] = 0x01;
    put16(p + 2, 4096 - 14);
    put32(p + 4, owner);
    return number;
}

std::uint8_t FixturePatch::addRow(std::uint32_t number, const std::vector<std::uint8_t>& row, std::uint16_t flags)
{
    std::uint8_t* p = page(number);
    const std::uint16_t count = get16(p + 12);
    // Rows pack downward, so the new row ends where the last slot's row starts (flags masked off),
    // or at 4096 on an empty page.
    const std::uint32_t end = count == 0 ? 4096 : (get16(p + 14 + 2 * (count - 1)) & 0x1FFF);
    const std::uint32_t start = end - static_cast<std::uint32_t>(row.size());
    // The row must stay clear of the slot table once that table has grown by one entry. On an
    // empty page a 4004-byte row starts at 92, above the 16 bytes needed, and leaves 76 bytes
    // free.
    if (start < 14u + 2u * (count + 1))
        throw std::runtime_error("row does not fit the page");
    std::copy(row.begin(), row.end(), p + start);
    put16(p + 14 + 2 * count, start | flags);
    put16(p + 12, count + 1);
    put16(p + 2, start - (14 + 2 * (count + 1)));
    return static_cast<std::uint8_t>(count);
}

// The map's row is found through the table definition. The copy returned by rowBytes only supplies
// the row's length; every bit is written directly into m_bytes.
void FixturePatch::addToOwnedMap(const std::string& table, std::uint32_t number)
{
    const jet::RowPointer map = open().tableDef(table)->ownedPagesMap();
    const jet::RowId at{map.page, map.row};
    const std::vector<std::uint8_t> row = rowBytes(at);
    const jet::RowExtent e = jet::rowExtent(jet::Bytes(page(at.page), jet::kPageSize), at.row);
    std::uint8_t* r = page(at.page) + e.start;
    if (r[0] == 1) {
        // Reference map: u32 bitmap page numbers; page i covers pages from i * 32736.
        const std::uint32_t index = number / jet::kPagesPerBitmapPage;
        const std::uint32_t bitmap = get32(r + 1 + 4 * index);
        // A map row too short to hold this index, or a zero page number, means no bitmap page
        // covers the page.
        if (5 + 4 * index > row.size() || bitmap == 0)
            throw std::runtime_error("the map has no bitmap page for this page");
        const std::uint32_t bit = number % jet::kPagesPerBitmapPage;
        page(bitmap)[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        return;
    }
    // In an inline map, bit k stands for start page + k. A map starting at page 100 marks page 117
    // in byte 5 + 2, bit 1. A page below the start wraps to a huge bit and is rejected.
    const std::uint32_t bit = number - get32(r + 1);
    if (5 + bit / 8 >= row.size())
        throw std::runtime_error("page outside the inline map");
    r[5 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
}

jet::RowId FixturePatch::relocate(const std::string& table, std::size_t n)
{
    const jet::RowId at = rowLocation(table, n);
    const std::vector<std::uint8_t> data = rowBytes(at);
    // The new page names the table's definition page as its owner, and addToOwnedMap also lists it
    // in the table's map.
    const std::uint32_t newPage = appendDataPage(open().tableDef(table)->firstPage());
    const jet::RowId target{newPage, addRow(newPage, data, jet::slotflag::kOverflowTarget)};
    addToOwnedMap(table, newPage);
    // The first four bytes of the old row are overwritten with the pointer, so the row must be at
    // least four bytes long.
    const jet::RowExtent e = jet::rowExtent(jet::Bytes(page(at.page), jet::kPageSize), at.row);
    put32(page(at.page) + e.start, rowPointer(target));
    setSlotFlags(at, jet::slotflag::kOverflowStub);
    return target;
}

void FixturePatch::replaceVarColumn(const std::string& table, std::size_t n, const std::string& columnName,
                                    const std::vector<std::uint8_t>& stored)
{
    const auto def = open().tableDef(table);
    const jet::Column* column = def->findColumn(columnName);
    const jet::RowId at = rowLocation(table, n);
    const std::vector<std::uint8_t> old = rowBytes(at);
    // The trailer is read from the end: v sits just before the null mask, and the slot starts lie
    // below it, last first. So offset(i) is the start of value i and offset(v) is the end of the
    // variable data.
    const std::size_t columns = get16(old.data());
    const std::size_t mask = (columns + 7) / 8;
    const std::size_t vars = get16(old.data() + old.size() - mask - 2);
    auto offset = [&](std::size_t i) { return get16(old.data() + old.size() - mask - 4 - 2 * i); };

    std::vector<std::uint8_t> row(old.begin(), old.begin() + offset(0));
    std::vector<std::uint16_t> starts;
    // Copies each variable value in order, putting stored in place of the target column and
    // recording where each value begins in the new row.
    for (std::size_t i = 0; i < vars; ++i) {
        starts.push_back(static_cast<std::uint16_t>(row.size()));
        if (i == column->varIndex)
            row.insert(row.end(), stored.begin(), stored.end());
        else
            row.insert(row.end(), old.begin() + offset(i), old.begin() + offset(i + 1));
    }
    // Rebuilds the trailer in stored order: the end of the variable data, the starts from last to
    // first, the count, then the old null mask.
    append16(row, static_cast<std::uint32_t>(row.size()));
    for (std::size_t i = vars; i-- > 0;)
        append16(row, starts[i]);
    append16(row, static_cast<std::uint32_t>(vars));
    row.insert(row.end(), old.end() - static_cast<std::ptrdiff_t>(mask), old.end());
    // Sets the column's bit in the null mask, so the new value is not read as null even if the
    // column was null before.
    row[row.size() - mask + column->number / 8] |= static_cast<std::uint8_t>(1u << (column->number % 8));

    // The rebuilt row may be longer than the slot it replaces. So, as in relocate, it goes to a
    // new page and the old slot becomes a stub.
    const std::uint32_t newPage = appendDataPage(def->firstPage());
    const jet::RowId target{newPage, addRow(newPage, row, jet::slotflag::kOverflowTarget)};
    addToOwnedMap(table, newPage);
    const jet::RowExtent e = jet::rowExtent(jet::Bytes(page(at.page), jet::kPageSize), at.row);
    put32(page(at.page) + e.start, rowPointer(target));
    setSlotFlags(at, jet::slotflag::kOverflowStub);
}

void FixturePatch::setColumnType(const std::string& table, const std::string& columnName, std::uint8_t type)
{
    const auto def = open().tableDef(table);
    const jet::Column* column = def->findColumn(columnName);
    const std::uint8_t* t = page(def->firstPage());
    // Column descriptors follow the 63-byte header and 12 bytes for each real index (their count
    // is at 51). The type is the first byte of the column's 25-byte descriptor.
    const std::size_t descriptors = 63 + 12 * get32(t + 51);
    page(def->firstPage())[descriptors + 25 * column->descriptorIndex] = type;
}

void FixturePatch::growDefinition(const std::string& table, int count)
{
    const auto def = open().tableDef(table);
    if (def->pages().size() != 1)
        throw std::runtime_error("only single-page definitions are grown");
    const std::uint32_t first = def->firstPage();
    std::uint8_t* t = page(first);
    const std::vector<std::uint8_t> old(t, t + get32(t + 8));
    const std::size_t columns = get16(t + 45);
    const std::size_t descriptors = 63 + 12 * get32(t + 51);
    // Each name is a u16 byte length followed by its text, so the end of the names is found by
    // walking them one by one.
    std::size_t namesEnd = descriptors + 25 * columns;
    for (std::size_t i = 0; i < columns; ++i)
        namesEnd += 2 + get16(t + namesEnd);

    // The new definition is laid out as: header and old descriptors, new descriptors, old names,
    // new names, then whatever followed the names, unchanged.
    std::vector<std::uint8_t> buf(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(descriptors + 25 * columns));
    const std::uint16_t maxColumns = get16(t + 41);
    const std::uint16_t varColumns = get16(t + 43);
    for (int i = 0; i < count; ++i) {
        std::vector<std::uint8_t> d(25, 0);
        d[0] = 0x0A;                                         // text
        put32(d.data() + 1, 0x659);
        // New column numbers and variable slots continue from the current maximum and variable
        // count, so the i-th new column gets maxColumns + i.
        put16(d.data() + 5, maxColumns + i);                 // column number
        put16(d.data() + 7, varColumns + i);                 // variable slot
        put16(d.data() + 9, maxColumns + i);
        put16(d.data() + 11, 0x409);
        d[15] = 0x02;                                        // variable, updatable
        d[16] = 0x01;
        put16(d.data() + 23, 510);
        buf.insert(buf.end(), d.begin(), d.end());
    }
    buf.insert(buf.end(), old.begin() + static_cast<std::ptrdiff_t>(descriptors + 25 * columns),
               old.begin() + static_cast<std::ptrdiff_t>(namesEnd));
    for (int i = 0; i < count; ++i) {
        std::u16string name = u"Added column with a long name for a multi-page definition ";
        name += static_cast<char16_t>(u'A' + i % 26);
        // The two suffix letters keep the names distinct: i = 27 gives "Bb".
        name += static_cast<char16_t>(u'a' + i / 26);
        append16(buf, static_cast<std::uint32_t>(name.size() * 2));
        const auto text = ucs2Text(name);
        buf.insert(buf.end(), text.begin(), text.end());
    }
    buf.insert(buf.end(), old.begin() + static_cast<std::ptrdiff_t>(namesEnd), old.end());
    put32(buf.data() + 8, static_cast<std::uint32_t>(buf.size()));
    put16(buf.data() + 41, maxColumns + count);
    put16(buf.data() + 43, varColumns + count);
    put16(buf.data() + 45, static_cast<std::uint32_t>(columns + count));

    // First page: the first 4096 bytes; continuation pages: 4088 bytes each after their 8-byte header.
    std::size_t pos = std::min<std::size_t>(buf.size(), jet::kPageSize);
    // t is used only before the loop. Appending pages resizes m_bytes and can move it, so every
    // later page is fetched again through page().
    std::fill(t, t + jet::kPageSize, 0);
    std::copy(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(pos), page(first));
    std::uint32_t previous = first;
    while (pos < buf.size()) {
        const auto number = static_cast<std::uint32_t>(m_bytes.size() / jet::kPageSize);
        m_bytes.resize(m_bytes.size() + jet::kPageSize, 0);
        std::uint8_t* p = page(number);
        p[0] = 0x02;
        p[1] = 0x01;
        const std::size_t take = std::min(buf.size() - pos, jet::kPageSize - 8);
        std::copy(buf.begin() + static_cast<std::ptrdiff_t>(pos), buf.begin() + static_cast<std::ptrdiff_t>(pos + take),
                  p + 8);
        put16(p + 2, static_cast<std::uint32_t>(jet::kPageSize - 8 - take - 8));
        // Offset 4 of each page holds the number of the next definition page, chaining every
        // continuation page from the first.
        put32(page(previous) + 4, number);
        previous = number;
        pos += take;
    }
    put16(page(first) + 2, 0);
}

}  // namespace jettest
