// libFuzzer entry point of the write-path target (built with -DKORVEX_FUZZ=ON and clang).

#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    jetfuzz::exerciseWrites(data, size);
    return 0;
}
