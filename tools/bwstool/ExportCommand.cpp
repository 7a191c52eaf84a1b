#include "Commands.h"

#include "ExportFormat.h"
#include "jet/Database.h"
#include "jet/ReadSnapshot.h"
#include "jet/Check.h"

#include <sstream>

namespace bwstool {

int exportCommand(const Args& args, std::ostream& out)
{
    if (args.size() != 2)
        return kExitUsage;
    jet::Database db = jet::Database::open(args[0], jet::OpenMode::ReadOnly);
    // Written out only after the lock is let go: a pipe read slowly (a pager)
    // would otherwise keep every writer waiting.
    std::ostringstream text;
    {
        jet::ReadSnapshot snapshot(db);
        if (const auto pending = jet::unrecoveredChange(db))
            throw jet::Error(jet::err::kUnrecoveredJournal, "the file is not whole: " + *pending);
        jet::Cursor cursor = db.openCursor(args[1]);
        const auto& columns = cursor.tableDef().columns();
        for (std::size_t i = 0; i < columns.size(); ++i)
            text << (i ? "\t" : "") << escapeText(columns[i].name);
        text << '\n';
        for (; !cursor.atEnd(); cursor.moveNext()) {
            for (std::size_t i = 0; i < columns.size(); ++i)
                text << (i ? "\t" : "") << exportField(cursor.field(columns[i]));
            text << '\n';
        }
    }
    out << text.view();
    return kExitOk;
}

}  // namespace bwstool
