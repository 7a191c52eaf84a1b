#pragma once
// One-line notices of the engine for the operator (an interrupted change
// finished from the journal). They go to standard error unless a program
// routes them elsewhere.

#include <functional>
#include <string>

namespace jet {

void setNoticeHandler(std::function<void(const std::string&)> handler);
void notice(const std::string& text);

}  // namespace jet
