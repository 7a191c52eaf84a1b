// bwstool make-players OUT [--players N] [--seed S]: a player database
// (table PlayerNameDatabase) such as scoring programs read player numbers from.

#include "Commands.h"
#include "OptionValue.h"

#include "tools/eventmaker/Counted.h"
#include "tools/eventmaker/EventMaker.h"

#include <iostream>
#include <stdexcept>

namespace bwstool {

// Takes OUT first, then --players and --seed in any order, with the last of a repeated option
// winning. The count is range-checked before any file is made.
int makePlayersCommand(const Args& args, std::ostream& out)
{
    if (args.empty() || args[0].starts_with("--")) {
        std::cerr << "bwstool make-players: the output file comes first\n";
        return kExitUsage;
    }
    int players = 500;
    std::uint32_t seed = 1;
    try {
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& flag = args[i];
            const std::string value = optionValue(args, i);
            if (flag == "--players")
                players = intOption(flag, value);
            else if (flag == "--seed")
                seed = seedOption(flag, value);
            else
                throw std::invalid_argument("unknown option " + flag);
        }
        // For example, 0 players passes, as does exactly kMaxPlayers - 10000, and any negative
        // count gives kExitUsage.
        if (players < 0 || players > korvex::maker::kMaxPlayers - 10000)
            throw std::invalid_argument("--players must be from 0 to " +
                                        std::to_string(korvex::maker::kMaxPlayers - 10000));
    } catch (const std::invalid_argument& e) {
        std::cerr << "bwstool make-players: " << e.what() << "\n";
        return kExitUsage;
    }
    // Errors raised while making the file are not caught here.
    korvex::maker::makePlayerDatabase(args[0], players, seed);
    out << "made " << args[0] << ": " << korvex::maker::counted(players, "player", "players") << "\n";
    return kExitOk;
}

}  // namespace bwstool
