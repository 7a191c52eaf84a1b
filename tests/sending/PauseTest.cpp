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

namespace {

using namespace std::chrono_literals;

class FakeClock : public korvex::MonotonicClock {
public:
    std::chrono::nanoseconds now() const override { return m_now; }
    void advance(std::chrono::nanoseconds step) { m_now += step; }

private:
    std::chrono::nanoseconds m_now{5'000'000'000'000};
};

// A window whose event handling only moves the fake clock: by the whole
// timeout when no event comes, or by eventEvery when one arrives sooner.
class FakeSendView : public korvex::SendView {
public:
    explicit FakeSendView(FakeClock& clock) : m_clock(clock) {}

    void handlePendingEvents(int maxWaitMs) override
    {
        waits.push_back(maxWaitMs);
        const std::chrono::nanoseconds timeout = std::chrono::milliseconds(maxWaitMs);
        m_clock.advance(eventEvery > 0ns && eventEvery < timeout ? eventEvery : timeout);
        if (onEvent) {
            onEvent();
        }
    }
    std::string delayText() const override { return delay; }

    void appendLog(const std::string&) override {}
    void setResultsCount(const std::string&) override {}
    void setPlayerNumbersCount(const std::string&) override {}
    bool randomNumbersTicked() const override { return false; }
    void showMessage(const std::string&) override {}
    void setDatabaseText(const std::string&) override {}
    void setNameSourceText(const std::string&) override {}
    void clearSections() override {}
    void addSection(const std::string&) override {}
    void setSectionIndex(int) override {}
    int sectionIndex() const override { return 0; }
    std::string sectionText() const override { return {}; }
    void clearRounds() override {}
    void addRound(const std::string&) override {}
    void setRoundIndex(int) override {}
    int roundIndex() const override { return 0; }
    void enableSendButtons() override {}

    std::vector<int> waits;
    std::chrono::nanoseconds eventEvery{0};
    std::function<void()> onEvent;
    std::string delay = "1";

private:
    FakeClock& m_clock;
};

class PauseTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeSendView view{clock};

    std::chrono::nanoseconds pauseTimed(float delay)
    {
        const auto start = clock.now();
        korvex::Pause(view, delay, clock);
        return clock.now() - start;
    }
};

TEST_F(PauseTest, ZeroNegativeOrNanDelayHandlesNoEvents)
{
    for (const float delay : {0.0f, -0.0f, -1.0f, -3e38f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(pauseTimed(delay), 0ns) << delay;
    }
    EXPECT_TRUE(view.waits.empty());
}

TEST_F(PauseTest, QuietWindowSleepsOnceForTheWholeDelay)
{
    EXPECT_EQ(pauseTimed(2.5f), 2500ms);
    EXPECT_EQ(view.waits, std::vector<int>{2500});
}

TEST_F(PauseTest, EventsShortenTheWaitsUntilTheDelayHasPassed)
{
    view.eventEvery = 300ms;
    EXPECT_EQ(pauseTimed(1.0f), 1000ms);
    EXPECT_EQ(view.waits, (std::vector<int>{1000, 700, 400, 100}));
}

TEST_F(PauseTest, WaitIsRoundedUpToWholeMilliseconds)
{
    view.eventEvery = 250us;
    EXPECT_EQ(pauseTimed(0.0009765625f), 1000us);  // 2^-10 s, exact in a float
    EXPECT_EQ(view.waits, (std::vector<int>{1, 1, 1, 1}));

    view.waits.clear();
    view.eventEvery = 0ns;
    pauseTimed(0.0004f);
    EXPECT_EQ(view.waits, std::vector<int>{1});
}

TEST_F(PauseTest, HugeDelayWaitsAtMostTheLongestTimeout)
{
    view.eventEvery = 1ms;
    struct Stop {};
    view.onEvent = [this] {
        if (view.waits.size() == 3) {
            throw Stop{};
        }
    };
    EXPECT_THROW(korvex::Pause(view, 3e38f, clock), Stop);
    EXPECT_EQ(view.waits, (std::vector<int>{INT_MAX, INT_MAX, INT_MAX}));
}

TEST_F(PauseTest, DelayTextIsReadAgainForEveryPause)
{
    view.delay = "1 ";
    view.eventEvery = 200ms;
    view.onEvent = [this] { view.delay = "3"; };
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
    EXPECT_TRUE(view.waits.empty());
}

// The one check against the real clock: the default clock is the steady one,
// and a pause lasts at least its delay.
TEST(Pause, SteadyClockWaitsAtLeastTheDelay)
{
    struct SleepingView : FakeSendView {
        using FakeSendView::FakeSendView;
        void handlePendingEvents(int maxWaitMs) override
        {
            waits.push_back(maxWaitMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(maxWaitMs));
        }
    };
    FakeClock unused;
    SleepingView view(unused);
    const auto start = std::chrono::steady_clock::now();
    korvex::Pause(view, 0.05f);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    ASSERT_FALSE(view.waits.empty());
    EXPECT_LE(view.waits.front(), 50);
}

}  // namespace
