#pragma once
// Ctrl-C (and a polite kill) for the long-running subcommands: the first one
// asks the command to stop at its next safe point instead of killing it in
// the middle of a write.

#include <atomic>

namespace bwstool {

// Installs the handlers; `flag` is set when a stop is asked for.
void onStopSignal(std::atomic<bool>& flag);

}  // namespace bwstool
