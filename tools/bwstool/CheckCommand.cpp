#include "Commands.h"

#include "jet/Check.h"
#include "jet/io/MemoryPageSource.h"
#include "jet/ReadSnapshot.h"
#include "jet/io/WriteTransaction.h"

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
        // A change a writer left in the journal is not damage, but the file
        // is not whole without it: what is checked then is the file as
        // recovery will leave it, so that only real damage is named.
        std::vector<std::string> found;
        if (const auto pending = jet::WriteTransaction::unrecoveredChange(db)) {
            problems.push_back(*pending);
            jet::Database recovered =
                jet::Database::open(std::make_unique<jet::MemoryPageSource>(jet::WriteTransaction::imageAfterRecovery(db)));
            found = jet::checkDatabase(recovered);
        } else {
            found = jet::checkDatabase(db);
        }
        problems.insert(problems.end(), found.begin(), found.end());
    }
    for (const std::string& p : problems)
        out << p << '\n';
    if (problems.empty())
        out << "no problems found\n";
    return problems.empty() ? kExitOk : kExitProblem;
}

}  // namespace bwstool
