/*
 * Turns the words after a make-* subcommand's output file into typed option values. A command
 * calls optionValue to step past each flag and its value, then one of the parsers on the value.
 * Every failure is an invalid_argument the command prints as usage.
 */
#include "OptionValue.h"

#include <charconv>
#include <stdexcept>

namespace bwstool {

std::string optionValue(const Args& args, std::size_t& i)
{
    if (!args[i].starts_with("--"))
        throw std::invalid_argument("unexpected argument " + args[i]);
    if (i + 1 >= args.size())
        throw std::invalid_argument(args[i] + " needs a value");
    return args[++i];
}

int intOption(const std::string& flag, const std::string& value)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // from_chars takes no sign '+', whitespace or trailing text, and an out-of-range value sets
    // ec, so "+5", "5 " and "9999999999" are refused.
    if (ec != std::errc() || end != value.data() + value.size())
        throw std::invalid_argument(flag + " needs a whole number, not " + value);
    return n;
}

std::uint32_t seedOption(const std::string& flag, const std::string& value)
{
    std::uint32_t n = 0;
    // An unsigned from_chars refuses a leading '-', so "-1" fails rather than wrapping.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size())
        throw std::invalid_argument(flag + " needs a number from 0 to 4294967295, not " + value);
    return n;
}

std::size_t choiceOption(const std::string& flag, const std::string& value, std::initializer_list<const char*> choices)
{
    std::size_t i = 0;
    std::string list;
    for (const char* c : choices) {
        if (value == c)
            return i;
        // Builds the message from the choices, e.g. "--ids is numeric or text, not hex".
        list += (i++ == 0 ? "" : " or ") + std::string(c);
    }
    throw std::invalid_argument(flag + " is " + list + ", not " + value);
}

}  // namespace bwstool
