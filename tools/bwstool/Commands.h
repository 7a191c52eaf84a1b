#pragma once
// The subcommands of bwstool. Each takes its arguments after the subcommand
// name and returns the process exit code; jet::Error escapes to main, which
// reports it.

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bwstool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitProblem = 1;  // the file has a problem, or the engine refused it
inline constexpr int kExitUsage = 2;

using Args = std::vector<std::string>;

// Bad usage that the command can name (a table that is not there): main
// prints the text in place of the usage and exits with kExitUsage.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int tablesCommand(const Args& args, std::ostream& out);
int schemaCommand(const Args& args, std::ostream& out);
int exportCommand(const Args& args, std::ostream& out);
int importCommand(const Args& args, std::ostream& out);
int checkCommand(const Args& args, std::ostream& out);
int benchCommand(const Args& args, std::ostream& out);
int fillCommand(const Args& args, std::ostream& out);
int playCommand(const Args& args, std::ostream& out);
int peerCommand(const Args& args, std::ostream& out);
int makeEventCommand(const Args& args, std::ostream& out);
int makePlayersCommand(const Args& args, std::ostream& out);

}  // namespace bwstool
