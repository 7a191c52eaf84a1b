/*
 * Builds the sixteen-page image of an empty database in memory and writes it out as a new file.
 * The fixed pages (header, global usage map, the four system table definitions, their usage-map
 * page, empty index leaves and two empty data pages) are laid into a zeroed buffer; the buffer is
 * then opened as a Database over MemoryStorage, and the catalog and permission rows are appended
 * in one WriteTransaction, so that the ordinary row and index code writes them and their index
 * entries. createDatabase writes the finished image under a temporary name, syncs it and links it
 * to its final name.
 */
#include "jet/CreateDatabase.h"

#include "jet/table/BatchRowAppend.h"
#include "jet/table/CreateErrors.h"
#include "jet/format/DataPageEdit.h"
#include "jet/Error.h"
#include "jet/format/Header.h"
#include "jet/index/IndexPage.h"
#include "jet/io/MemoryStorage.h"
#include "jet/format/PutBytes.h"
#include "jet/format/UsageMap.h"
#include "jet/table/SystemTableLayouts.h"
#include "jet/table/TableDefEncode.h"
#include "jet/io/WriteTransaction.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

namespace {

using namespace systables;

// Page 0 before masking, offsets 0x00-0x9F, as the Jet engine writes it. The
// creation date at 0x72 is 2015-11-21 22:40; the empty password at 0x42 is
// the date mask (59 A5 00 00) ten times.
constexpr std::uint8_t kHeaderStart[0xA0] = {
    0x00, 0x01, 0x00, 0x00, 0x53, 0x74, 0x61, 0x6E, 0x64, 0x61, 0x72, 0x64, 0x20, 0x4A, 0x65, 0x74,
    0x20, 0x44, 0x42, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE4, 0x04, 0x00, 0x00,
    0x00, 0x00, 0x59, 0xA5, 0x00, 0x00, 0x59, 0xA5, 0x00, 0x00, 0x59, 0xA5, 0x00, 0x00, 0x59, 0xA5,
    0x00, 0x00, 0x59, 0xA5, 0x00, 0x00, 0x59, 0xA5, 0x00, 0x00, 0x59, 0xA5, 0x00, 0x00, 0x59, 0xA5,
    0x00, 0x00, 0x59, 0xA5, 0x00, 0x00, 0x59, 0xA5, 0x00, 0x00, 0x1C, 0x26, 0x00, 0x00, 0x09, 0x04,
    0x00, 0x00, 0x3E, 0x85, 0xD3, 0x3B, 0x3E, 0xAB, 0xE4, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x54, 0x06, 0x00, 0x00, 0x34, 0x2E, 0x30, 0x00,
};

// DateCreate and DateUpdate of the catalog rows, as Jet stores them.
constexpr std::uint8_t kCatalogDate[8] = {0x4E, 0xFB, 0xD3, 0x3B, 0x3E, 0xAB, 0xE4, 0x40};

// Length of every usage-map row; createTable builds its map rows with the same length.
constexpr std::size_t kMapRowLength = 69;

// Catalog ids of the root and the three containers; the system tables get their definition page
// numbers as ids instead.
constexpr std::int32_t kRootId = 0x0F000000;
constexpr std::int32_t kTablesId = 0x0F000001;
constexpr std::int32_t kDatabasesId = 0x0F000002;
constexpr std::int32_t kRelationshipsId = 0x0F000003;
// The database object, a child of the Databases container; readSecurity later takes a new table's
// owner from this row.
constexpr std::int32_t kMSysDbId = 0x10000000;
// Set on every catalog row written here; built through an unsigned literal because the value lies
// outside the signed 32-bit range.
constexpr std::int32_t kSystemFlags = static_cast<std::int32_t>(0x80000000u);

// Owner identities stored in the catalog rows; catalogRows holds them by reference, so they must
// outlive the rows being built.
const Blob kOwnerSid{0x65, 0x89};
const Blob kAdminSid{0x64, 0x8B};

// The prefix is copied, the region from kMaskStart is XORed with kHeaderMask, and only then are
// the commit-state words written, so those words are stored as put16 writes them: 0x0101 first,
// 0x0100 in each of the others.
Page headerPage()
{
    Page page{};
    std::memcpy(page.data(), kHeaderStart, sizeof kHeaderStart);
    for (std::size_t i = 0; i < kHeaderMask.size(); ++i)
        page[dbheader::kMaskStart + i] ^= kHeaderMask[i];
    put16(page.data() + dbheader::kCommitState, 0x0101);
    for (std::size_t i = 1; i < dbheader::kCommitStateWords; ++i)
        put16(page.data() + dbheader::kCommitState + 2 * i, 0x0100);
    return page;
}

// Sets the bit for each listed page in the bitmap that starts kInlineBits bytes into the row: page
// 10 sets bit 2 of byte kInlineBits + 1. Every page must fall within the row's 69 bytes.
std::vector<std::uint8_t> inlineMap(const std::vector<std::uint32_t>& pages)
{
    std::vector<std::uint8_t> row(kMapRowLength, 0);
    for (std::uint32_t p : pages)
        row[usagemap::kInlineBits + p / 8] |= static_cast<std::uint8_t>(1u << (p % 8));
    return row;
}

// The first row marks pages in use with cleared bits: the bytes before the bitmap and the
// kPageCount / 8 bitmap bytes covering the file's pages are zero, every later bit is set. The
// second row is all zero.
Page globalMapPage()
{
    Page page{};
    initDataPage(page, 1);
    std::vector<std::uint8_t> global(kMapRowLength, 0xFF);
    std::fill(global.begin(), global.begin() + usagemap::kInlineBits + kPageCount / 8, 0x00);  // pages 0-15 in use
    appendRow(page, global);
    appendRow(page, std::vector<std::uint8_t>(kMapRowLength, 0));
    return page;
}

// One row per map, in map-row order, each listing the pages mapRowPages gives for that row.
Page usageMapPage()
{
    Page page{};
    initDataPage(page, 0);
    for (std::uint16_t row = 0; row < kMapRows; ++row)
        appendRow(page, inlineMap(mapRowPages(row)));
    return page;
}

// An index leaf with no entries, tied to the definition page of the table it indexes.
Page emptyLeaf(std::uint32_t number, std::uint32_t tdefPage)
{
    IndexPage leaf;
    leaf.leaf = true;
    leaf.tdefPage = tdefPage;
    const IndexPageImage image = leaf.encode(number);
    Page page{};
    std::copy(image.begin(), image.end(), page.begin());
    return page;
}

void place(std::vector<std::uint8_t>& bytes, std::uint32_t number, const Page& page)
{
    std::memcpy(bytes.data() + std::size_t{number} * kPageSize, page.data(), kPageSize);
}

// Only the first page of the encoded definition is placed, so each system table's definition must
// fit on one page.
void placeDefinition(std::vector<std::uint8_t>& bytes, std::uint32_t number, const TableLayout& layout)
{
    const std::vector<Page> pages = tableDefinitionPages(encodeTableDefinition(layout), {number});
    place(bytes, number, pages.front());
}

// Catalog rows for the three containers, the database object and the four system tables, each with
// the same creation and update date.
std::vector<RowValues> catalogRows()
{
    double date = 0;
    // The eight bytes are taken as a host double, so the host's byte order must match the file's.
    std::memcpy(&date, kCatalogDate, sizeof date);
    struct Object {
        std::int32_t id;
        std::int32_t parent;
        const char* name;
        std::int16_t type;
        const Blob& owner;
    };
    // readSecurity finds the Tables container as the type-3 row under the root and the owner in
    // the type-2 row named MSysDb, so both must stay in this list.
    const Object objects[] = {
        {kTablesId, kRootId, "Tables", 3, kOwnerSid},
        {kDatabasesId, kRootId, "Databases", 3, kOwnerSid},
        {kRelationshipsId, kRootId, "Relationships", 3, kOwnerSid},
        {kMSysDbId, kDatabasesId, "MSysDb", 2, kAdminSid},
        {kObjectsPage, kTablesId, "MSysObjects", 1, kOwnerSid},
        {kAcesPage, kTablesId, "MSysACEs", 1, kOwnerSid},
        {kQueriesPage, kTablesId, "MSysQueries", 1, kOwnerSid},
        {kRelationshipsPage, kTablesId, "MSysRelationships", 1, kOwnerSid},
    };
    std::vector<RowValues> rows;
    for (const Object& o : objects)
        rows.push_back({{"Id", Value::int32(o.id)},
                        {"ParentId", Value::int32(o.parent)},
                        {"Name", Value::text(o.name)},
                        {"Type", Value::int16(o.type)},
                        {"DateCreate", Value::dateTime(date)},
                        {"DateUpdate", Value::dateTime(date)},
                        {"Owner", Value::binary(o.owner)},
                        {"Flags", Value::int32(kSystemFlags)}});
    return rows;
}

std::vector<RowValues> permissionRows()
{
    struct Ace {
        std::int32_t object;
        Blob sid;
        std::int32_t acm;
        bool inheritable;
    };
    // Three of these rows belong to the Tables container; createTable copies each of their
    // identities into a permission row for every new table.
    const Ace aces[] = {
        {kObjectsPage, {0x64, 0x8B}, 0x60000, false},   {kAcesPage, {0x64, 0x8B}, 0x60000, false},
        {kQueriesPage, {0x64, 0x8B}, 0x60000, false},   {kRelationshipsPage, {0x64, 0x8B}, 0xE0000, false},
        {kTablesId, {0x65, 0x8E}, 0xF00FE, true},       {kTablesId, {0x64, 0x8B}, 0x60001, false},
        {kRelationshipsId, {0x65, 0x8E}, 0xF00FE, true}, {kRelationshipsId, {0x64, 0x8B}, 0x60001, false},
        {kDatabasesId, {0x64, 0x8B}, 0x60000, false},   {kMSysDbId, {0x64, 0x8B}, 0x6000E, false},
        {kMSysDbId, {0x65, 0x8B}, 0x0000E, false},      {kQueriesPage, {0x65, 0x8B}, 0x00014, false},
        {kRelationshipsPage, {0x65, 0x8B}, 0x00014, false}, {kObjectsPage, {0x65, 0x8B}, 0x00014, false},
        {kTablesId, {0x65, 0x8B}, 0xFFEFF, true},       {kRelationshipsId, {0x65, 0x8B}, 0xFFFFF, true},
    };
    std::vector<RowValues> rows;
    for (const Ace& a : aces)
        rows.push_back({{"ObjectId", Value::int32(a.object)},
                        {"SID", Value::binary(a.sid)},
                        {"ACM", Value::int32(a.acm)},
                        {"FInheritable", Value::boolean(a.inheritable)}});
    return rows;
}

}  // namespace

