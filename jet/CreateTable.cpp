/*
 * Checks a table design, turns it into a TableLayout, and adds the table to an open database in
 * one WriteTransaction. planTable validates names, counts and types and assigns column numbers,
 * fixed offsets, variable slots and usage-map rows. createTable runs it once with placeholder
 * pages, so a bad design fails before any lock is taken, and again with the real page numbers once
 * the transaction holds the file. The new pages are appended in a planned order, each allocation
 * checked against its planned number; then the catalog row and the permission rows copied from the
 * Tables container are appended and the transaction is committed.
 */
#include "jet/CreateTable.h"

#include "jet/table/BatchRowAppend.h"
#include "jet/table/CreateErrors.h"
#include "jet/format/DataPageEdit.h"
#include "jet/Error.h"
#include "jet/io/FileLock.h"
#include "jet/io/WriteTransaction.h"
#include "jet/index/IndexKey.h"
#include "jet/index/IndexPage.h"
#include "jet/table/TableDefEncode.h"
#include "jet/format/TextEncode.h"
#include "jet/format/UsageMapEdit.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>

namespace jet {

namespace {

// Counted in UTF-16 units, not bytes.
constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kMaxColumns = 255;
constexpr std::size_t kMaxIndexColumns = 10;
constexpr std::size_t kMapRowLength = 69;
// Map rows that fit one page: 69 bytes each plus a 2-byte slot.
constexpr std::size_t kMaxMapRows = (kPageSize - 14) / (kMapRowLength + 2);
// The same value as the root id of a new database, so the containers are the rows with this
// parent.
constexpr std::int32_t kContainerParent = 0x0F000000;
// ACM value written in every permission row of a new table.
constexpr std::int32_t kFullTableRights = 0xFFFFF;

// Lowers A-Z and the Latin-1 capitals U+00C0 to U+00DE except U+00D7, e.g. U+00C9 becomes U+00E9;
// every name comparison here uses it, so "Round" and "ROUND" clash while other letters compare as
// written.
std::u16string folded(const std::string& name)
{
    std::u16string s = utf16FromUtf8(name);
    for (char16_t& c : s)
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c = static_cast<char16_t>(c + 0x20);
    return s;
}

void requireName(const std::string& name, const char* what)
{
    if (!isValidObjectName(name))
        throw Error(err::kBadName, std::string("'") + name + "' is not a valid " + what + " name");
}

// Unknown0D and AccessBlob are refused outright; any other type must pass isKnownColumnType.
bool isCreatableType(ColumnType type)
{
    switch (type) {
    case ColumnType::Unknown0D:
    case ColumnType::AccessBlob: return false;
    default: return isKnownColumnType(static_cast<std::uint8_t>(type));
    }
}

// Memo, Ole, Decimal and any other type not listed cannot be a field of an index.
bool isKeyType(ColumnType type)
{
    switch (type) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::Text:
    case ColumnType::Guid:
    case ColumnType::Binary: return true;
    default: return false;
    }
}

bool isVariableType(ColumnType type)
{
    // Text, Binary and the long-value types live in the variable part of a row; everything else is
    // fixed.
    return type == ColumnType::Text || type == ColumnType::Binary || isLongValueType(type);
}

[[noreturn]] void badDesign(const std::string& why) { throw Error(err::kBadTableDesign, why); }

// Lays out one column from its design: size 0 means 255, a Text length is in bytes at two per
// character (size 50 gives 100, a Binary of 50 gives 50), Memo and Ole take no row length, and
// Decimal needs precision 1 to 28 with scale no larger, stored in 17 bytes.
ColumnLayout planColumn(const ColumnSpec& design, std::uint16_t number)
{
    requireName(design.name, "field");
    if (!isCreatableType(design.type))
        badDesign("field " + design.name + " has a type this engine does not create");
    ColumnLayout c;
    c.name = design.name;
    c.type = design.type;
    c.number = number;
    const std::uint16_t size = design.size == 0 ? 255 : design.size;
    switch (design.type) {
    case ColumnType::Text:
    case ColumnType::Binary:
        if (size > 255)
            badDesign("field " + design.name + " is longer than 255");
        c.length = static_cast<std::uint16_t>(design.type == ColumnType::Text ? 2 * size : size);
        break;
    case ColumnType::Memo:
    case ColumnType::Ole: c.length = 0; break;
    case ColumnType::Boolean: c.length = 1; break;
    case ColumnType::Decimal:
        if (design.precision < 1 || design.precision > 28 || design.scale > design.precision)
            badDesign("field " + design.name + " has a precision or scale out of range");
        c.precision = design.precision;
        c.scale = design.scale;
        c.length = 17;
        break;
    default: {
        Column probe;
        probe.type = design.type;
        // Every other type takes the fixed size fixedSize gives for a column of that type.
        c.length = fixedSize(probe);
    }
    }
    if (design.autoNumber && design.type != ColumnType::Long)
        badDesign("field " + design.name + ": only a Long Integer field can be an AutoNumber");
    c.flags = colflag::kUpdatable;
    // Boolean gets the fixed flag too, though planTable gives it no offset in the fixed area.
    if (!isVariableType(design.type))
        c.flags |= colflag::kFixed;
    if (design.autoNumber)
        c.flags |= colflag::kAutoNumber;
    // Only Text and Memo carry the compression bit; the flag is ignored for other types.
    if ((design.type == ColumnType::Text || design.type == ColumnType::Memo) && design.compressed)
        c.extraFlags = 0x01;
    return c;
}

// Lays out one index: 1 to 10 fields, each found by folded name among the planned columns, of a
// key type and named only once. A primary key is always also unique and required.
RealIndexLayout planIndex(const IndexSpec& design, const TableSpec& table, const std::vector<ColumnLayout>& columns)
{
    requireName(design.name, "index");
    if (design.columns.empty() || design.columns.size() > kMaxIndexColumns)
        badDesign("index " + design.name + " must have 1 to 10 fields");
    RealIndexLayout r;
    std::set<std::uint16_t> seen;
    for (const IndexColumnSpec& ic : design.columns) {
        const ColumnLayout* found = nullptr;
        for (const ColumnLayout& c : columns)
            if (folded(c.name) == folded(ic.column))
                found = &c;
        if (found == nullptr)
            badDesign("index " + design.name + " names field " + ic.column + ", which table " + table.name +
                      " does not have");
        if (!isKeyType(found->type))
            badDesign("index " + design.name + ": field " + found->name + " is of a type (" +
                      columnTypeName(found->type) + ") whose keys this engine does not maintain");
        // Duplicates are caught by column number, so two spellings of one name differing only in
        // case count as the same field.
        if (!seen.insert(found->number).second)
            throw Error(err::kDuplicateField, "index " + design.name + " names field " + found->name + " twice");
        r.columns.push_back({found->number, ic.ascending});
    }
    r.flags = 0x80;  // on every index Access 2000 and later writes
    if (design.unique || design.primaryKey)
        r.flags |= idxflag::kUnique;
    if (design.ignoreNulls)
        r.flags |= idxflag::kIgnoreNulls;
    if (design.required || design.primaryKey)
        r.flags |= idxflag::kRequired;
    return r;
}

// The current moment as a local wall-clock day count: the UTC offset is added to the epoch
// seconds, so with an offset of 3600 the epoch itself gives 25569 + 3600 / 86400, about
// 25569.0417.
double nowAsDays()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const double seconds = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff);
    return 25569.0 + seconds / 86400.0;  // 1970-01-01 is day 25569
}

