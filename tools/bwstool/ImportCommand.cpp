/*
 * Reads a whole exported table from a file or stdin and appends it row by row through a Recordset.
 * The first line is the header and is resolved to columns once. Each later line becomes one addNew
 * and update. The first bad line stops the import, and its line number is reported along with how
 * many rows came before it. Rows already updated are not undone by this code.
 */
#include "Commands.h"

#include "ImportFormat.h"
#include "jet/Connection.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

namespace bwstool {

namespace {

std::string readAll(std::istream& in)
{
    std::ostringstream text;
    // The file is opened binary, so CR LF reaches linesOf unchanged and is trimmed there.
    text << in.rdbuf();
    return std::move(text).str();
}

// The input's lines, each ended by LF (CR LF too: a raw CR is never part of a field).
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    // A last line without LF still counts, and a final LF adds no empty line: "a\nb\n" gives two
    // lines. A blank line in the middle stays as an empty entry.
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
    return lines;
}

// What stops the import at one line.
struct LineError {
    std::string reason;
};

// Header fields are unescaped like text. Each must name a column, and no column may be named
// twice. The duplicate test compares the columns findColumn returns, so two names that resolve to
// one column are caught too.
std::vector<const jet::Column*> headerColumns(const jet::TableDef& def, std::string_view header)
{
    std::vector<const jet::Column*> columns;
    for (std::string_view field : splitFields(header)) {
        std::string name;
        try {
            name = unescapeText(field);
        } catch (const FieldError& e) {
            throw LineError{e.what()};
        }
        const jet::Column* column = def.findColumn(name);
        if (column == nullptr)
            throw LineError{"no column \"" + name + "\" in table " + def.name()};
        for (const jet::Column* seen : columns)
            if (seen == column)
                throw LineError{"column " + column->name + " is named twice"};
        columns.push_back(column);
    }
    return columns;
}

// A number given for an AutoNumber is kept, as an append query keeps it.
void importRow(jet::Recordset& rs, const std::vector<const jet::Column*>& columns, std::string_view line)
{
    const std::vector<std::string_view> fields = splitFields(line);
    // For example, 3 fields under a 4-column header gives "3 fields, the header names 4".
    if (fields.size() != columns.size())
        throw LineError{std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                        ", the header names " + std::to_string(columns.size())};
    rs.addNew();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const jet::Column& column = *columns[i];
        jet::Value value;
        try {
            value = importField(column, fields[i]);
        } catch (const FieldError& e) {
            throw LineError{"column " + column.name + ": " + e.what()};
        }
        if (column.isAutoNumber() && value.isNull())
            continue;  // numbered by the engine, as when the column is not named
        rs.setField(column.name, value);
    }
    rs.update();
}

}  // namespace

int importCommand(const Args& args, std::ostream& out)
{
    if (args.size() != 2 && args.size() != 3)
        return kExitUsage;
    jet::Connection db = jet::Connection::open(args[0]);
    // Held in an optional because it is opened inside the try but used after it.
    std::optional<jet::Recordset> rs;
    try {
        rs.emplace(db.openRecordset(args[1]));
    } catch (const jet::Error& e) {
        // Only a missing table becomes a usage message. Any other engine error goes on to the
        // caller.
        if (e.number() != jet::err::kNoSuchTable)
            throw;
        throw UsageError("no table " + args[1] + " in " + args[0]);
    }
    std::string text;
    if (args.size() == 3) {
        std::ifstream in(args[2], std::ios::binary);
        if (!in)
            throw UsageError("cannot read " + args[2]);
        text = readAll(in);
    } else {
        text = readAll(std::cin);
    }

    const std::vector<std::string_view> lines = linesOf(text);
    std::size_t imported = 0;
    std::size_t lineNumber = 1;
    try {
        if (lines.empty())
            throw LineError{"no header line naming the columns"};
        const std::vector<const jet::Column*> columns = headerColumns(rs->tableDef(), lines[0]);
        // After a clean run lineNumber ends one past the last line. With 3 lines it ends at 4, and
        // with a header alone at 2.
        for (lineNumber = 2; lineNumber <= lines.size(); ++lineNumber) {
            importRow(*rs, columns, lines[lineNumber - 1]);
            ++imported;
        }
    } catch (const LineError& e) {
        std::cerr << "bwstool: line " << lineNumber << ": " << e.reason << "\n";
    } catch (const jet::Error& e) {
        std::cerr << "bwstool: line " << lineNumber << ": error " << e.number() << " (" << e.description() << ")\n";
    }
    // lineNumber stays within the lines only when a line threw. An empty input leaves lineNumber
    // at 1 against 0 lines, so it needs its own test.
    if (lineNumber <= lines.size() || lines.empty()) {
        std::cerr << "bwstool: " << imported << (imported == 1 ? " row" : " rows") << " before it imported into "
                  << rs->tableDef().name() << "\n";
        return kExitProblem;
    }
    out << imported << (imported == 1 ? " row" : " rows") << " imported into " << rs->tableDef().name() << "\n";
    return kExitOk;
}

}  // namespace bwstool