std::vector<std::uint8_t> emptyDatabaseImage()
{
    // Every page not placed below stays all zero.
    std::vector<std::uint8_t> bytes(std::size_t{kPageCount} * kPageSize, 0);
    place(bytes, 0, headerPage());
    place(bytes, 1, globalMapPage());
    placeDefinition(bytes, kObjectsPage, objects());
    placeDefinition(bytes, kAcesPage, aces());
    placeDefinition(bytes, kQueriesPage, queries());
    placeDefinition(bytes, kRelationshipsPage, relationships());
    place(bytes, kMapPage, usageMapPage());
    place(bytes, 7, emptyLeaf(7, kObjectsPage));
    place(bytes, 8, emptyLeaf(8, kObjectsPage));
    place(bytes, 9, emptyLeaf(9, kAcesPage));
    place(bytes, 10, emptyLeaf(10, kQueriesPage));
    // MSysRelationships gets three empty leaves (11 to 13), MSysObjects two (7 and 8), MSysACEs
    // and MSysQueries one each.
    for (std::uint32_t p = 11; p <= 13; ++p)
        place(bytes, p, emptyLeaf(p, kRelationshipsPage));
    // Only MSysObjects and MSysACEs receive rows, so only they get an empty data page ready to
    // take them.
    Page data{};
    initDataPage(data, kObjectsPage);
    place(bytes, kObjectsDataPage, data);
    initDataPage(data, kAcesPage);
    place(bytes, kAcesDataPage, data);

    // The system rows go in through the ordinary row and index code, which
    // keeps them and their index entries exactly as every reader expects.
    Database db = Database::open(std::make_unique<MemoryStorage>(bytes));
    // Taken before the transaction so the committed bytes can be read back from the same storage
    // afterwards.
    auto& storage = static_cast<MemoryStorage&>(db.source());
    {
        // A zero lock wait; the image exists only in this process's memory.
        WriteTransaction transaction(db, std::chrono::milliseconds(0), false);
        const TableDef objectsDef = TableDef::read(db.pages(), kObjectsPage, "MSysObjects");
        const TableDef acesDef = TableDef::read(db.pages(), kAcesPage, "MSysACEs");
        appendRowsInBatch(transaction.batch(), objectsDef, catalogRows());
        appendRowsInBatch(transaction.batch(), acesDef, permissionRows());
        // The rows must land in the pages already laid out: a batch that would grow the file
        // beyond kPageCount pages throws, and no image is returned.
        if (transaction.batch().pageCountAfter() != kPageCount)
            throw Error(err::kCorrupt, "the system rows of a new database did not fit their pages");
        transaction.commit();
    }
    // Read after the transaction's block has ended.
    return storage.bytes();
}

