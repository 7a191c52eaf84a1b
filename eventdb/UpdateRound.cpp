#include "eventdb/UpdateRound.h"

#include "eventdb/EventDatabase.h"
#include "eventdb/EventTables.h"
#include "eventdb/FailureReport.h"

#include <optional>

namespace korvex {

std::uint8_t UpdateRound(EventView& view, const std::string& db_name)
{
    namespace t = tables::tablesTable;
    std::uint8_t round = 0;
    runReported(view, "UpdateRound of Form frmKorvex", [&] {
        EventDatabase db = EventDatabase::open(db_name);
        std::optional<EventRecordset> rows;
        {
            // The request, and the row the clear is checked against, as of
            // one moment. Let go before update(), which locks the file itself.
            EventDatabase::ReadSnapshot snapshot(db);
            rows.emplace(db.openRecordset(t::kTable));
            const std::int32_t requested = rows->field(t::kUpdateFromRound).toInt32();
            const std::int32_t remainder = requested % 256;
            if (remainder < 0)
                throw jet::Error(jet::err::kOverflow,
                                 "Overflow: UpdateFromRound " + std::to_string(requested) + " is below 0");
            round = static_cast<std::uint8_t>(remainder);
            rows->edit();
        }
        rows->setField(t::kUpdateFromRound, std::int16_t{0});
        rows->update();
    });
    return round;
}

}  // namespace korvex
