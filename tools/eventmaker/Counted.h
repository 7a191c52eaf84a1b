#pragma once
// "1 round", "7 rounds": counts in messages, with the singular for one.

#include <string>

namespace korvex::maker {

inline std::string counted(long long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace korvex::maker