void createDatabase(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = emptyDatabaseImage();
    // lstat, so a symbolic link already standing at path counts as taken even when it points
    // nowhere.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        throw Error(err::kDatabaseExists, "database already exists: " + path);

    // Written whole under a temporary name and flushed, then given its name
    // in one step that fails if the name was taken meanwhile: nobody ever
    // sees a part of the file, and a kill leaves at most the temporary file.
    const std::string temporary = path + ".korvex-new";
    ::unlink(temporary.c_str());
    // The unlink just before clears a temporary file a killed run left behind; O_EXCL then
    // requires this open to create the file afresh.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        // ENOSPC becomes the disk-full error, every other failure the I/O error, with the OS error
        // number kept.
        throw Error(error == ENOSPC ? err::kDiskFull : err::kIo, "cannot create " + path + ": " + std::strerror(error))
            .withOsError(error);
    }
    int error = 0;
    try {
        PosixFile file(fd, temporary, true);
        file.write(0, bytes.data(), bytes.size());
        file.sync();
    } catch (const Error& e) {
        ::unlink(temporary.c_str());
        // The temporary file is removed and the same error number and OS error are rethrown with
        // the target path in the text.
        throw Error(e.number(), "cannot create " + path + ": " + e.description()).withOsError(e.osError());
    }
    // link fails with EEXIST when path exists, unlike rename, which would replace it; this closes
    // the gap left since the lstat check.
    if (::link(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    ::unlink(temporary.c_str());
    // The temporary name has been removed whether the link worked or not; on success the data
    // lives on under path alone.
    if (error == EEXIST)
        throw Error(err::kDatabaseExists, "database already exists: " + path);
    if (error != 0)
        throw Error(err::kIo, "cannot create " + path + ": " + std::strerror(error)).withOsError(error);
    // The folder keeps its trailing slash: "ev/new.mdb" gives "ev/", a bare "new.mdb" gives ".".
    // Syncing it makes the new name durable; a folder that cannot be opened is skipped.
    const std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.find_last_of('/') + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace jet
