/*
 * Converts between byte vectors and space-separated two-digit upper-case hex text, so tests can
 * write expected bytes as hex and show mismatches readably.
 */
#pragma once
// Small helpers shared by the index tests.

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<uint8_t> hexBytes(const std::string& text)
{
    std::vector<uint8_t> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        out.push_back(static_cast<uint8_t>(std::stoul(token, nullptr, 16)));
    return out;
}

inline std::string hexText(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    // Drops the trailing space; empty input gives an empty string.
    if (!out.empty())
        out.pop_back();
    return out;
}
