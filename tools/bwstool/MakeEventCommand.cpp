// bwstool make-event OUT [options]: a complete event file, shaped like the
// ones scoring programs prepare, through the engine's own create and write
// paths. The same options and seed give the same rows.

#include "Commands.h"
#include "OptionValue.h"

#include "tools/eventmaker/Counted.h"
#include "tools/eventmaker/EventMaker.h"

#include <iostream>
#include <stdexcept>

namespace bwstool {

// Parses --name value pairs after OUT into EventOptions. A repeated option keeps its last value.
// Nothing is created until checkEventOptions has accepted the whole set, so any option error
// returns kExitUsage before makeEvent runs.
int makeEventCommand(const Args& args, std::ostream& out)
{
    if (args.empty() || args[0].starts_with("--")) {
        std::cerr << "bwstool make-event: the output file comes first\n";
        return kExitUsage;
    }
    korvex::maker::EventOptions o;
    try {
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& flag = args[i];
            // optionValue moves i onto the value, so the loop's increment lands on the next flag.
            // A word without "--", or a flag with no value after it, throws.
            const std::string value = optionValue(args, i);
            if (flag == "--sections")
                o.sections = intOption(flag, value);
            else if (flag == "--tables")
                o.tables = intOption(flag, value);
            else if (flag == "--rounds")
                o.rounds = intOption(flag, value);
            else if (flag == "--boards")
                o.boardsPerRound = intOption(flag, value);
            else if (flag == "--players")
                o.players = intOption(flag, value);
            else if (flag == "--seed")
                o.seed = seedOption(flag, value);
            else if (flag == "--movement")
                o.movement = choiceOption(flag, value, {"mitchell", "howell"}) == 0 ? korvex::maker::MovementKind::Mitchell
                                                                                   : korvex::maker::MovementKind::Howell;
            else if (flag == "--ids")
                o.textIdentifiers = choiceOption(flag, value, {"numeric", "text"}) == 1;
            else if (flag == "--names")
                o.names = choiceOption(flag, value, {"table", "nbo"}) == 0 ? korvex::maker::NameSource::Table
                                                                          : korvex::maker::NameSource::Nbo;
            else
                throw std::invalid_argument("unknown option " + flag);
        }
        korvex::maker::checkEventOptions(o);
    } catch (const std::invalid_argument& e) {
        std::cerr << "bwstool make-event: " << e.what() << "\n";
        return kExitUsage;
    }
    // Errors raised while making the file are not caught here and leave the command.
    korvex::maker::makeEvent(args[0], o);
    using korvex::maker::counted;
    // counted picks the singular or plural word for each count.
    out << "made " << args[0] << ": " << counted(o.sections, "section", "sections") << " of "
        << counted(o.tables, "table", "tables") << ", " << counted(o.rounds, "round", "rounds") << " of "
        << counted(o.boardsPerRound, "board", "boards") << "\n";
    return kExitOk;
}

}  // namespace bwstool
