// Runs the built korvex program with its boxes answered on stderr
// (KORVEX_AUTO_ANSWER=1) and its settings in a temporary home.

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Fixture that runs the built program as a child process. HOME and the config folder are inside a
// temporary directory, Qt is offscreen, and boxes are answered automatically on stderr. Event
// files go in a second temporary directory so that they are not counted as settings.
class KorvexProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every later check on files relies on this temporary home existing.
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        // Puts the configuration folder inside the temporary home, so any settings file the child
        // writes is found by filesUnderHome.
        environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("KORVEX_AUTO_ANSWER", "1");
        process.setProcessEnvironment(environment);
        // Reading uses stderr, where the boxes are reported, so the waitForReadyRead loop below
        // waits on that channel.
        process.setReadChannel(QProcess::StandardError);
        process.setProgram(QStringLiteral(KORVEX_BIN_DIR "/korvex"));
    }

    // A child that is still running, such as one kept alive by its window, is killed so it does
    // not outlive the test.
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Lists every file under the temporary home, hidden ones included. Any path that starts with
    // the events folder is left out, so event copies and their side files never count as stored
    // settings.
    QStringList filesUnderHome() const
    {
        QStringList found;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!file.startsWith(events.path()))
                found.append(file);
        }
        return found;
    }

    QTemporaryDir home;
    QTemporaryDir events;
    QProcess process;
};

// A launch that should end at startup: its arguments, and the box text expected after the "Korvex:
// " prefix.
struct EndingCase {
    const char* name;
    QStringList arguments;
    const char* box;
};

void PrintTo(const EndingCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProcessEnding : public KorvexProcess, public ::testing::WithParamInterface<EndingCase> {};

// Exit code 1 with a normal exit, exactly one answered box, and no file in the home together show
// the program stopped before opening a window or storing anything.
TEST_P(ProcessEnding, ShowsItsBoxAndEndsWithoutWindowOrSettings)
{
    process.setArguments(GetParam().arguments);
    process.start();
    // A window would keep the program running until closed.
    ASSERT_TRUE(process.waitForFinished(30000)) << "still running";
    const QString err = QString::fromUtf8(process.readAllStandardError());

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // 1 is the status the program ends with at startup.
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Korvex: ") + QString::fromUtf8(GetParam().box))) << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("[answered ")), 1) << err.toStdString();
    EXPECT_TRUE(filesUnderHome().isEmpty()) << filesUnderHome().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessEnding,
    ::testing::Values(
        EndingCase{"NoParameters", {},
                   "Warning: No Parameters specified. Note the method of invocation has changed from version 2.\n"
                   "You must now set Korvex.exe as the Control Software program and launch from the "
                   "Scoring Program"},
        EndingCase{"MissingDatabaseFile", {"/f:\"/nonexistent/Club Event.bws\"", "/s", "/r"},
                   "Database File does not exist?"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(KorvexProcess, ScoringProgramLaunchOpensTheWindow)
{
    // Capitals and a space in the path, as a Linux scoring program may pass.
    // The file is an Access file without the event's tables, so the load
    // reports the engine's failure, which shows that it read this very file.
    const QString path = events.path() + QStringLiteral("/Club Event.bws");
    // Copies the Access test file into the events folder under a name with a space and capitals.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_DATA_DIR "/BMPlayerDB.mdb"), path));

    // The quoted path is passed inside a single /f argument, with the flags in mixed case.
    process.setArguments({QStringLiteral("/f:\"%1\"").arg(path), QStringLiteral("/S"), QStringLiteral("/r")});
    process.start();
    QString err;
    // Reads stderr until the first answered box appears, or until 30 seconds pass with no new
    // output.
    while (!err.contains(QStringLiteral("[answered")) && process.waitForReadyRead(30000))
        err += QString::fromUtf8(process.readAllStandardError());

    EXPECT_TRUE(err.contains(QStringLiteral("Korvex: Error 3078 (")) &&
                err.contains(QStringLiteral(") in procedure ReadDatabase of Form frmKorvex")))
        << err.toStdString();
    // This half-second wait must time out, because the open window keeps the process alive.
    EXPECT_FALSE(process.waitForFinished(500)) << "the window should keep the program running";
    EXPECT_EQ(process.state(), QProcess::Running);
}

// Whether the process has a handler for the signal yet (Linux's own account).
bool catches(qint64 pid, int signalNumber)
{
    // The SigCgt line is a hexadecimal mask of caught signals, where bit n-1 stands for signal n.
    // A process that has gone, or a status file without that line, gives false.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1U;
    }
    return false;
}

struct SignalCase {
    const char* name;
    int signalNumber;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class SystemEnd : public KorvexProcess, public ::testing::WithParamInterface<SignalCase> {};

// A task manager or a shutdown ends the program as a close from the session
// does: no question, the window's place stored, the event file released.
TEST_P(SystemEnd, ClosesTheWindowStoringItsPlaceAndExitsZero)
{
    // A copy of the numeric reference event, loaded with /s only.
    const QString path = events.path() + QStringLiteral("/Event.bws");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_DATA_DIR "/event-numeric.bws"), path));
    process.setArguments({QStringLiteral("/f:\"%1\"").arg(path), QStringLiteral("/s")});
    process.start();
    ASSERT_TRUE(process.waitForStarted(30000));
    const int signalNumber = GetParam().signalNumber;
    // Polls every 10 ms, up to 3000 times (about 30 seconds), until the handler is installed. A
    // signal sent earlier would end the process through the default action instead of the handler.
    for (int i = 0; i < 3000 && !catches(process.processId(), signalNumber); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(catches(process.processId(), signalNumber)) << "the handler was never installed";

    // Sends the signal straight to the child's pid, as a task manager or shutdown would.
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signalNumber), 0);
    ASSERT_TRUE(process.waitForFinished(30000)) << "still running";
    const QString err = QString::fromUtf8(process.readAllStandardError());

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // A system end gives exit 0 with no box asked. It leaves exactly one settings file, which
    // holds the window's place but no Delay.
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(err.contains(QStringLiteral("[answered"))) << err.toStdString();
    const QStringList stored = filesUnderHome();
    ASSERT_EQ(stored.size(), 1) << stored.join(", ").toStdString();
    const QSettings store(stored.front(), QSettings::IniFormat);
    EXPECT_TRUE(store.contains(QStringLiteral("FormPosition/Left")));
    EXPECT_TRUE(store.contains(QStringLiteral("FormPosition/Top")));
    EXPECT_FALSE(store.contains(QStringLiteral("Korvex/Delay")));
    // The journal file beside the event must be gone once the process has exited.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".korvex-journal")));
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemEnd,
                         ::testing::Values(SignalCase{"Terminate", SIGTERM}, SignalCase{"HangUp", SIGHUP}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
