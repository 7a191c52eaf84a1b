/*
 * Routes SIGINT and SIGTERM to one atomic flag registered by onStopSignal; the handler only sets
 * it.
 */
#include "StopSignal.h"

#include <csignal>

namespace bwstool {

namespace {
std::atomic<bool>* g_flag = nullptr;

extern "C" void stopHandler(int)
{
    if (g_flag != nullptr)
        g_flag->store(true);
}
}  // namespace

void onStopSignal(std::atomic<bool>& flag)
{
    g_flag = &flag;
    std::signal(SIGINT, stopHandler);
    std::signal(SIGTERM, stopHandler);
}

}  // namespace bwstool
