/*
 * Reads the Required and DefaultValue properties of a table's columns from its LvProp blob, and
 * evaluates simple default expressions. parseColumnProperties walks the blob chunk by chunk,
 * collecting property names from the names chunks and resolving each value entry by its index into
 * them. readColumnProperties finds the table's MSysObjects row and hands its blob to the parser.
 * ColumnPropertiesCache keeps the last table's result together with a byte copy of every page read
 * while producing it. It reads again only when those pages, the table's id or the MSysObjects
 * definition have changed. evaluateDefault turns a stored default expression into a Value when the
 * expression is a literal.
 */
#include "jet/table/ColumnProperties.h"

#include "jet/format/Bytes.h"
#include "jet/CalendarValue.h"
#include "jet/format/TextCodec.h"
#include "jet/ValueText.h"

#include <cctype>
#include <ctime>
#include <vector>

namespace jet {

namespace {

// These are the chunk types, and the one entry data type, that the parser acts on; chunks of any
// other type are skipped whole.
constexpr std::uint16_t kNamesChunk = 0x0080;
constexpr std::uint16_t kObjectChunk = 0x0000;
constexpr std::uint16_t kColumnChunk = 0x0001;
constexpr std::uint8_t kBooleanType = 0x01;

// Trims whitespace of any kind, as isspace sees it, at both ends.
std::string trimmed(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

// Lowercases only, with no trimming; property names are matched against lowercase literals.
std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::map<std::string, ColumnProperties> parseColumnProperties(const Blob& blob)
{
    std::map<std::string, ColumnProperties> out;
    const Bytes b(blob.data(), blob.size());
    // Only the first three magic bytes are checked. A blob that is too short or has another magic
    // gives an empty map.
    if (blob.size() < propblob::kChunks || b.u8(0) != 'M' || b.u8(1) != 'R' || b.u8(2) != '2')
        return out;
    std::vector<std::string> names;
    std::size_t pos = propblob::kChunks;
    try {
        while (pos + propblob::kChunkBody <= blob.size()) {
            const std::uint32_t length = b.u32(pos + propblob::kChunkLength);
            const std::uint16_t type = b.u16(pos + propblob::kChunkType);
            // A length below the chunk header would not advance pos, and a length past the blob
            // cannot be sliced; either one ends the walk with what has been read so far.
            if (length < propblob::kChunkBody || !b.fits(pos, length))
                break;
            const Bytes chunk = b.sub(pos + propblob::kChunkBody, length - propblob::kChunkBody);
            if (type == kNamesChunk) {
                // Names are numbered in order across all names chunks, and entries refer to them
                // by that index.
                for (std::size_t p = 0; p + propblob::kName <= chunk.size();) {
                    const std::uint16_t n = chunk.u16(p + propblob::kNameLength);
                    names.push_back(decodeUcs2(chunk.sub(p + propblob::kName, n)));
                    p += propblob::kName + n;
                }
            } else if (type == kObjectChunk || type == kColumnChunk) {
                // The leading u32 is not needed: entries follow the name.
                const std::uint16_t nameLength = chunk.u16(propblob::kTargetNameLength);
                // The target name is folded so lookups ignore case. operator[] creates the map
                // entry even when no entry below sets anything, and the table's own chunk lands in
                // the map under whatever name it carries.
                ColumnProperties& props = out[foldCase(decodeUcs2(chunk.sub(propblob::kTargetName, nameLength)))];
                for (std::size_t p = propblob::kTargetName + nameLength; p + propblob::kEntryValue <= chunk.size();) {
                    const std::uint16_t entryLength = chunk.u16(p + propblob::kEntryLength);
                    // An entry shorter than its own header would stall the walk, so it ends this
                    // chunk.
                    if (entryLength < propblob::kEntryValue)
                        break;
                    const std::uint8_t dataType = chunk.u8(p + propblob::kEntryType);
                    const std::uint16_t nameIndex = chunk.u16(p + propblob::kEntryNameIndex);
                    const std::uint16_t valueLength = chunk.u16(p + propblob::kEntryValueLength);
                    const Bytes value = chunk.sub(p + propblob::kEntryValue, valueLength);
                    // An index with no name yet, as for an entry seen before any names chunk,
                    // matches nothing and is skipped.
                    const std::string name = nameIndex < names.size() ? lower(names[nameIndex]) : std::string();
                    // Required counts only with the boolean data type and at least one byte of
                    // value. DefaultValue is kept as text whatever its data type.
                    if (name == "required" && dataType == kBooleanType && valueLength >= 1)
                        props.required = value.u8(0) != 0;
                    else if (name == "defaultvalue")
                        props.defaultValue = decodeText(value);
                    p += entryLength;
                }
            }
            pos += length;
        }
    } catch (const Error&) {
        // A blob this code cannot follow gives what was read so far.
    }
    return out;
}

std::map<std::string, ColumnProperties> readColumnProperties(Database& db, const std::string& table)
{
    const CatalogEntry* entry = db.catalog().findTable(table);
    if (entry == nullptr)
        return {};
    try {
        Cursor objects = db.openCursor("MSysObjects");
        // Rows are scanned in order, and the first whose Id equals the table's id decides. A
        // non-binary LvProp, such as Null, means there are no properties.
        for (; !objects.atEnd(); objects.moveNext()) {
            if (objects.field("Id").toInt32() != entry->id)
                continue;
            const Value blob = objects.field("LvProp");
            if (blob.type() != ValueType::Binary)
                return {};
            return parseColumnProperties(blob.asBinary());
        }
    } catch (const Error&) {
        // No properties to be had: writers fall back to Null.
    }
    return {};
}

bool ColumnPropertiesCache::current(Database& db, const std::string& table)
{
    // Table names are compared exactly here, so asking for the same table in another case reads it
    // again.
    if (!m_read || m_table != table)
        return false;
    const CatalogEntry* entry = db.catalog().findTable(table);
    // A changed id means the name now belongs to another object. A different MSysObjects
    // definition pointer means the catalog's definition was read again.
    if (entry == nullptr || entry->id != m_id || db.tableDef("MSysObjects") != m_catalogDef)
        return false;
    try {
        // Each page read during the last parse must still hold the same bytes. A page that can no
        // longer be read counts as changed.
        for (const auto& [number, image] : m_pages)
            if (*db.pages().page(number) != *image)
                return false;
    } catch (const Error&) {
        return false;
    }
    return true;
}

const std::map<std::string, ColumnProperties>& ColumnPropertiesCache::of(Database& db, const std::string& table)
{
    if (current(db, table))
        return m_properties;
    // State is cleared first, so if the read throws, m_read stays false and the next call reads
    // again.
    m_read = false;
    m_pages.clear();
    m_properties.clear();
    const CatalogEntry* entry = db.catalog().findTable(table);
    // Read before the recording starts: these keep their own record of their pages.
    m_catalogDef = db.tableDef("MSysObjects");
    PageCache& pages = db.pages();
    // Every page that readColumnProperties reads is copied into m_pages. Recording is switched off
    // on both the normal and the throwing path, so later reads are not logged.
    pages.recordReads(&m_pages);
    try {
        m_properties = readColumnProperties(db, table);
    } catch (...) {
        pages.recordReads(nullptr);
        throw;
    }
    pages.recordReads(nullptr);
    m_table = table;
    m_id = entry == nullptr ? 0 : entry->id;
    // A table missing from the catalog is never marked as read, so each call looks it up anew.
    m_read = entry != nullptr;
    return m_properties;
}

std::optional<Value> evaluateDefault(const std::string& expression)
{
    std::string e = trimmed(expression);
    // A leading =, as in ="x", is dropped before the literal is read.
    if (!e.empty() && e.front() == '=')
        e = trimmed(e.substr(1));
    // Quoted text needs the same quote at both ends. 'it''s' gives it's, because a doubled inner
    // quote is copied once and its twin skipped.
    if (e.size() >= 2 && (e.front() == '"' || e.front() == '\'') && e.back() == e.front()) {
        std::string text;
        for (std::size_t i = 1; i + 1 < e.size(); ++i) {
            text += e[i];
            if (e[i] == e.front() && i + 2 < e.size() && e[i + 1] == e.front())
                ++i;  // a doubled quote stands for one
        }
        return Value::text(text);
    }
    const std::string word = lower(e);
    if (word == "true" || word == "yes" || word == "on")
        return Value::boolean(true);
    if (word == "false" || word == "no" || word == "off")
        return Value::boolean(false);
    // The time comes from the local clock through POSIX localtime_r: Date() gives the whole day
    // count, Time() only the day fraction, and Now() their sum.
    if (word == "date()" || word == "time()" || word == "now()") {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const double day = daysOf({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
        const double time = dayFractionOf({local.tm_hour, local.tm_min, local.tm_sec});
        return Value::dateTime(word == "date()" ? day : word == "time()" ? time : day + time);
    }
    // A number becomes a Double whatever its written form.
    if (const auto number = parseNumber(e))
        return Value::dbl(*number);
    return std::nullopt;
}

}  // namespace jet
