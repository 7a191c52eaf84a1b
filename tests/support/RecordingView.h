#pragma once
// A window stand-in for routine tests: records every message, log line and
// selector change, and answers from fields the test sets.

#include <functional>
#include <string>
#include <vector>

#include "sending/SendView.h"

namespace korvex::test {

class RecordingView : public SendView {
public:
    std::vector<std::string> messages;
    std::vector<std::string> log;
    std::string databaseText;
    std::string nameSourceText;
    std::vector<std::string> sectionItems;
    std::vector<std::string> roundItems;
    int sectionIdx = -1;
    int roundIdx = -1;
    bool sendButtonsEnabled = false;
    std::string resultsCount;
    std::string playerNumbersCount;
    std::string delay = "0";
    bool randomNumbers = false;
    int pendingEventCalls = 0;
    std::vector<int> eventWaits;  // maxWaitMs of each handlePendingEvents call
    // Runs when the section index is set, as the window's click handler does.
    std::function<void()> onSectionChosen;
    // Runs in each handlePendingEvents call: what the window's event loop
    // would do meanwhile (move a clock, run a handler, sleep).
    std::function<void(int maxWaitMs)> onPendingEvents;

    void showMessage(const std::string& text) override { messages.push_back(text); }
    void setDatabaseText(const std::string& text) override { databaseText = text; }
    void setNameSourceText(const std::string& text) override { nameSourceText = text; }
    void clearSections() override { sectionItems.clear(); sectionIdx = -1; }
    void addSection(const std::string& text) override { sectionItems.push_back(text); }
    void setSectionIndex(int index) override
    {
        sectionIdx = index;
        if (onSectionChosen)
            onSectionChosen();
    }
    int sectionIndex() const override { return sectionIdx; }
    std::string sectionText() const override
    {
        return sectionIdx >= 0 && sectionIdx < static_cast<int>(sectionItems.size())
                   ? sectionItems[static_cast<size_t>(sectionIdx)] : std::string();
    }
    void clearRounds() override { roundItems.clear(); roundIdx = -1; }
    void addRound(const std::string& text) override { roundItems.push_back(text); }
    void setRoundIndex(int index) override { roundIdx = index; }
    int roundIndex() const override { return roundIdx; }
    void enableSendButtons() override { sendButtonsEnabled = true; }

    void appendLog(const std::string& line) override { log.push_back(line); }
    void setResultsCount(const std::string& text) override { resultsCount = text; }
    void setPlayerNumbersCount(const std::string& text) override { playerNumbersCount = text; }
    std::string delayText() const override { return delay; }
    bool randomNumbersTicked() const override { return randomNumbers; }
    void handlePendingEvents(int maxWaitMs) override
    {
        ++pendingEventCalls;
        eventWaits.push_back(maxWaitMs);
        if (onPendingEvents)
            onPendingEvents(maxWaitMs);
    }
};

}  // namespace korvex::test
