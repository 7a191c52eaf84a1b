#pragma once
// The one way every routine reports a failure it caught: a modal box with the
// text "Error N (description) in procedure P".

#include <string>
#include <string_view>

#include "jet/Error.h"

namespace korvex {

class EventView;

std::string failureText(int number, std::string_view description, std::string_view procedure);

void reportFailure(EventView& view, const jet::Error& error, std::string_view procedure);

}  // namespace korvex
