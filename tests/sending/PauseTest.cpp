/*
 * Checks Pause and pauseForOperatorDelay against a fake monotonic clock that moves only when the
 * view is asked to handle pending events. The fixture's handler advances the clock by the wait the
 * pause asked for, or by eventEvery when an event would arrive sooner, then runs the optional
 * onEvent hook. The recording view keeps each requested wait in eventWaits. Tests can thus count
 * the waits of a pause and their lengths without real time passing; only the last test uses the
 * steady clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "jet/Error.h"
#include "sending/Pause.h"
#include "sending/SendView.h"
#include "support/RecordingView.h"

namespace {

using namespace std::chrono_literals;

class FakeClock : public korvex::MonotonicClock {
public:
    std::chrono::nanoseconds now() const override { return m_now; }
    void advance(std::chrono::nanoseconds step) { m_now += step; }

private:
    // Starts at 5000 s; tests use differences from it, never the value itself.
    std::chrono::nanoseconds m_now{5'000'000'000'000};
};

class PauseTest : public ::testing::Test {
protected:
    // The window's event handling only moves the fake clock: by the whole
    // timeout when no event comes, or by eventEvery when one arrives sooner.
    PauseTest()
    {
        view.delay = "1";
        view.onPendingEvents = [this](int maxWaitMs) {
            const std::chrono::nanoseconds timeout = std::chrono::milliseconds(maxWaitMs);
            // For a 1000 ms wait with eventEvery at 300 ms the clock moves 300 ms; with eventEvery
            // at 0 it moves the whole 1000 ms.
            clock.advance(eventEvery > 0ns && eventEvery < timeout ? eventEvery : timeout);
            if (onEvent) {
                onEvent();
            }
        };
    }

    FakeClock clock;
    korvex::test::RecordingView view;
    std::chrono::nanoseconds eventEvery{0};
    std::function<void()> onEvent;

    std::chrono::nanoseconds pauseTimed(float delay)
    {
        const auto start = clock.now();
        korvex::Pause(view, delay, clock);
        return clock.now() - start;
    }
};

TEST_F(PauseTest, ZeroNegativeOrNanDelayHandlesNoEvents)
{
    // Negative zero, a huge negative value and NaN must take the same path as zero.
    for (const float delay : {0.0f, -0.0f, -1.0f, -3e38f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(pauseTimed(delay), 0ns) << delay;
    }
    EXPECT_TRUE(view.eventWaits.empty());
}

TEST_F(PauseTest, QuietWindowSleepsOnceForTheWholeDelay)
{
    EXPECT_EQ(pauseTimed(2.5f), 2500ms);
    EXPECT_EQ(view.eventWaits, std::vector<int>{2500});
}

TEST_F(PauseTest, EventsShortenTheWaitsUntilTheDelayHasPassed)
{
    eventEvery = 300ms;
    EXPECT_EQ(pauseTimed(1.0f), 1000ms);
    // Each event 300 ms in leaves 700, 400 and then 100 ms. The last wait is shorter than
    // eventEvery, so it runs out, and the total is exactly 1000 ms.
    EXPECT_EQ(view.eventWaits, (std::vector<int>{1000, 700, 400, 100}));
}

TEST_F(PauseTest, WaitIsRoundedUpToWholeMilliseconds)
{
    eventEvery = 250us;
    // 2^-10 s is 976.5625 us. Each remaining span is rounded up to a 1 ms wait, and four events
    // 250 us apart carry the clock past it at 1000 us.
    EXPECT_EQ(pauseTimed(0.0009765625f), 1000us);  // 2^-10 s, exact in a float
    EXPECT_EQ(view.eventWaits, (std::vector<int>{1, 1, 1, 1}));

    view.eventWaits.clear();
    eventEvery = 0ns;
    pauseTimed(0.0004f);
    // 0.4 ms still asks for one 1 ms wait, not zero.
    EXPECT_EQ(view.eventWaits, std::vector<int>{1});
}

TEST_F(PauseTest, HugeDelayWaitsAtMostTheLongestTimeout)
{
    eventEvery = 1ms;
    struct Stop {};
    onEvent = [this] {
        if (view.eventWaits.size() == 3) {
            // Ends the pause after three waits; a 3e38 s delay would otherwise keep asking, with
            // each wait capped at INT_MAX ms.
            throw Stop{};
        }
    };
    EXPECT_THROW(korvex::Pause(view, 3e38f, clock), Stop);
    EXPECT_EQ(view.eventWaits, (std::vector<int>{INT_MAX, INT_MAX, INT_MAX}));
}

TEST_F(PauseTest, DelayTextIsReadAgainForEveryPause)
{
    // A trailing space is still read as the number 1.
    view.delay = "1 ";
    eventEvery = 200ms;
    // Sets the text to 3 during the first pause. The first pause keeps its 1 s, and the second
    // reads the new text and adds 3 s.
    onEvent = [this] { view.delay = "3"; };
    const auto start = clock.now();
    korvex::pauseForOperatorDelay(view, clock);
    EXPECT_EQ(clock.now() - start, 1000ms);
    korvex::pauseForOperatorDelay(view, clock);
    EXPECT_EQ(clock.now() - start, 4000ms);
}

TEST_F(PauseTest, DelayTextThatIsNoNumberFailsBeforeAnyEvent)
{
    view.delay = "abc";
    try {
        korvex::pauseForOperatorDelay(view, clock);
        ADD_FAILURE() << "paused on a delay that is not a number";
    } catch (const jet::Error& error) {
        EXPECT_EQ(error.number(), jet::err::kTypeMismatch);
    }
    // The bad text is rejected before the view is asked for any wait.
    EXPECT_TRUE(view.eventWaits.empty());
}

// The one check against the real clock: the default clock is the steady one,
// and a pause lasts at least its delay.
TEST(Pause, SteadyClockWaitsAtLeastTheDelay)
{
    korvex::test::RecordingView view;
    // Really sleeps for each requested wait, so the steady clock moves.
    view.onPendingEvents = [](int maxWaitMs) { std::this_thread::sleep_for(std::chrono::milliseconds(maxWaitMs)); };
    const auto start = std::chrono::steady_clock::now();
    korvex::Pause(view, 0.05f);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    ASSERT_FALSE(view.eventWaits.empty());
    // The first wait asked for is no longer than the 50 ms delay.
    EXPECT_LE(view.eventWaits.front(), 50);
}

}  // namespace
