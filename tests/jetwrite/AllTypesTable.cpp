/*
 * Turns the Settings table of a copied file into a table with one column of each type by rewriting
 * its pages in place. A read-only Database first supplies the definition page number, the data
 * pages listed in its owned-pages map, the first 63 bytes of the definition, and a copy of the map
 * page. That Database is closed before anything is written. Four empty inline maps are then added
 * to the map page, a new definition page that points at them is built from the column plans, and
 * each data page is emptied. The map page is written first because the definition stores
 * references to its new slots.
 */
#include "AllTypesTable.h"

#include "jet/format/DataPageEdit.h"
#include "jet/Database.h"
#include "jet/format/UsageMap.h"
#include "support/LittleEndian.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace jetwrite {

namespace {

// Describes one column's 25-byte descriptor. fixedOffset and length place fixed columns one after
// another (ID 0–3, B 4, I 5–6, up to G 39–54). varIndex orders the variable columns Txt, M, O and
// Bin as 0–3.
struct ColumnPlan {
    const char* name;
    std::uint8_t type;
    std::uint8_t flags;
    std::uint16_t fixedOffset;
    std::uint16_t length;
    int varIndex;  // -1 for fixed columns
    bool text;
};

using korvex::test::put16;
using korvex::test::put32;

// Writes one 4096-byte page in place, without truncating the file. The page number is widened
// before the multiply so large page numbers cannot overflow 32 bits.
void writePage(const std::string& path, std::uint32_t number, const std::vector<std::uint8_t>& page)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(number) * 4096);
    f.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

void makeAllTypesTable(const std::string& path)
{
    std::uint32_t tdefPage = 0;
    std::vector<std::uint32_t> dataPages;
    std::vector<std::uint8_t> header;
    std::uint32_t mapPage = 0;
    jet::Page maps{};
    {
        jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
        auto def = db.tableDef(kAllTypesTable);
        // Only a one-page definition is handled, because the rewrite below emits exactly one
        // definition page.
        if (def->pages().size() != 1)
            throw std::runtime_error("expected a one-page definition");
        tdefPage = def->firstPage();
        dataPages = jet::readUsageMap(db.pages(), def->ownedPagesMap()).pages;
        const jet::PagePtr page = db.pages().page(tdefPage);
        // Keeps the 63-byte page header; the column descriptors start right after it.
        header.assign(page->begin(), page->begin() + 63);
        mapPage = def->ownedPagesMap().page;
        maps = *db.pages().page(mapPage);
    }
    // Owned and free-space maps of the memo and the OLE column's long-value
    // pages, as new empty inline maps beside the table's own maps.
    std::uint32_t lvMaps[4] = {};
    // Each map reference packs the map page number above an 8-bit slot, e.g. map page 5, slot 3
    // gives 0x503.
    for (std::uint32_t& prp : lvMaps) {
        std::vector<std::uint8_t> row(69, 0);
        const auto slot = jet::appendRow(maps, row);
        if (!slot)
            throw std::runtime_error("no room for long-value maps");
        prp = (mapPage << 8) | *slot;
    }
    writePage(path, mapPage, std::vector<std::uint8_t>(maps.begin(), maps.end()));
    const ColumnPlan columns[] = {
        {"ID", 0x04, 0x07, 0, 4, -1, false},   {"B", 0x02, 0x03, 4, 1, -1, false},
        {"I", 0x03, 0x03, 5, 2, -1, false},    {"L", 0x04, 0x03, 7, 4, -1, false},
        {"C", 0x05, 0x03, 11, 8, -1, false},   {"S", 0x06, 0x03, 19, 4, -1, false},
        {"D", 0x07, 0x03, 23, 8, -1, false},   {"T", 0x08, 0x03, 31, 8, -1, false},
        {"Y", 0x01, 0x03, 0, 1, -1, false},    {"G", 0x0F, 0x03, 39, 16, -1, false},
        {"Txt", 0x0A, 0x02, 0, 40, 0, true},   {"M", 0x0C, 0x02, 0, 0, 1, true},
        {"O", 0x0B, 0x02, 0, 0, 2, false},     {"Bin", 0x09, 0x02, 0, 16, 3, false},
    };
    // 14 plans, so the descriptors take 350 bytes and end at offset 413.
    constexpr std::uint16_t kColumns = sizeof columns / sizeof columns[0];

    std::vector<std::uint8_t> tdef(header);
    tdef.resize(4096, 0);
    std::size_t pos = 63;
    for (std::uint16_t i = 0; i < kColumns; ++i) {
        const ColumnPlan& s = columns[i];
        tdef[pos] = s.type;
        put32(tdef, pos + 1, 0x659);
        put16(tdef, pos + 5, i);
        put16(tdef, pos + 7, static_cast<std::uint16_t>(s.varIndex < 0 ? 0 : s.varIndex));
        put16(tdef, pos + 9, i);
        put32(tdef, pos + 11, 0x0409);
        tdef[pos + 15] = s.flags;
        tdef[pos + 16] = s.text ? 0x01 : 0x00;
        put16(tdef, pos + 21, s.fixedOffset);
        put16(tdef, pos + 23, s.length);
        pos += 25;
    }
    // Each name is stored as a byte length and then each character followed by a zero byte, so
    // "Txt" gets length 6 and 6 bytes.
    for (const ColumnPlan& s : columns) {
        const std::string name = s.name;
        put16(tdef, pos, static_cast<std::uint16_t>(2 * name.size()));
        pos += 2;
        for (char c : name) {
            tdef[pos++] = static_cast<std::uint8_t>(c);
            tdef[pos++] = 0;
        }
    }
    // Columns 11 and 12 are M and O. Each gets a 10-byte entry with its owned map and its
    // free-space map from lvMaps.
    for (std::uint16_t column : {std::uint16_t{11}, std::uint16_t{12}}) {
        put16(tdef, pos, column);
        put32(tdef, pos + 2, lvMaps[2 * (column - 11)]);
        put32(tdef, pos + 6, lvMaps[2 * (column - 11) + 1]);
        pos += 10;
    }
    tdef[pos++] = 0xFF;
    tdef[pos++] = 0xFF;
    // Offset 2 receives the free bytes left after the definition and 8 more. Offset 8 holds the
    // definition length.
    put16(tdef, 2, static_cast<std::uint16_t>(4096 - pos - 8));
    put32(tdef, 4, 0);
    put32(tdef, 8, static_cast<std::uint32_t>(pos));
    put32(tdef, 16, 0);  // rows
    put32(tdef, 20, 0);  // last autonumber
    put16(tdef, 41, kColumns);
    // 4 equals the number of plans with a varIndex.
    put16(tdef, 43, 4);
    put16(tdef, 45, kColumns);
    put32(tdef, 47, 0);
    put32(tdef, 51, 0);
    writePage(path, tdefPage, tdef);

    // Empties every page the table owns, keeping it owned by the new definition. Old rows vanish,
    // which matches the zero row count and autonumber set above.
    for (std::uint32_t p : dataPages) {
        std::vector<std::uint8_t> page(4096, 0);
        page[0] = 0x01;
        page[1] = 0x01;
        put16(page, 2, 4096 - 14);
        put32(page, 4, tdefPage);
        writePage(path, p, page);
    }
}

}  // namespace jetwrite
