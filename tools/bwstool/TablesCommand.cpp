/*
 * Lists a file's table names one per line, opening it read-only; any argument count but one is bad
 * usage.
 */
#include "Commands.h"

#include "jet/Database.h"

namespace bwstool {

int tablesCommand(const Args& args, std::ostream& out)
{
    if (args.size() != 1)
        return kExitUsage;
    jet::Database db = jet::Database::open(args[0], jet::OpenMode::ReadOnly);
    for (const std::string& name : db.tableNames())
        out << name << '\n';
    return kExitOk;
}

}  // namespace bwstool
