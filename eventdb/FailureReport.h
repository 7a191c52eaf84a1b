#pragma once
// The one way every routine reports a failure it caught: a modal box with the
// text "Error N (description) in procedure P". After the report the routine
// ends and its caller carries on.

#include <exception>
#include <string>
#include <string_view>

#include "jet/Error.h"

namespace korvex {

class EventView;

inline constexpr int kInternalError = 51;

std::string failureText(int number, std::string_view description, std::string_view procedure);

void reportFailure(EventView& view, const jet::Error& error, std::string_view procedure);

// Runs a routine's body and reports whatever it throws with the routine's own
// procedure text, so that no failure crosses into the caller. A failure that
// is not the engine's (running out of memory, a broken invariant) is reported
// as an internal error rather than ending the program. Returns false after a
// failure.
template <class Body>
bool runReported(EventView& view, std::string_view procedure, Body&& body)
{
    try {
        body();
        return true;
    } catch (const jet::Error& e) {
        reportFailure(view, e, procedure);
    } catch (const std::exception& e) {
        reportFailure(view, jet::Error(kInternalError, std::string("Internal error: ") + e.what()), procedure);
    }
    return false;
}

}  // namespace korvex
