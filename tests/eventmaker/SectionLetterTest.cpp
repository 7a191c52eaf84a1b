/*
 * Builds a 53-section event with makeEvent in a fresh temporary directory and reads the Section
 * table back to check that the letters run A to Z, then AA to AZ, then BA.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "jet/Database.h"
#include "tools/eventmaker/EventMaker.h"

namespace korvex::maker {
namespace {

TEST(EventMaker, SectionsPastZAreLetteredAAOnward)
{
    std::random_device rd;
    // A random suffix keeps concurrent runs from sharing one directory.
    const auto dir = std::filesystem::temp_directory_path() / ("korvex-letters-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "large.bws").string();

    EventOptions options;
    options.sections = 53;
    options.tables = 1;
    options.rounds = 1;
    options.boardsPerRound = 1;
    makeEvent(path, options);

    std::vector<std::string> letters;
    {
        // Opened in its own block so the database is closed before the directory is removed.
        jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
        for (jet::Cursor c = db.openCursor("Section"); !c.atEnd(); c.moveNext())
            letters.push_back(c.field("Letter").toText());
    }
    std::filesystem::remove_all(dir);
    // Index 26 is the 27th section, the first past Z; index 52 is the 53rd, the first past AZ.
    ASSERT_EQ(letters.size(), 53u);
    EXPECT_EQ(letters[0], "A");
    EXPECT_EQ(letters[25], "Z");
    EXPECT_EQ(letters[26], "AA");
    EXPECT_EQ(letters[51], "AZ");
    EXPECT_EQ(letters[52], "BA");
}

}  // namespace
}  // namespace korvex::maker
