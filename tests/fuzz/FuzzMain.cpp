// libFuzzer entry point (built with -DKORVEX_FUZZ=ON and clang).

#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    jetfuzz::exerciseDatabase(data, size);
    return 0;
}
