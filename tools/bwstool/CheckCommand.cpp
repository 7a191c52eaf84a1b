#include "Commands.h"

#include "jet/Check.h"
#include "jet/ReadSnapshot.h"

namespace bwstool {

int checkCommand(const Args& args, std::ostream& out)
{
    if (args.size() != 1)
        return kExitUsage;
    jet::Database db = jet::Database::open(args[0], jet::OpenMode::ReadOnly);
    std::vector<std::string> problems;
    {
        // A writer's pages seen in part would read as damage.
        jet::ReadSnapshot snapshot(db);
        problems = jet::checkFile(db);
    }
    for (const std::string& p : problems)
        out << p << '\n';
    if (problems.empty())
        out << "no problems found\n";
    return problems.empty() ? kExitOk : kExitProblem;
}

}  // namespace bwstool
