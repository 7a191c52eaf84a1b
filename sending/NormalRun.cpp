/*
 * Handlers of the form's buttons and resend timer. Each passes the event state, the view and the
 * random and clock services to the numbers, reload and results routines. The auto-run and timer
 * handlers also drive the ResendTimer. All but cmdSendNumbers_Click run their body through
 * runReported under a routine name.
 */
#include "sending/NormalRun.h"

#include "eventdb/FailureReport.h"
#include "eventdb/ReadDatabase.h"
#include "eventdb/UpdateRound.h"
#include "sending/SendNumbers.h"
#include "sending/SendResults.h"

namespace korvex {

void cmdAutoRun_Click(SendView& view, EventState& state, ResendTimer& timer, const RunServices& services)
{
    // Numbers, then a reload of the schedule from the file, then rounds 1 to max_round in sections
    // 1 to num_sections; the timer is configured and started only after these steps.
    runReported(view, "cmdAutoRun of Form frmKorvex", [&] {
        SendNumbers(view, state.schedule, state.db_name, state.programFolder, services.random, services.clock);
        ReadDatabase(view, state.db_name, state.schedule);
        SendResults(view, state.schedule, state.db_name,
                    SendResultsRange{1, state.schedule.max_round, 1, state.schedule.num_sections(), {}},
                    services.random, services.clock);
        timer.setIntervalMs(kResendIntervalMs);
        timer.setEnabled(true);
    });
}

void BMTimer_Tick(SendView& view, EventState& state, ResendTimer& timer, const RunServices& services)
{
    runReported(view, "BMTimer_click of Form frmKorvex", [&] {
        // A round of 0 means no pending request, so the tick does nothing and the timer stays on.
        const int round = UpdateRound(view, state.db_name);
        if (round == 0)
            return;
        // Off while reloading and sending, so no tick starts a resend before this one finishes.
        timer.setEnabled(false);
        ReadDatabase(view, state.db_name, state.schedule);
        // From the requested round to the last, in every section.
        SendResults(view, state.schedule, state.db_name,
                    SendResultsRange{round, state.schedule.max_round, 1, state.schedule.num_sections(), {}},
                    services.random, services.clock);
        timer.setEnabled(true);
    });
}

void cmdSendResults_Click(SendView& view, const EventState& state, const RunServices& services)
{
    runReported(view, "cmdSendResults_click of Form frmKorvex", [&] {
        const int section = view.sectionIndex();
        const int round = view.roundIndex();
        // A negative index means nothing is selected in that list.
        if (section < 0 || round < 0) {
            view.showMessage("Please set Section/Round values");
            return;
        }
        SendResultsRange range;
        // Index 0 stands for all: section 0 with round 3 sends sections 1 to num_sections, round 3
        // only.
        range.firstSection = section == 0 ? 1 : section;
        range.lastSection = section == 0 ? state.schedule.num_sections() : section;
        range.firstRound = round == 0 ? 1 : round;
        range.lastRound = round == 0 ? state.schedule.max_round : round;
        SendResults(view, state.schedule, state.db_name, range, services.random, services.clock);
    });
}

void cmdSendNumbers_Click(SendView& view, const EventState& state, const RunServices& services)
{
    SendNumbers(view, state.schedule, state.db_name, state.programFolder, services.random, services.clock);
}

}  // namespace korvex
