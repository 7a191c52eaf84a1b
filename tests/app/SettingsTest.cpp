/*
 * Checks the settings store kept per program folder. Values round-trip as exact text, and a
 * missing key gives the fallback without creating any file. Different folders keep separate
 * values. The store is one file under Korvex, with the folder percent-encoded into its name. Each
 * test's sandbox gives it an empty store.
 */
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "app/Settings.h"

namespace {

using korvex::Settings;

class SettingsTest : public ::testing::Test {
protected:
    korvex::test::SettingsSandbox sandbox;
};

TEST_F(SettingsTest, TextRoundTripsWithItsTrailingSpace)
{
    // The trailing space must survive the round trip through the store.
    Settings(QStringLiteral("/opt/korvex")).save("Korvex", "Delay", "2 ");
    EXPECT_EQ(Settings(QStringLiteral("/opt/korvex")).read("Korvex", "Delay", "1"), QStringLiteral("2 "));
}

TEST_F(SettingsTest, MissingValueGivesTheFallback)
{
    EXPECT_EQ(Settings(QStringLiteral("/opt/korvex")).read("Korvex", "Delay", "1"), QStringLiteral("1"));
    EXPECT_TRUE(sandbox.files().isEmpty()) << "reading wrote " << sandbox.files().join(", ").toStdString();
}

TEST_F(SettingsTest, EachProgramFolderKeepsItsOwnSettings)
{
    Settings(QStringLiteral("/opt/korvex")).save("Korvex", "Delay", "3");
    Settings(QStringLiteral("/opt/korvex/old")).save("Korvex", "Delay", "0.5");
    EXPECT_EQ(Settings(QStringLiteral("/opt/korvex")).read("Korvex", "Delay", "1"), QStringLiteral("3"));
    EXPECT_EQ(Settings(QStringLiteral("/opt/korvex/old")).read("Korvex", "Delay", "1"), QStringLiteral("0.5"));
}

// The README tells operators where to find this file.
TEST_F(SettingsTest, StoreIsOneFilePerFolderUnderKorvex)
{
    Settings(QStringLiteral("/opt/my 100%/korvex")).save("FormPosition", "Left", "1440");
    // Slashes become %2F and the percent sign becomes %25, while the space is kept as it is.
    EXPECT_EQ(sandbox.files(), QStringList{QStringLiteral("Korvex/%2Fopt%2Fmy 100%25%2Fkorvex.conf")});

    // Opened directly as an INI file, the value sits in section FormPosition under the key Left.
    const QSettings file(sandbox.path() + QStringLiteral("/Korvex/%2Fopt%2Fmy 100%25%2Fkorvex.conf"),
                         QSettings::IniFormat);
    EXPECT_EQ(file.value("FormPosition/Left").toString(), QStringLiteral("1440"));
}

}  // namespace
