#pragma once

namespace korvex {

// The process's first own code: builds the window, runs its load and, unless
// the load ended the process, shows it and handles its events until it closes.
int Main(int argc, char** argv);

}  // namespace korvex