struct Security {
    std::int32_t tablesId = 0;
    Value owner;
    std::vector<Blob> sids;
};

// What a new table inherits: the owner of the database object, and one
// permission row for each identity listed on the Tables container.
Security readSecurity(Database& db)
{
    Security s;
    bool haveTables = false;
    for (const CatalogEntry& e : db.catalog().entries())
        if (e.parentId == kContainerParent && e.type == 3 && folded(e.name) == u"tables") {
            s.tablesId = e.id;
            haveTables = true;
        }
    if (!haveTables)
        throw Error(err::kCorrupt, "the catalog has no Tables container");
    for (Cursor c = db.openCursor("MSysObjects"); !c.atEnd(); c.moveNext())
        if (c.field("Type").toInt32() == 2 && c.field("Name").toText() == "MSysDb")
            s.owner = c.field("Owner");
    if (db.catalog().findTable("MSysACEs") != nullptr)
        for (Cursor c = db.openCursor("MSysACEs"); !c.atEnd(); c.moveNext()) {
            const Value sid = c.field("SID");
            if (c.field("ObjectId").toInt32() == s.tablesId && !sid.isNull())
                s.sids.push_back(sid.asBinary());
        }
    return s;
}

Page pageFrom(const IndexPageImage& image)
{
    Page page{};
    std::copy(image.begin(), image.end(), page.begin());
    return page;
}

// Pages are appended where the batch puts them; any number other than the planned one throws
// before the transaction commits.
void allocateAt(WriteBatch& batch, std::uint32_t expected, const Page& image)
{
    if (allocatePage(batch, image) != expected)
        throw Error(err::kCorrupt, "pages of a new table were not appended where planned");
}

}  // namespace

