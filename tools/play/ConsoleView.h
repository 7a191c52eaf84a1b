#pragma once
// The sending routines without a window: the log goes to standard output
// exactly as the window shows it, messages and failure reports to standard
// error, and a progress bar to standard error when that is a terminal.
// Pauses sleep; an interrupt (Ctrl-C) is noticed at the next pause or log
// line, which lies between two rows.

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "sending/SendView.h"

namespace korvex::play {

// Set from a signal handler.
void requestInterrupt();
bool interruptRequested();

class ConsoleView : public SendView {
public:
    ConsoleView(std::ostream& out, std::ostream& err, bool progressBar);

    void setDelayText(std::string text) { m_delay = std::move(text); }
    void setRandomNumbers(bool on) { m_random = on; }
    // Runs whenever the section selector is set, as the window's click handler does.
    void onSectionChosen(std::function<void()> handler) { m_onSectionChosen = std::move(handler); }
    // Rows the current score call is expected to write, for the progress bar.
    void expectRows(std::int64_t rows);
    int messagesShown() const { return m_messages; }

    void showMessage(const std::string& text) override;
    void setDatabaseText(const std::string&) override {}
    void setNameSourceText(const std::string& text) override { m_nameSource = text; }
    const std::string& nameSource() const { return m_nameSource; }
    void clearSections() override;
    void addSection(const std::string& text) override { m_sections.push_back(text); }
    void setSectionIndex(int index) override
    {
        m_sectionIndex = index;
        if (m_onSectionChosen)
            m_onSectionChosen();
    }
    int sectionIndex() const override { return m_sectionIndex; }
    std::string sectionText() const override;
    void clearRounds() override;
    void addRound(const std::string& text) override { m_rounds.push_back(text); }
    void setRoundIndex(int index) override { m_roundIndex = index; }
    int roundIndex() const override { return m_roundIndex; }
    void enableSendButtons() override {}

    void appendLog(const std::string& line) override;
    void setResultsCount(const std::string& text) override;
    void setPlayerNumbersCount(const std::string& text) override;
    std::string delayText() const override { return m_delay; }
    bool randomNumbersTicked() const override { return m_random; }
    void handlePendingEvents(int maxWaitMs) override;

    // Clears the progress bar's line before other output.
    void finishProgress();

private:
    void checkInterrupt();
    void drawProgress(std::int64_t rows);

    std::ostream& m_out;
    std::ostream& m_err;
    bool m_progressBar;
    std::string m_delay = "0";
    bool m_random = false;
    std::string m_nameSource;
    std::vector<std::string> m_sections;
    std::vector<std::string> m_rounds;
    int m_sectionIndex = -1;
    int m_roundIndex = -1;
    int m_messages = 0;
    std::function<void()> m_onSectionChosen;
    std::int64_t m_expected = 0;
    std::chrono::steady_clock::time_point m_started;
    bool m_progressShown = false;
};

}  // namespace korvex::play
