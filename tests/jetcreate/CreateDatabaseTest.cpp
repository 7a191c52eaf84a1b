// The empty database: the layout the Jet engine writes, read back by this
// engine; and the refusal to overwrite.

#include "CreateFixture.h"

#include "jet/Check.h"
#include "jet/CreateDatabase.h"
#include "jet/table/CreateErrors.h"
#include "jet/Database.h"
#include "jet/Error.h"
#include "jet/io/MemoryPageSource.h"
#include "jet/format/PutBytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies length bytes from offset within the given page; callers must keep page * kPageSize +
// offset + length within the image.
Bytes slice(const Bytes& file, std::size_t page, std::size_t offset, std::size_t length)
{
    const auto from = file.begin() + static_cast<std::ptrdiff_t>(page * jet::kPageSize + offset);
    return Bytes(from, from + static_cast<std::ptrdiff_t>(length));
}

// A page's free space is the 16-bit field at its byte 2.
std::uint16_t freeSpace(const Bytes& file, std::size_t page) { return jet::get16(&file[page * jet::kPageSize + 2]); }

TEST(CreateDatabase, PagesAsTheJetEngineWritesThem)
{
    const Bytes image = jet::emptyDatabaseImage();
    // Sixteen pages, 0 to 15, each kPageSize bytes.
    ASSERT_EQ(image.size(), 16 * jet::kPageSize);
    EXPECT_EQ(slice(image, 0, 0, 20), Bytes({0x00, 0x01, 0x00, 0x00, 'S', 't', 'a', 'n', 'd', 'a', 'r', 'd', ' ', 'J',
                                             'e', 't', ' ', 'D', 'B', 0x00}));
    EXPECT_EQ(slice(image, 0, 0x98, 8), Bytes({0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0x00}));
    EXPECT_EQ(slice(image, 0, 0xE00, 4), Bytes({0x01, 0x01, 0x00, 0x01}));
    EXPECT_EQ(slice(image, 0, 0xFFE, 2), Bytes({0x00, 0x01}));

    // Page 1: global map (pages 0-15 in use, the rest free) and the unknown second map.
    EXPECT_EQ(slice(image, 1, 0, 18), Bytes({0x01, 0x01, 0x64, 0x0F, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0xBB,
                                              0x0F, 0x76, 0x0F}));
    // 69 bytes of 0xFF with the first seven cleared; 0xFBB + 69 = 0x1000, so the map ends exactly
    // at the end of page 1.
    Bytes global(69, 0xFF);
    std::fill(global.begin(), global.begin() + 7, 0x00);
    EXPECT_EQ(slice(image, 1, 0xFBB, 69), global);

    // Definition lengths and their pages' free space.
    const std::pair<std::size_t, std::uint32_t> definitions[] = {{2, 1050}, {3, 335}, {4, 525}, {5, 813}};
    for (const auto& [page, length] : definitions) {
        EXPECT_EQ(jet::get32(&image[page * jet::kPageSize + 8]), length) << "page " << page;
        EXPECT_EQ(freeSpace(image, page), 4096 - length - 8) << "page " << page;
    }
    EXPECT_EQ(freeSpace(image, 6), 1881);   // 31 usage-map rows
    EXPECT_EQ(freeSpace(image, 14), 3400);  // 8 catalog rows
    EXPECT_EQ(freeSpace(image, 15), 3746);  // 16 permission rows
    // MSysObjects owned map (page 6 row 0) holds page 14: byte 5 + 14/8, bit 6.
    EXPECT_EQ(image[6 * jet::kPageSize + 4096 - 69 + 6], 0x40);

    // The first permission row, byte for byte, and the Id index's first entry (MSysObjects, row 4 of page 14).
    const std::uint16_t slot0 = jet::get16(&image[15 * jet::kPageSize + 14]);
    EXPECT_EQ(slice(image, 15, slot0, 4096 - slot0),
              Bytes({0x04, 0x00, 0x02, 0, 0, 0, 0x00, 0x00, 0x06, 0x00, 0x64, 0x8B, 0x0C, 0x00, 0x0A, 0x00, 0x01,
                     0x00, 0x07}));
    EXPECT_EQ(slice(image, 8, 0x1E0, 9), Bytes({0x7F, 0x80, 0x00, 0x00, 0x02, 0x00, 0x00, 0x0E, 0x04}));
    // Pages 10 to 13 share an 8-byte header that differs only in byte 4: 4 for page 10 and 5 for
    // pages 11 to 13.
    for (std::size_t page = 10; page <= 13; ++page)
        EXPECT_EQ(slice(image, page, 0, 8), Bytes({0x04, 0x01, 0x20, 0x0E, static_cast<std::uint8_t>(page < 11 ? 4 : 5),
                                                   0, 0, 0}))
            << "page " << page;
}

TEST(CreateDatabase, OwnReaderSeesTheSystemTablesAndNoUserTable)
{
    // The image is read from memory, so no file is written.
    jet::Database db = jet::Database::open(std::make_unique<jet::MemoryPageSource>(jet::emptyDatabaseImage()));
    EXPECT_EQ(db.header().sortOrder, 0x0409);
    // created is a day count with a fraction; 1e-4 of a day is about 8.6 seconds.
    EXPECT_NEAR(db.header().created, 42329.9448, 1e-4);
    // No user tables, so tableNames is empty while the catalog holds eight entries.
    EXPECT_TRUE(db.tableNames().empty());
    EXPECT_EQ(db.catalog().entries().size(), 8u);
    for (const char* table : {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"})
        EXPECT_NE(db.catalog().findTable(table), nullptr) << table;
    // The 16 rows are the permission rows checked on page 15 above.
    EXPECT_EQ(db.tableDef("MSysACEs")->rowCount(), 16u);
    EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
}

TEST(CreateDatabase, AFolderThatIsNotThereIsAnIoErrorWithItsReason)
{
    // The missing folder is never created, so the parent of new.mdb does not exist.
    jetcreate::TempFolder folder;
    try {
        jet::createDatabase(folder.file("missing") + "/new.mdb");
        FAIL() << "created a file in a folder that does not exist";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kIo);
        // The OS error number is kept in osError, and the description includes strerror's text for
        // it.
        EXPECT_EQ(e.osError(), ENOENT);
        EXPECT_NE(e.description().find(std::strerror(ENOENT)), std::string::npos) << e.description();
    }
}

TEST(CreateDatabase, RefusesToOverwriteAFile)
{
    jetcreate::TempFolder folder;
    const std::string path = folder.file("taken.mdb");
    // Known content, read back after the refusal, shows the file was left untouched.
    std::ofstream(path) << "precious";
    try {
        jet::createDatabase(path);
        FAIL() << "an existing file was overwritten";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kDatabaseExists);
    }
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
}

}  // namespace
