/*
 * Drives FrmKorvex::Form_load with command lines like those a scoring program passes. Each test
 * checks which boxes appear, which options are ticked, what is loaded, and whether the process is
 * asked to end. The fixture builds the form on a scripted prompter, sandboxed settings and the
 * native process services, with endProcess replaced by a recorder so an ending is counted rather
 * than carried out. Event files are copies of the numeric reference event in a temporary folder.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "app/FrmKorvex.h"
#include "app/KorvexInitialise.h"
#include "app/Settings.h"

namespace {

using korvex::FrmKorvex;
using korvex::PathRule;

// A window that is loaded but never shown, with the process ending watched
// instead of done.
class StartupTest : public ::testing::Test {
protected:
    // Starts from the native services and replaces only endProcess, so each requested ending
    // appends its status to endings.
    korvex::ProcessServices watchedServices()
    {
        korvex::ProcessServices watched = korvex::nativeProcessServices();
        watched.endProcess = [this](int status) { endings.push_back(status); };
        return watched;
    }

    // A copy of the numeric reference event at dir/name.
    QString eventFile(const QString& name)
    {
        const QString path = files.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(QFile::copy(QStringLiteral(TEST_DATA_DIR "/event-numeric.bws"), path));
        return path;
    }

    // Posix is the default rule, under which the path is kept as given, capitals and spaces
    // included.
    bool load(const QString& commandLine, PathRule rule = PathRule::Posix)
    {
        return form.Form_load(commandLine, rule);
    }

    QString databaseText() const { return form.controls().txtDatabase->text(); }
    bool resetTicked() const { return form.controls().chkResetServer->isChecked(); }
    bool retrieveTicked() const { return form.controls().chkStartRetrieve->isChecked(); }

    // Declaration order is construction order. The sandbox comes first so the settings use the
    // temporary store, and endings precedes services so the recorder has its target. The form
    // comes last, built from the members above it.
    korvex::test::SettingsSandbox sandbox;
    QTemporaryDir files;
    korvex::Settings settings{QStringLiteral("/opt/korvex")};
    korvex::test::ScriptedPrompter prompter;
    std::vector<int> endings;
    korvex::ProcessServices services = watchedServices();
    FrmKorvex form{prompter, settings, services};
};

TEST_F(StartupTest, NoParametersWarnsAndEndsTheProcess)
{
    // An empty command line shows one warning with CR LF between its lines, records one ending
    // with kEndedAtStartStatus, and writes no settings.
    EXPECT_FALSE(load(QString()));

    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].title, QStringLiteral("Korvex"));
    EXPECT_EQ(prompter.boxes[0].text.toStdString(),
              "Warning: No Parameters specified. Note the method of invocation has changed from version 2.\r\n"
              "You must now set Korvex.exe as the Control Software program and launch from the Scoring Program");
    EXPECT_EQ(endings, std::vector<int>{korvex::kEndedAtStartStatus});
    EXPECT_TRUE(sandbox.files().isEmpty());
}

TEST_F(StartupTest, ScoringProgramLaunchLoadsTheEvent)
{
    const QString path = eventFile(QStringLiteral("My Event.bws"));
    // /F gives the quoted path, /S ticks reset and /r ticks retrieve. The letters are matched in
    // either case.
    EXPECT_TRUE(load(QStringLiteral("/F:\"%1\" /S /r").arg(path)));

    EXPECT_TRUE(endings.empty());
    EXPECT_EQ(form.dbName(), path.toStdString());
    EXPECT_EQ(databaseText(), path);
    EXPECT_TRUE(resetTicked());
    EXPECT_TRUE(retrieveTicked());
    EXPECT_TRUE(prompter.texts().empty());
    EXPECT_EQ(form.controls().txtnameSource->text(), QStringLiteral("Player Names Table"));
    // Sections are All plus those in the reference event, with B last. Rounds are All plus 1 to 4.
    EXPECT_EQ(form.controls().cboSection->count(), 3);
    EXPECT_EQ(form.controls().cboSection->currentText(), QStringLiteral("All"));
    EXPECT_EQ(form.controls().cboSection->itemText(2), QStringLiteral("B"));
    EXPECT_EQ(form.controls().cboRound->count(), 5) << "All and rounds 1 to 4";
    EXPECT_TRUE(form.controls().cmdSendResults->isEnabled());
    EXPECT_TRUE(form.controls().cmdSendNumbers->isEnabled());
}

TEST_F(StartupTest, MissingDatabaseFileEndsTheProcess)
{
    const QString later = eventFile(QStringLiteral("later.bws"));
    const QString missing = files.path() + QStringLiteral("/missing.bws");
    // The missing file comes first, so the later /f that names a real file is never reached.
    EXPECT_FALSE(load(QStringLiteral("/f:\"%1\" /s /f:\"%2\"").arg(missing, later)));

    EXPECT_EQ(prompter.texts(), std::vector<QString>{QStringLiteral("Database File does not exist?")});
    EXPECT_EQ(endings, std::vector<int>{korvex::kEndedAtStartStatus});
    EXPECT_FALSE(resetTicked()) << "parameters after the missing file are not read";
    EXPECT_TRUE(databaseText().isEmpty());
}

TEST_F(StartupTest, LastPathWins)
{
    const QString first = eventFile(QStringLiteral("first.bws"));
    const QString second = eventFile(QStringLiteral("second.bws"));
    // Both files exist, and the second /f replaces the first.
    EXPECT_TRUE(load(QStringLiteral("/f:\"%1\" /f:\"%2\"").arg(first, second)));
    EXPECT_EQ(databaseText(), second);
}

TEST_F(StartupTest, InvalidParameterStopsBeforeTheLoad)
{
    const QString path = eventFile(QStringLiteral("event.bws"));
    // #Word is not a flag, so the box names it lower-cased with a trailing space. Parsing stops
    // there and /r is never read. No load runs, though dbName already holds the path read before
    // it, and the process is not ended.
    EXPECT_TRUE(load(QStringLiteral("/f:\"%1\" #Word /r").arg(path)));

    EXPECT_EQ(prompter.texts(), std::vector<QString>{QStringLiteral("Invalid Parameter: word ")});
    EXPECT_EQ(form.dbName(), path.toStdString());
    EXPECT_TRUE(databaseText().isEmpty()) << "nothing is loaded";
    EXPECT_FALSE(retrieveTicked());
    EXPECT_FALSE(form.controls().cmdSendResults->isEnabled());
    EXPECT_TRUE(endings.empty());
}

TEST_F(StartupTest, NoPathLetsTheLoadReportItsOwnFailure)
{
    // With no /f the load still runs. Its own error box is the only one shown, and the process is
    // not ended.
    EXPECT_TRUE(load(QStringLiteral("/r /s")));
    EXPECT_TRUE(resetTicked());
    EXPECT_TRUE(retrieveTicked());
    EXPECT_EQ(form.dbName(), "");
    ASSERT_EQ(prompter.texts().size(), 1u);
    EXPECT_TRUE(prompter.texts()[0].startsWith(QStringLiteral("Error 3024 (")));
    EXPECT_TRUE(prompter.texts()[0].endsWith(QStringLiteral(") in procedure ReadDatabase of Form frmKorvex")));
    EXPECT_TRUE(endings.empty());
}

TEST_F(StartupTest, WindowsRuleLowerCasesThePath)
{
    // Only the lower-cased path counts as existing. A new form is built after this replacement,
    // and it must find the file through the Windows rule's lowering.
    services.fileExists = [](const QString& candidate) { return candidate == QStringLiteral("c:\\events\\club.bws"); };
    FrmKorvex windows(prompter, settings, services);
    EXPECT_TRUE(windows.Form_load(QStringLiteral("/F:\"C:\\Events\\CLUB.bws\" /S"), PathRule::Windows));
    EXPECT_EQ(windows.dbName(), "c:\\events\\club.bws");
    EXPECT_TRUE(windows.controls().chkResetServer->isChecked());
}

TEST_F(StartupTest, LoadSetsCaptionAndRestoresTheDelay)
{
    // The title starts with the version, followed by the credits. With nothing stored, Delay is 1.
    EXPECT_TRUE(load(QStringLiteral("/s")));
    EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Korvex3.1.2")));
    EXPECT_GT(form.windowTitle().size(), QStringLiteral("Korvex3.1.2").size()) << "credits follow the version";
    EXPECT_EQ(form.delayText(), "1");

    // A stored Delay is shown by the next form exactly as stored, trailing space included.
    settings.save("Korvex", "Delay", "2 ");
    FrmKorvex again(prompter, settings, services);
    EXPECT_TRUE(again.Form_load(QStringLiteral("/s"), PathRule::Posix));
    EXPECT_EQ(again.delayText(), "2 ");
}

}  // namespace
