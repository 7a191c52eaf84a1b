// bwstool fill FILE TABLE N [--seed S] [--no-sync]: the write engine's benchmark, and a
// way to make large test files. Appends N rows of generated values that fit
// each column, distinct in the first column of every unique index, through
// the same Recordset path the program uses (one durable Update a row). The
// columns of a relationship on the referencing side take keys the referenced
// table holds, so that any table can be filled, enforced relationships and all.

#include "Commands.h"

#include "jet/Connection.h"
#include "jet/Cursor.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace bwstool {

namespace {

struct Generator {
    std::mt19937 rng;
    std::set<std::uint16_t> distinctColumns;
    std::int64_t base = 0;  // past every value the distinct numeric columns hold

    std::string word(std::size_t maxChars)
    {
        static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";
        const std::size_t length = 1 + rng() % std::max<std::size_t>(1, std::min<std::size_t>(maxChars, 12));
        std::string s;
        for (std::size_t i = 0; i < length; ++i)
            s += kLetters[rng() % (sizeof kLetters - 1)];
        return s;
    }

    static std::string base36(std::uint64_t n, std::size_t width)
    {
        static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string s(width, '0');
        for (std::size_t i = width; i-- > 0; n /= 36)
            s[i] = kDigits[n % 36];
        return s;
    }

    // No more digits than the column's precision (its scale among them),
    // and no more than 18, which a 64-bit magnitude holds.
    jet::Value decimal(const jet::Column& c, bool distinct, std::uint64_t next)
    {
        const int digits = std::clamp<int>(c.precision, 1, 18);
        std::uint64_t limit = 1;
        for (int i = 0; i < digits; ++i)
            limit *= 10;
        const std::uint64_t magnitude = distinct ? next % limit : ((std::uint64_t{rng()} << 32) | rng()) % limit;
        jet::Decimal d;
        d.negative = !distinct && magnitude != 0 && rng() % 4 == 0;
        d.magnitude = {0, 0, static_cast<std::uint32_t>(magnitude >> 32), static_cast<std::uint32_t>(magnitude)};
        d.scale = c.scale;
        return jet::Value::decimal(d);
    }

    jet::Value value(const jet::Column& c, std::uint64_t sequence)
    {
        const bool distinct = distinctColumns.count(c.number) != 0;
        const auto next = static_cast<std::int64_t>(sequence) + base;
        switch (c.type) {
        case jet::ColumnType::Boolean: return jet::Value::boolean(rng() % 2 != 0);
        case jet::ColumnType::Byte: return jet::Value::byte(static_cast<std::uint8_t>(distinct ? next : rng()));
        case jet::ColumnType::Integer:
            return jet::Value::int16(static_cast<std::int16_t>(distinct ? next : static_cast<int>(rng() % 30000)));
        case jet::ColumnType::Long:
            return jet::Value::int32(static_cast<std::int32_t>(distinct ? next : static_cast<int>(rng() % 1000000)));
        case jet::ColumnType::Currency: return jet::Value::currency(distinct ? next * 10000 : rng() % 100000000);
        case jet::ColumnType::Single: return jet::Value::single(distinct ? static_cast<float>(next) : static_cast<float>(rng() % 100000) / 8.0f);
        case jet::ColumnType::Double: return jet::Value::dbl(distinct ? static_cast<double>(next) : (rng() % 100000000) / 64.0);
        case jet::ColumnType::DateTime:
            return jet::Value::dateTime(distinct ? 36526.0 + static_cast<double>(next) / 1440.0
                                                 : 36526.0 + (rng() % 9000) + (rng() % 86400) / 86400.0);
        case jet::ColumnType::Text: {
            const std::size_t chars = c.length / 2;
            if (distinct)
                return jet::Value::text(base36(static_cast<std::uint64_t>(next), std::min<std::size_t>(chars, 8)));
            return jet::Value::text(word(chars));
        }
        case jet::ColumnType::Memo: return jet::Value::text(word(12) + std::string(rng() % 200, 'm'));
        case jet::ColumnType::Decimal: return decimal(c, distinct, static_cast<std::uint64_t>(next));
        case jet::ColumnType::Guid: {
            // Random, but in a unique index the row's sequence number makes it certain.
            jet::Guid g;
            for (std::uint8_t& b : g.bytes)
                b = static_cast<std::uint8_t>(rng());
            if (distinct)
                for (std::size_t i = 0; i < 8; ++i)
                    g.bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(next) >> (8 * i));
            return jet::Value::guid(g);
        }
        case jet::ColumnType::Binary:
        case jet::ColumnType::Ole: {
            const std::size_t room = std::max<std::size_t>(1, std::min<std::size_t>(c.length, 16));
            jet::Blob bytes(1 + rng() % room, 0x5A);
            if (distinct) {
                bytes.assign(std::min<std::size_t>(room, 8), 0);
                for (std::size_t i = 0; i < bytes.size(); ++i)
                    bytes[bytes.size() - 1 - i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(next) >> (8 * i));
            }
            return jet::Value::binary(bytes);
        }
        default: return jet::Value::null();
        }
    }
};

