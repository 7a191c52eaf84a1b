// The structure check notices each kind of damage it is meant to find.

#include "WriteFixture.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/format/DataPage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using jetwrite::TempCopy;

struct Located {
    std::uint32_t tdefPage;
    std::uint32_t indexRoot;       // PrimaryKey
    std::uint64_t indexMapBits;    // file offset of the PK index map's bitmap
    std::uint32_t indexMapStart;   // first page of that map
    std::uint64_t globalBits;      // file offset of the global map's bitmap
    std::uint64_t firstSlot;       // file offset of slot 0 of the table's first data page
};

Located locate(const std::string& path)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    const auto def = db.tableDef("ReceivedData");
    Located l{};
    l.tdefPage = def->firstPage();
    for (const jet::Index& x : def->indexes())
        if (x.isPrimaryKey()) {
            const jet::RealIndex& r = def->realIndexes()[x.realIndex];
            l.indexRoot = r.rootPage;
            const jet::RowBytes map = jet::readRow(db.pages(), r.usageMap.page, r.usageMap.row, "map");
            EXPECT_EQ(map.bytes.u8(0), 0) << "expected an inline index map";
            l.indexMapStart = map.bytes.u32(1);
            l.indexMapBits = std::uint64_t{r.usageMap.page} * 4096 + map.extent.start + 5;
        }
    const jet::RowBytes global = jet::readRow(db.pages(), 1, 0, "global map");
    l.globalBits = 4096 + global.extent.start + 5;
    jet::Cursor c = db.openCursor("ReceivedData");
    l.firstSlot = std::uint64_t{c.rowId().page} * 4096 + jet::kDataPageHeader;
    return l;
}

void patch(const std::string& path, std::uint64_t offset, const std::function<void(unsigned char&)>& change)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(offset));
    char c = 0;
    f.get(c);
    auto byte = static_cast<unsigned char>(c);
    change(byte);
    f.seekp(static_cast<std::streamoff>(offset));
    f.put(static_cast<char>(byte));
}

void setBit(const std::string& path, std::uint64_t bits, std::uint32_t k, bool on)
{
    patch(path, bits + k / 8, [&](unsigned char& b) {
        b = static_cast<unsigned char>(on ? (b | (1u << (k % 8))) : (b & ~(1u << (k % 8))));
    });
}

TEST(CheckStructure, FindsEachKindOfDamage)
{
    TempCopy file("event-text.bws");
    {
        jet::Connection db = jet::Connection::open(file.path());
        jet::Recordset rs = db.openRecordset("ReceivedData");
        rs.setSyncEachUpdate(false);
        for (int i = 0; i < 50; ++i) {
            rs.addNew();
            rs.setField("Section", jet::Value::text("1"));
            rs.setField("Board", jet::Value::int32(i));
            rs.update();
        }
    }
    const Located at = locate(file.path());
    struct Damage {
        const char* name;
        std::function<void(const std::string&)> apply;
        const char* reported;
    };
    const Damage damages[] = {
        {"AutoNumber behind the rows",
         [&](const std::string& p) { patch(p, std::uint64_t{at.tdefPage} * 4096 + 20, [](unsigned char& b) { b = 10; }); },
         "last AutoNumber is 10 but a row holds 50"},
        {"page in use marked free", [&](const std::string& p) { setBit(p, at.globalBits, at.tdefPage, true); },
         "is in use but marked free"},
        {"index page missing from its map",
         [&](const std::string& p) { setBit(p, at.indexMapBits, at.indexRoot - at.indexMapStart, false); },
         "missing from the index's usage map"},
        {"deleted row still indexed",
         [&](const std::string& p) { patch(p, at.firstSlot + 1, [](unsigned char& b) { b |= 0xC0; }); },
         "matches no row with that key"},
    };
    const std::vector<unsigned char> good = jetwrite::fileBytes(file.path());
    {
        jet::Database db = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
        ASSERT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
    }
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        {
            std::ofstream restore(file.path(), std::ios::binary | std::ios::trunc);
            restore.write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
        }
        d.apply(file.path());
        jet::Database db = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
        const std::vector<std::string> problems = jet::checkDatabase(db);
        const bool found = std::any_of(problems.begin(), problems.end(),
                                       [&](const std::string& p) { return p.find(d.reported) != std::string::npos; });
        EXPECT_TRUE(found) << ::testing::PrintToString(problems);
    }
}

}  // namespace
