// The delay box of the real korvex program on a private X server, driven by
// the window system's own input (xdotool): such input is spontaneous, so Qt
// hands out focus for clicks and wheel turns as it does for the operator,
// which events sent from inside the program never show. The program under
// test is KORVEX_PROGRAM when set, else the one built here.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <sys/wait.h>

#include "support/Spawn.h"

namespace {

namespace fs = std::filesystem;
using korvex::test::spawnProgram;
using namespace std::chrono_literals;

bool onPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        pclose(pipe);
    }
    return text;
}

// The X server is asked to end (it then removes its lock and socket); the
// program under test is not.
void stop(pid_t& pid, int signal = SIGKILL)
{
    if (pid <= 0)
        return;
    kill(pid, signal);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// The window's controls, in twips as laid out, at the X server's 96 dots an
// inch (15 twips a pixel).
struct Spot {
    int left, top, width, height;
};
constexpr Spot kDelayBox{10560, 2520, 975, 375};
constexpr Spot kResultsList{120, 960, 7695, 7020};

class DelayUnderX : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!onPath("Xvfb") || !onPath("xdotool"))
            return;
        for (int n = 73; n < 120 && server <= 0; ++n) {
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                continue;
            const std::string name = ":" + std::to_string(n);
            server = spawnProgram({"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-dpi", "96"},
                                  "/dev/null");
            for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++i)
                std::this_thread::sleep_for(50ms);
            // Another test may have taken the same number at the same time:
            // then ours has ended.
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && waitpid(server, nullptr, WNOHANG) == 0)
                display = name;
            else
                stop(server, SIGTERM);
        }
    }

    static void TearDownTestSuite() { stop(server, SIGTERM); }

    void SetUp() override
    {
        if (display.empty())
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh installs them)";
        const char* chosen = std::getenv("KORVEX_PROGRAM");
        const fs::path program = chosen != nullptr ? fs::path(chosen) : fs::path(KORVEX_BIN_DIR) / "korvex";
        ASSERT_TRUE(fs::exists(program)) << program;

        dir = fs::temp_directory_path() / ("korvex-delay-x-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "config");
        fs::copy_file(fs::path(TEST_DATA_DIR) / "event-numeric.bws", dir / "event.bws");
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);

        pid = spawnProgram({program.string(), "/f:\"" + (dir / "event.bws").string() + "\""},
                           (dir / "korvex.log").string());
        ASSERT_GT(pid, 0);
        for (int i = 0; i < 200 && window.empty(); ++i) {
            std::this_thread::sleep_for(50ms);
            std::istringstream ids(
                output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
            ids >> window;
        }
        ASSERT_FALSE(window.empty()) << "korvex showed no window";
        std::istringstream where(output("xdotool getwindowgeometry --shell " + window));
        for (std::string line; std::getline(where, line);) {
            if (line.rfind("X=", 0) == 0)
                originX = std::stoi(line.substr(2));
            else if (line.rfind("Y=", 0) == 0)
                originY = std::stoi(line.substr(2));
        }
        xdotool("windowfocus --sync " + window);
    }

    void TearDown() override
    {
        stop(pid);
        if (!dir.empty())
            fs::remove_all(dir);
    }

    // Each step is given time to be handled: the program runs on its own.
    void xdotool(const std::string& arguments)
    {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
        std::this_thread::sleep_for(250ms);
    }

    void moveTo(const Spot& spot, int fromLeft)
    {
        xdotool("mousemove " + std::to_string(originX + spot.left / 15 + fromLeft) + " " +
                std::to_string(originY + (spot.top + spot.height / 2) / 15));
    }

    void clickIntoTheText() { moveTo(kDelayBox, 15), xdotool("click 1"); }
    void clickElsewhere() { moveTo(kResultsList, 100), xdotool("click 1"); }
    void openTheList() { moveTo(kDelayBox, kDelayBox.width / 15 - 8), xdotool("click 1"); }
    void turnTheWheelDown() { moveTo(kDelayBox, 15), xdotool("click 5"); }

    // Picks, with the keyboard in the open list, the entry that many rows
    // from the top; with no row given, the entry the list opened at.
    void pickFromTheList(std::optional<int> row)
    {
        openTheList();
        if (row) {
            xdotool("key Home");
            for (int i = 0; i < *row; ++i)
                xdotool("key Down");
        }
        xdotool("key Return");
    }

    std::optional<std::string> storedDelay()
    {
        for (const auto& entry : fs::recursive_directory_iterator(dir / "config")) {
            std::ifstream file(entry.path());
            for (std::string line; std::getline(file, line);)
                if (line.rfind("Delay=", 0) == 0)
                    return line.substr(6);
        }
        return std::nullopt;
    }

    static inline pid_t server = -1;
    static inline std::string display;
    pid_t pid = -1;
    fs::path dir;
    std::string window;
    int originX = 0, originY = 0;
};

// The settings store writes the value as an INI string: "2 " is quoted.
TEST_F(DelayUnderX, TheWheelChangesTheBoxOnlyWhileItHasTheFocus)
{
    pickFromTheList(4);
    ASSERT_EQ(storedDelay(), "1");

    // Over the box while the focus is elsewhere: left alone.
    clickElsewhere();
    turnTheWheelDown();
    turnTheWheelDown();
    pickFromTheList(std::nullopt);
    EXPECT_EQ(storedDelay(), "1") << "the wheel changed a box that did not have the focus";

    // Once the operator works in the box, the wheel steps through the list.
    clickIntoTheText();
    turnTheWheelDown();
    pickFromTheList(std::nullopt);
    EXPECT_EQ(storedDelay(), "\"2 \"");
}

struct TypedCase {
    const char* name;
    const char* typed;
    const char* ending;  // what ends the typing, in xdotool's words
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class TypedUnderX : public DelayUnderX, public ::testing::WithParamInterface<TypedCase> {};

// Each text is also a list entry, which the box must not take for a pick.
TEST_P(TypedUnderX, IsNotStored)
{
    clickIntoTheText();
    xdotool("key ctrl+a");
    xdotool(std::string("type ") + GetParam().typed);
    if (std::string(GetParam().ending) == "click")
        clickElsewhere();
    else
        xdotool(std::string("key ") + GetParam().ending);
    EXPECT_EQ(storedDelay(), std::nullopt);

    // The box took the typing: the list now opens at the typed entry.
    pickFromTheList(std::nullopt);
    EXPECT_EQ(storedDelay(), GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedUnderX,
                         ::testing::Values(TypedCase{"ThreeThenEnter", "3", "Return"},
                                           TypedCase{"HalfThenEnter", "0.5", "Return"},
                                           TypedCase{"ThreeThenTab", "3", "Tab"},
                                           TypedCase{"HalfThenTab", "0.5", "Tab"},
                                           TypedCase{"ThreeThenClickElsewhere", "3", "click"},
                                           TypedCase{"HalfThenClickElsewhere", "0.5", "click"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
