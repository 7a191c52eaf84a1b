/*
 * Opens a database from the fuzzer's bytes held in memory, converts every field of every row of
 * each listed table to text, then runs the consistency check. jet::Error is the accepted way to
 * refuse damage.
 */
#include "FuzzTarget.h"

#include "jet/Check.h"
#include "jet/Database.h"
#include "jet/io/MemoryPageSource.h"

#include <memory>
#include <optional>
#include <vector>

namespace jetfuzz {

void exerciseDatabase(const std::uint8_t* data, std::size_t size)
{
    std::optional<jet::Database> db;
    try {
        db.emplace(jet::Database::open(std::make_unique<jet::MemoryPageSource>(std::vector<std::uint8_t>(data, data + size))));
        for (const std::string& table : db->tableNames()) {
            try {
                for (jet::Cursor c = db->openCursor(table); !c.atEnd(); c.moveNext())
                    for (const jet::Column& column : c.tableDef().columns())
                        c.field(column).toText();
            } catch (const jet::Error&) {
                // a damaged table; the others are still read
            }
        }
    } catch (const jet::Error&) {
        return;
    }
    // Only reached when opening and listing the tables succeeded, so db holds a value here.
    jet::checkDatabase(*db);
}

}  // namespace jetfuzz
