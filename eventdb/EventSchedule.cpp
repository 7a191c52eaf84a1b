/*
 * Checks and collects the event's sections and RoundData rows. ScheduleBuilder fills a schedule of
 * its own, and take() moves it out, so a capacity or identifier error never touches a schedule
 * already in use. Each section's highest round is kept in section_max_round at the numeric value
 * of its identifier text, and roundsOffered reads from there.
 */
#include "eventdb/EventSchedule.h"

#include <charconv>

#include "jet/Error.h"

namespace korvex {

namespace {

jet::Error subscriptError(const char* what)
{
    return jet::Error(jet::err::kSubscript, std::string("Subscript out of range: ") + what);
}

}  // namespace

const SectionEntry& EventSchedule::section(int position) const
{
    // Positions run from 1, so position p is element p - 1.
    if (position < 1 || position > num_sections())
        throw subscriptError("no section at that position");
    return sections[static_cast<size_t>(position - 1)];
}

int sectionIdIndex(const std::string& id)
{
    // Spaces are trimmed at both ends. Empty or all-space text leaves begin at npos and is
    // reported as a type mismatch.
    size_t begin = id.find_first_not_of(' ');
    size_t end = id.find_last_not_of(' ');
    long value = 0;
    bool ok = begin != std::string::npos;
    if (ok) {
        const char* first = id.data() + begin;
        const char* last = id.data() + end + 1;
        // from_chars takes no leading '+', so it is skipped here. "-3" parses to -3 and fails the
        // range check below with error 9.
        if (*first == '+')
            ++first;
        auto [ptr, ec] = std::from_chars(first, last, value);
        // Any character after the digits fails the parse. " 12 " gives 12, while "1a" is a type
        // mismatch.
        ok = ec == std::errc() && ptr == last;
        // Too many digits to fit a long is a range error (9), not a type mismatch.
        if (ec == std::errc::result_out_of_range)
            throw subscriptError("section identifier outside 0 to 78");
    }
    if (!ok)
        throw jet::Error(jet::err::kTypeMismatch,
                         "Type mismatch: section identifier '" + id + "' is not a number");
    if (value < 0 || value > EventSchedule::kMaxSectionId)
        throw subscriptError("section identifier outside 0 to 78");
    return static_cast<int>(value);
}

void ScheduleBuilder::addSection(SectionEntry entry)
{
    if (m_schedule.num_sections() >= EventSchedule::kMaxSections)
        throw subscriptError("more than 78 sections");
    m_schedule.sections.push_back(std::move(entry));
    // At most 78 sections means the count never passes the array's last index, 78.
    m_schedule.section_max_round[static_cast<size_t>(m_schedule.num_sections())] = 1;
}

void ScheduleBuilder::addRoundRow(RoundRow row)
{
    if (m_schedule.num_round_rows() >= EventSchedule::kMaxRoundRows)
        throw subscriptError("more than 8000 round rows");
    // The identifier is parsed before anything is stored, so a bad one throws with the row left
    // out.
    int16_t& sectionMax = m_schedule.section_max_round[static_cast<size_t>(sectionIdIndex(row.section))];
    if (sectionMax < row.round)
        sectionMax = row.round;
    if (m_schedule.max_round < row.round) {
        // The 255 limit is checked only when a round would raise max_round, because max_round
        // holds a byte.
        if (row.round > 255)
            throw jet::Error(jet::err::kOverflow,
                             "Overflow: round " + std::to_string(row.round) + " is above 255");
        m_schedule.max_round = static_cast<uint8_t>(row.round);
    }
    m_schedule.round_rows.push_back(std::move(row));
}

int roundsOffered(const EventSchedule& schedule, int sectionIndex, const std::string& sectionText)
{
    // Index 0 is the selector's "All" entry.
    if (sectionIndex == 0)
        return schedule.max_round;
    for (const SectionEntry& s : schedule.sections) {
        if (s.letter == sectionText)
            return schedule.section_max_round[static_cast<size_t>(sectionIdIndex(s.id))];
    }
    // No section has this letter, so identifier 1's highest round is used.
    return schedule.section_max_round[1];
}

}  // namespace korvex
