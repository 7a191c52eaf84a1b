#pragma once
// What the sending routines need from the window, on top of what the
// event-database routines need. Texts are UTF-8.

#include <string>

#include "eventdb/EventView.h"

namespace korvex {

// Thrown by a view out of the routine that is running when the program must
// end in the middle of it (the operator confirmed a close during a pause, or
// interrupted a console run). It is deliberately not a std::exception, so no
// routine reports it as a failure: it unwinds through them, closing their
// files on the way, up to the handler that started the work.
struct RunStopped {};

class SendView : public EventView {
public:
    // Appends a line to lstResults (an empty text gives a blank line) and
    // scrolls so that the last line is in view.
    virtual void appendLog(const std::string& line) = 0;
    virtual void setResultsCount(const std::string& text) = 0;        // txtResults
    virtual void setPlayerNumbersCount(const std::string& text) = 0;  // txtPlayerNumbers
    virtual std::string delayText() const = 0;                        // cboDelay's current text
    virtual bool randomNumbersTicked() const = 0;                     // chkRandomNBO

    // Handles the window events that are pending, waiting up to maxWaitMs for
    // one to arrive when none is. Other handlers (a click, a timer tick, a
    // close request) run to their end inside this call. Throws RunStopped when
    // one of them ended the program.
    virtual void handlePendingEvents(int maxWaitMs) = 0;
};

}  // namespace korvex
