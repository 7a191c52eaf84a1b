#pragma once
// Reading "--name value" options of the make-* subcommands. Each throws
// std::invalid_argument with a message for the user.

#include "Commands.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace bwstool {

// The value after the option at args[i]; advances i past it.
std::string optionValue(const Args& args, std::size_t& i);
int intOption(const std::string& flag, const std::string& value);
std::uint32_t seedOption(const std::string& flag, const std::string& value);
// The position of value among the choices.
std::size_t choiceOption(const std::string& flag, const std::string& value, std::initializer_list<const char*> choices);

}  // namespace bwstool
