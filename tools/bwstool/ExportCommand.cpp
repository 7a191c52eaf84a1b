#include "Commands.h"

#include "ExportFormat.h"
#include "jet/Database.h"

namespace bwstool {

int exportCommand(const Args& args, std::ostream& out)
{
    if (args.size() != 2)
        return kExitUsage;
    jet::Database db = jet::Database::open(args[0], jet::OpenMode::ReadOnly);
    jet::Cursor cursor = db.openCursor(args[1]);
    const auto& columns = cursor.tableDef().columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        out << (i ? "\t" : "") << escapeText(columns[i].name);
    out << '\n';
    for (; !cursor.atEnd(); cursor.moveNext()) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            out << (i ? "\t" : "") << exportField(cursor.field(columns[i]));
        out << '\n';
    }
    return kExitOk;
}

}  // namespace bwstool
