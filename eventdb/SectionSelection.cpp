/*
 * Refills the round selector with "All" and then 1 to n, n from roundsOffered for the selected
 * section's position and text; n of 0 leaves only "All".
 */
#include "eventdb/SectionSelection.h"

#include "eventdb/FailureReport.h"

namespace korvex {

void cboSection_Click(EventView& view, const EventSchedule& schedule)
{
    runReported(view, "cboSection_Click of Form frmKorvex", [&] {
        view.clearRounds();
        view.addRound("All");
        const int rounds = roundsOffered(schedule, view.sectionIndex(), view.sectionText());
        for (int r = 1; r <= rounds; ++r)
            view.addRound(std::to_string(r));
        view.setRoundIndex(0);
    });
}

}  // namespace korvex
