#include "Commands.h"

#include "jet/Check.h"
#include "jet/ReadSnapshot.h"

namespace bwstool {

int checkCommand(const Args& args, std::ostream& out)
{
    std::string file;
    bool verbose = false;
    for (const std::string& a : args) {
        if (a == "--verbose")
            verbose = true;
        else if (file.empty() && !a.starts_with("--"))
            file = a;
        else
            return kExitUsage;
    }
    if (file.empty())
        return kExitUsage;
    jet::Database db = jet::Database::open(file, jet::OpenMode::ReadOnly);
    jet::CheckReport report;
    {
        // A writer's pages seen in part would read as damage.
        jet::ReadSnapshot snapshot(db);
        report = jet::checkFile(db);
    }
    // Notes are forms Access leaves in sound files: shown on request, never a failure.
    if (verbose)
        for (const std::string& n : report.notes)
            out << "note: " << n << '\n';
    for (const std::string& p : report.problems)
        out << p << '\n';
    if (report.problems.empty())
        out << "no problems found\n";
    return report.problems.empty() ? kExitOk : kExitProblem;
}

}  // namespace bwstool