bool writable(const jet::Column& c)
{
    return !c.isAutoNumber() && (c.flags & jet::colflag::kGuidAutoNumber) == 0 &&
           c.type != jet::ColumnType::AccessBlob &&
           c.type != jet::ColumnType::Unknown0D;
}

// The columns of one relationship on the referencing side, and the keys the
// referenced table holds for them.
struct RelatedKeys {
    std::vector<std::string> columns;
    std::vector<std::vector<jet::Value>> keys;
};

// Reads every referenced table's keys once. False, after saying why, when an
// enforced relationship's table holds none: no row could be added.
bool readRelatedKeys(jet::Connection& db, jet::Recordset& rs, std::vector<RelatedKeys>& out)
{
    const std::string& table = rs.tableDef().name();
    for (const jet::Relationship& rel : rs.relationships()) {
        if (!jet::sameObjectName(rel.table, table))
            continue;
        RelatedKeys related{rel.columns, {}};
        for (jet::Cursor c = db.database().openCursor(rel.referencedTable); !c.atEnd(); c.moveNext()) {
            std::vector<jet::Value> key;
            for (const std::string& column : rel.referencedColumns)
                key.push_back(c.field(column));
            if (std::none_of(key.begin(), key.end(), [](const jet::Value& v) { return v.isNull(); }))
                related.keys.push_back(std::move(key));
        }
        if (!related.keys.empty())
            out.push_back(std::move(related));
        else if (rel.enforced()) {
            std::cerr << "bwstool fill: table " << rel.referencedTable << " has no rows, and relationship "
                      << rel.name << " requires every row of " << table
                      << " to refer to one of them; nothing was written\n";
            return false;
        }
        // A relationship that is not enforced leaves its columns to the generator.
    }
    return true;
}

bool isRelated(const std::vector<RelatedKeys>& related, const jet::Column& c)
{
    for (const RelatedKeys& r : related)
        for (const std::string& name : r.columns)
            if (jet::sameObjectName(name, c.name))
                return true;
    return false;
}

}  // namespace

int fillCommand(const Args& args, std::ostream& out)
{
    if (args.size() < 3)
        return kExitUsage;
    std::uint32_t seed = 1;
    bool sync = true;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--seed" && i + 1 < args.size())
            seed = static_cast<std::uint32_t>(std::stoul(args[++i]));
        else if (args[i] == "--no-sync")
            sync = false;
        else
            return kExitUsage;
    }
    const unsigned long count = std::stoul(args[2]);

    jet::Connection db = jet::Connection::open(args[0]);
    jet::Recordset rs = db.openRecordset(args[1]);
    rs.setSyncEachUpdate(sync);
    const jet::TableDef& def = rs.tableDef();

    Generator gen{std::mt19937(seed), {}, 0};
    for (const jet::Index& x : def.indexes()) {
        const jet::RealIndex& r = def.realIndexes()[x.realIndex];
        if ((x.isPrimaryKey() || (r.flags & jet::idxflag::kUnique) != 0) && !r.columns.empty())
            gen.distinctColumns.insert(r.columns.front().columnNumber);
    }
    // Distinct values start past what the table already holds.
    jet::Cursor scan = db.database().openCursor(def.name());
    for (; !scan.atEnd(); scan.moveNext())
        for (const jet::Column& c : def.columns())
            if (gen.distinctColumns.count(c.number) && scan.field(c).isNumeric())
                gen.base = std::max<std::int64_t>(gen.base, static_cast<std::int64_t>(scan.field(c).asDouble()) + 1);
    gen.base += seed * 1000003LL % 7919;

    std::vector<RelatedKeys> related;
    if (!readRelatedKeys(db, rs, related))
        return kExitProblem;

    std::size_t writes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned long i = 0; i < count; ++i) {
        rs.addNew();
        for (const jet::Column& c : def.columns())
            if (writable(c) && !isRelated(related, c))
                rs.setField(c.name, gen.value(c, i));
        for (const RelatedKeys& r : related) {
            const std::vector<jet::Value>& key = r.keys[gen.rng() % r.keys.size()];
            for (std::size_t k = 0; k < r.columns.size(); ++k)
                rs.setField(r.columns[k], key[k]);
        }
        rs.update();
        writes += rs.lastPageWrites();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out << "rows " << count << " in " << std::fixed << std::setprecision(2) << seconds << " s: "
        << std::setprecision(0) << (seconds > 0 ? count / seconds : 0.0) << " rows per second, "
        << std::setprecision(2) << (count > 0 ? static_cast<double>(writes) / count : 0.0) << " page writes per row\n";
    return kExitOk;
}

}  // namespace bwstool
