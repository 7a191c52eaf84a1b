/*
 * Builds the text "Error N (description) in procedure P" from a number, a description and a
 * procedure name, and shows it through the view's message call; runReported sends every caught
 * failure here.
 */
#include "eventdb/FailureReport.h"

#include "eventdb/EventView.h"

namespace korvex {

std::string failureText(int number, std::string_view description, std::string_view procedure)
{
    std::string text = "Error " + std::to_string(number) + " (";
    text += description;
    text += ") in procedure ";
    text += procedure;
    return text;
}

void reportFailure(EventView& view, const jet::Error& error, std::string_view procedure)
{
    view.showMessage(failureText(error.number(), error.description(), procedure));
}

}  // namespace korvex