// False for text that is not valid UTF-8, empty, over 64 UTF-16 units, starting with a space, or
// holding a control character, DEL, '.', '!', '`', '[' or ']': "Round.Data" and " Round" fail,
// while a trailing space passes.
bool isValidObjectName(const std::string& name)
{
    std::u16string units;
    try {
        units = utf16FromUtf8(name);
    } catch (const Error&) {
        return false;
    }
    if (units.empty() || units.size() > kMaxNameLength || units.front() == u' ')
        return false;
    for (char16_t c : units)
        if (c < 0x20 || c == 0x7F || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']')
            return false;
    return true;
}

TableLayout planTable(const TableSpec& design, std::uint32_t mapPage, const std::vector<std::uint32_t>& rootPages)
{
    requireName(design.name, "table");
    if (design.columns.empty() || design.columns.size() > kMaxColumns)
        badDesign("table " + design.name + " must have 1 to 255 fields");
    // An invalid_argument, not an engine Error, so runReported would report it as internal error
    // 51.
    if (rootPages.size() != design.indexes.size())
        throw std::invalid_argument("planTable needs one root page per index");

    TableLayout t;
    // Map rows: 0 the table's own pages, 1 its free pages, then one per index from row 2, then two
    // per Memo or OLE column. With two indexes and one Memo: rows 2 and 3 for the indexes, 4 and 5
    // for the Memo, and mapRow ends at 6.
    t.ownedMap = RowPointer{mapPage, 0};
    t.freeMap = RowPointer{mapPage, 1};
    std::set<std::u16string> names;
    std::uint16_t varSlot = 0;
    std::uint32_t fixedEnd = 0;
    int autoNumbers = 0;
    for (std::size_t i = 0; i < design.columns.size(); ++i) {
        ColumnLayout c = planColumn(design.columns[i], static_cast<std::uint16_t>(i));
        if (!names.insert(folded(c.name)).second)
            throw Error(err::kDuplicateField, "field " + c.name + " is defined twice in table " + design.name);
        autoNumbers += design.columns[i].autoNumber ? 1 : 0;
        // Variable columns take slots 0, 1, 2 in column order; fixed columns are packed one after
        // another from offset 0; Boolean takes neither.
        if ((c.flags & colflag::kFixed) == 0) {
            c.varIndex = varSlot++;
        } else if (c.type != ColumnType::Boolean) {
            c.fixedOffset = static_cast<std::uint16_t>(fixedEnd);
            fixedEnd += c.length;
        }
        t.columns.push_back(c);
    }
    if (autoNumbers > 1)
        badDesign("table " + design.name + " has more than one AutoNumber field");
    // Every row stores the whole fixed area, the variable-offset table and the null mask.
    const std::size_t emptyRow = 2 + fixedEnd + 2 * (varSlot + 1u) + 2 + (design.columns.size() + 7) / 8;
    if (emptyRow > kMaxRowLength)
        badDesign("the fixed-size fields of table " + design.name + " leave no room for a row");

    std::set<std::u16string> indexNames;
    int primaryKeys = 0;
    for (std::size_t i = 0; i < design.indexes.size(); ++i) {
        const IndexSpec& x = design.indexes[i];
        RealIndexLayout r = planIndex(x, design, t.columns);
        if (!indexNames.insert(folded(x.name)).second)
            throw Error(err::kDuplicateField, "index " + x.name + " is defined twice in table " + design.name);
        primaryKeys += x.primaryKey ? 1 : 0;
        // Index i uses map row 2 + i and root page rootPages[i].
        r.usageMap = RowPointer{mapPage, static_cast<std::uint8_t>(2 + i)};
        r.rootPage = rootPages[i];
        t.realIndexes.push_back(r);
        // Logical index i over real index i: mdbtools pairs them by number.
        t.indexes.push_back({x.name, static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(x.primaryKey ? 1 : 0)});
    }
    if (primaryKeys > 1)
        badDesign("table " + design.name + " has more than one primary key");

    std::size_t mapRow = 2 + design.indexes.size();
    for (ColumnLayout& c : t.columns)
        if (isLongValueType(c.type)) {
            c.lvOwnedMap = RowPointer{mapPage, static_cast<std::uint8_t>(mapRow)};
            c.lvFreeMap = RowPointer{mapPage, static_cast<std::uint8_t>(mapRow + 1)};
            mapRow += 2;
        }
    // Compares the rows the plan needs with what one map page holds.
    if (mapRow > kMaxMapRows)
        badDesign("table " + design.name + " has too many indexes and Memo or OLE fields for one map page");
    return t;
}

