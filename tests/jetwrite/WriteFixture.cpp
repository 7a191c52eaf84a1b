/*
 * Reads a whole file, opened in binary mode, into a byte vector so tests can compare file
 * contents.
 */
#include "WriteFixture.h"

#include <fstream>
#include <iterator>

namespace jetwrite {

std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace jetwrite
