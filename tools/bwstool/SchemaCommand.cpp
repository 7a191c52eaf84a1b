/*
 * Prints the layout of one table or of every table in a file. schemaCommand opens the file
 * read-only and passes each table definition to printTable. printTable writes a TABLE line, then
 * one COLUMN line for each column, with its name, type text, size and flags from columnFlags,
 * typeText and sizeOf. It then writes one INDEX line for each logical index, with the columns and
 * flags of the real index behind it. Names pass through escapeText, and fields are separated by
 * tabs.
 */
#include "Commands.h"

#include "ExportFormat.h"
#include "jet/Database.h"

namespace bwstool {

namespace {

// Every column gets exactly one of fixed or variable, so the result is never empty.
std::string columnFlags(const jet::Column& c)
{
    std::string flags;
    // The first word goes in bare and each later one gets a leading comma, so "fixed" then
    // "autonumber" gives "fixed,autonumber".
    auto add = [&](const char* f) { flags += flags.empty() ? f : std::string(",") + f; };
    if (c.isFixed())
        add("fixed");
    else
        add("variable");
    if (c.isAutoNumber())
        add("autonumber");
    if (c.flags & jet::colflag::kGuidAutoNumber)
        add("guid-autonumber");
    if (c.flags & jet::colflag::kHyperlink)
        add("hyperlink");
    if (c.compressedUnicode())
        add("compressed-unicode");
    return flags;
}

std::string typeText(const jet::Column& c)
{
    std::string t = jet::columnTypeName(c.type);
    // Decimal columns append precision and scale: precision 18 and scale 4 give the type name
    // followed by "(18,4)".
    if (c.type == jet::ColumnType::Decimal)
        t.append("(").append(std::to_string(c.precision)).append(",").append(std::to_string(c.scale)).append(")");
    return t;
}

// Text sizes in characters, as Access shows them; every other size in bytes.
int sizeOf(const jet::Column& c) { return c.type == jet::ColumnType::Text ? c.length / 2 : c.length; }

void printTable(const jet::TableDef& def, std::ostream& out)
{
    out << "TABLE " << def.name() << '\n';
    for (const jet::Column& c : def.columns())
        out << "  COLUMN " << escapeText(c.name) << '\t' << typeText(c) << '\t' << sizeOf(c) << '\t' << columnFlags(c)
            << '\n';
    for (const jet::Index& x : def.indexes()) {
        // Column order and the unique, ignore-nulls and required flags live on the real index the
        // logical one points at; at() throws std::out_of_range for a bad position.
        const jet::RealIndex& r = def.realIndexes().at(x.realIndex);
        out << "  INDEX " << escapeText(x.name) << '\t';
        for (std::size_t i = 0; i < r.columns.size(); ++i)
            out << (i ? ", " : "") << escapeText(r.columns[i].columnName) << (r.columns[i].ascending ? " ASC" : " DESC");
        std::string flags;
        auto add = [&](const char* f) { flags += flags.empty() ? f : std::string(",") + f; };
        if (x.isPrimaryKey())
            add("primary-key");
        // A primary key is listed as unique even when its real index's unique flag is clear.
        if ((r.flags & jet::idxflag::kUnique) || x.isPrimaryKey())
            add("unique");
        if (r.flags & jet::idxflag::kIgnoreNulls)
            add("ignore-nulls");
        if (r.flags & jet::idxflag::kRequired)
            add("required");
        if (x.isForeignKey())
            add("foreign-key");
        // An index with no flags prints "-", so the line still has three tab-separated fields.
        out << '\t' << (flags.empty() ? "-" : flags) << '\n';
    }
}

}  // namespace

int schemaCommand(const Args& args, std::ostream& out)
{
    // Only FILE, or FILE and TABLE, are accepted; any other count returns the usage code, and main
    // then prints the usage text.
    if (args.empty() || args.size() > 2)
        return kExitUsage;
    jet::Database db = jet::Database::open(args[0], jet::OpenMode::ReadOnly);
    // A named table is printed alone; otherwise every table is printed, in the order tableNames
    // returns.
    const std::vector<std::string> names = args.size() == 2 ? std::vector<std::string>{args[1]} : db.tableNames();
    for (const std::string& name : names)
        printTable(*db.tableDef(name), out);
    return kExitOk;
}

}  // namespace bwstool
