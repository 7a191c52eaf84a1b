#pragma once
// The window's in-memory copy of the event's layout: the sections and the rows
// of RoundData, each in the order the file stores them. The sending routines
// walk this copy rather than the file; every normal run and resend reloads it,
// since the scoring program may change the layout at any time.
//
// Positions are 1-based, as the selectors use 0 for "All".

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

struct SectionEntry {
    std::string id;  // text form of Section.ID; RoundData rows name it by equal text
    std::string letter;
    int16_t tables = 0;
};

struct RoundRow {
    std::string section;  // identifier text
    int16_t table = 0;
    int16_t round = 0;
    int16_t ns_pair = 0;
    int16_t ew_pair = 0;
    int16_t low_board = 0;
    int16_t high_board = 0;
};

class EventSchedule {
public:
    static constexpr int kMaxSections = 78;
    static constexpr int kMaxSectionId = 78;
    static constexpr int kMaxRoundRows = 8000;

    std::vector<SectionEntry> sections;  // position p at [p - 1]
    // Highest round per section, indexed by the numeric value of the identifier.
    std::array<int16_t, kMaxSectionId + 1> section_max_round{};
    std::vector<RoundRow> round_rows;  // position k at [k - 1]
    uint8_t max_round = 1;

    int16_t num_sections() const { return static_cast<int16_t>(sections.size()); }
    int16_t num_round_rows() const { return static_cast<int16_t>(round_rows.size()); }

    // Section at position 1..num_sections; error 9 outside.
    const SectionEntry& section(int position) const;
};

// The numeric value of a section identifier, as an index of section_max_round:
// error 13 when the text is not a whole number, 9 when it lies outside 0..78.
int sectionIdIndex(const std::string& id);

// Fills a schedule row by row with the capacity checks of the load, so that a
// load that fails part-way leaves the window's schedule as it was.
class ScheduleBuilder {
public:
    // Error 9 past the section capacity.
    void addSection(SectionEntry entry);
    // Error 9 past the row capacity or for an identifier outside 0..78, 13 for
    // an identifier that is not a number, 6 for a round above 255.
    void addRoundRow(RoundRow row);
    EventSchedule take() { return std::move(m_schedule); }

private:
    EventSchedule m_schedule;
};

// How many rounds cboRound offers for the section selector's state: all rounds
// for "All" (index 0), else the highest round of the first section whose letter
// is the selector's text, or of identifier 1 when no letter matches.
int roundsOffered(const EventSchedule& schedule, int sectionIndex, const std::string& sectionText);

}  // namespace korvex