void createTable(Database& db, const TableSpec& design)
{
    // Checked before anything is locked or read, with placeholder pages.
    planTable(design, 0, std::vector<std::uint32_t>(design.indexes.size(), 0));
    try {
        // The table name becomes a catalog index key, so a name the key code cannot encode is
        // refused here, before any lock.
        IndexKey().addText(utf16FromUtf8(design.name));  // the catalog indexes table names
    } catch (const Error&) {
        throw Error(err::kBadName, "'" + design.name + "' is not a valid table name: it holds a character the "
                                   "catalog's index cannot sort");
    }

    // A database without storage behind it is treated as read-only as well.
    if (db.source().storage() == nullptr || db.readOnly())
        throw Error(err::kReadOnly, "cannot create table " + design.name + ": the database is opened read-only");
    WriteTransaction transaction(db, FileLock::kDefaultWait);
    WriteBatch& batch = transaction.batch();
    {
        const Security security = readSecurity(db);
        // Name clashes are checked under the lock and with folded names, among the rows of the
        // Tables container only.
        for (const CatalogEntry& e : db.catalog().entries())
            if (e.parentId == security.tablesId && folded(e.name) == folded(design.name))
                throw Error(err::kTableExists, "table " + design.name + " already exists");

        // Pages in the order Access gives them: definition, map rows, index
        // roots; continuation pages of a long definition come last.
        const std::uint32_t first = batch.filePages();
        const std::uint32_t tdefPage = first;
        const std::uint32_t mapPage = first + 1;
        std::vector<std::uint32_t> roots;
        for (std::size_t i = 0; i < design.indexes.size(); ++i)
            roots.push_back(mapPage + 1 + static_cast<std::uint32_t>(i));
        const TableLayout layout = planTable(design, mapPage, roots);
        const std::vector<std::uint8_t> definition = encodeTableDefinition(layout);
        std::vector<std::uint32_t> tdefPages{tdefPage};
        // Continuation pages are numbered after the last index root, matching the order in which
        // they are allocated below.
        for (std::size_t i = 1; i < tableDefinitionPageCount(definition.size()); ++i)
            tdefPages.push_back(mapPage + 1 + static_cast<std::uint32_t>(roots.size() + i - 1));
        const std::vector<Page> tdefImages = tableDefinitionPages(definition, tdefPages);

        allocateAt(batch, tdefPage, tdefImages[0]);
        Page maps{};
        initDataPage(maps, 0);
        // The same count planTable reached in mapRow: two for the table, one per index, two per
        // Memo or OLE column; every row starts all zero.
        const std::size_t mapRows = 2 + roots.size() + 2 * static_cast<std::size_t>(std::count_if(
            layout.columns.begin(), layout.columns.end(), [](const ColumnLayout& c) { return isLongValueType(c.type); }));
        for (std::size_t i = 0; i < mapRows; ++i)
            appendRow(maps, std::vector<std::uint8_t>(kMapRowLength, 0));
        allocateAt(batch, mapPage, maps);
        for (std::size_t i = 0; i < roots.size(); ++i) {
            IndexPage leaf;
            leaf.leaf = true;
            leaf.tdefPage = tdefPage;
            allocateAt(batch, roots[i], pageFrom(leaf.encode(roots[i])));
            // Each root page is recorded in its own index's map row; the table's own rows 0 and 1
            // stay empty, as the table has no data page yet.
            addToUsageMap(batch, layout.realIndexes[i].usageMap, roots[i]);
        }
        // Continuation pages are allocated last, so their planned numbers follow the roots.
        for (std::size_t i = 1; i < tdefImages.size(); ++i)
            allocateAt(batch, tdefPages[i], tdefImages[i]);

        // A creation time in the design is used as given; otherwise the current local time.
        const double created = design.created.value_or(nowAsDays());
        // The catalog row's id is the definition page number, its parent the Tables container
        // found above, and its owner copied as read, null when none was found.
        appendRowsInBatch(batch, *db.tableDef("MSysObjects"),
                          {{{"Id", Value::int32(static_cast<std::int32_t>(tdefPage))},
                            {"ParentId", Value::int32(security.tablesId)},
                            {"Name", Value::text(design.name)},
                            {"Type", Value::int16(1)},
                            {"DateCreate", Value::dateTime(created)},
                            {"DateUpdate", Value::dateTime(created)},
                            {"Owner", security.owner},
                            {"Flags", Value::int32(0)}}});
        // Nothing is appended when no identities were found, which also covers a database without
        // MSysACEs; a database made by emptyDatabaseImage yields three rows here.
        if (!security.sids.empty()) {
            std::vector<RowValues> aces;
            for (const Blob& sid : security.sids)
                aces.push_back({{"ObjectId", Value::int32(static_cast<std::int32_t>(tdefPage))},
                                {"SID", Value::binary(sid)},
                                {"ACM", Value::int32(kFullTableRights)},
                                {"FInheritable", Value::boolean(false)}});
            appendRowsInBatch(batch, *db.tableDef("MSysACEs"), aces);
        }
        // Every page and row above is written by this single commit; a throw before it leaves the
        // transaction uncommitted.
        transaction.commit();
    }
}

}  // namespace jet
