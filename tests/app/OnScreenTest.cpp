#include <gtest/gtest.h>

#include "app/OnScreen.h"

namespace {

using korvex::ScreenArea;

// A 1920x1080 primary with a 40-pixel panel at its foot, and a 1280x1024
// monitor to its right.
const ScreenArea kPrimary{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
const ScreenArea kRight{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)};
const ScreenArea kLeft{QRect(-1280, 0, 1280, 1024), QRect(-1280, 0, 1280, 1024)};
// The window's frame at 96 dots per inch.
const QSize kWindow(996, 705);

struct PlaceCase {
    const char* name;
    std::vector<ScreenArea> screens;
    QPoint stored;
    QPoint opened;
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReachablePlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ReachablePlace, KeepsAReachablePlaceAndMovesAnUnreachableOne)
{
    const QPoint opened = korvex::reachablePlace(QRect(GetParam().stored, kWindow), GetParam().screens);
    EXPECT_EQ(opened, GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReachablePlace,
    ::testing::Values(
        PlaceCase{"OnThePrimary", {kPrimary, kRight}, {100, 100}, {100, 100}},
        PlaceCase{"TopLeftCorner", {kPrimary}, {0, 0}, {0, 0}},
        PlaceCase{"OnTheSecondMonitor", {kPrimary, kRight}, {2000, 50}, {2000, 50}},
        PlaceCase{"AcrossTwoMonitors", {kPrimary, kRight}, {1800, 100}, {1800, 100}},
        PlaceCase{"MostlyOffTheRightEdgeYetGrabbable", {kPrimary}, {1700, 100}, {1700, 100}},
        PlaceCase{"OnAMonitorLeftOfThePrimary", {kPrimary, kLeft}, {-1000, 100}, {-1000, 100}},
        // The monitor it was on is gone: onto the primary, as near as fits.
        PlaceCase{"MonitorRemoved", {kPrimary}, {2000, 50}, {924, 50}},
        PlaceCase{"FarBeyondEveryScreen", {kPrimary, kRight}, {60000, -60000}, {924, 0}},
        // Its title bar above the screen: down onto the screen showing most of it.
        PlaceCase{"TitleBarAboveTheSecondMonitor", {kPrimary, kRight}, {2000, -300}, {2000, 0}},
        PlaceCase{"TitleBarAboveThePrimary", {kPrimary}, {100, -10}, {100, 0}},
        // Too little of its top edge left to take hold of.
        PlaceCase{"SliverAtTheLeftEdge", {kPrimary}, {-950, 100}, {0, 100}},
        PlaceCase{"BelowThePanel", {kPrimary}, {100, 1075}, {100, 335}},
        // A window larger than the screen starts at its corner.
        PlaceCase{"SmallScreen", {ScreenArea{QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)}}, {5000, 5000}, {0, 0}},
        PlaceCase{"NoScreensKnown", {}, {5000, 5000}, {5000, 5000}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
