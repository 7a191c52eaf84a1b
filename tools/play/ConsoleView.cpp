/*
 * Implements the sending view for a run without a window: log lines go to one stream, messages and
 * the progress bar to the other, and section and round lists are only kept in memory. A
 * process-wide flag set by requestInterrupt is checked at each log line, count update and pause.
 * Once it is set, the next check clears the bar and throws RunStopped, which unwinds the sending
 * routine. The bar rewrites a single line, so other output first calls finishProgress to erase it.
 */
#include "tools/play/ConsoleView.h"

#include <time.h>

#include <atomic>
#include <cstdio>
#include <ostream>

namespace korvex::play {

namespace {
std::atomic<bool> g_interrupt{false};
}

void requestInterrupt()
{
    g_interrupt.store(true);
}

bool interruptRequested()
{
    return g_interrupt.load();
}

ConsoleView::ConsoleView(std::ostream& out, std::ostream& err, bool progressBar)
    : m_out(out), m_err(err), m_progressBar(progressBar)
{
}

void ConsoleView::expectRows(std::int64_t rows)
{
    m_expected = rows;
    m_started = std::chrono::steady_clock::now();
}

void ConsoleView::showMessage(const std::string& text)
{
    finishProgress();
    // Counted so that runPlay can tell from messagesShown that some routine reported a failure.
    ++m_messages;
    m_err << text << std::endl;
}

void ConsoleView::clearSections()
{
    m_sections.clear();
    m_sectionIndex = -1;
}

std::string ConsoleView::sectionText() const
{
    return m_sectionIndex >= 0 && m_sectionIndex < static_cast<int>(m_sections.size())
               ? m_sections[static_cast<size_t>(m_sectionIndex)] : std::string();
}

void ConsoleView::clearRounds()
{
    m_rounds.clear();
    m_roundIndex = -1;
}

void ConsoleView::appendLog(const std::string& line)
{
    checkInterrupt();
    finishProgress();
    m_out << line << '\n';
    m_out.flush();
}

void ConsoleView::setResultsCount(const std::string& text)
{
    checkInterrupt();
    // The count arrives as text and is taken as the number of rows written so far; std::stoll
    // throws on text with no leading number.
    drawProgress(std::stoll(text));
}

void ConsoleView::setPlayerNumbersCount(const std::string&)
{
    checkInterrupt();
}

void ConsoleView::handlePendingEvents(int maxWaitMs)
{
    // An interrupt's signal ends nanosleep early (EINTR; sleep_for would go
    // back to sleep), so the pause wakes only for it and about once a second,
    // which bounds the wait should the signal land just before the sleep.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
    while (true) {
        checkInterrupt();
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return;
        // Each sleep lasts at most one second, with an interrupt check before each one: 2500 ms
        // left gives slices of 1 s, 1 s and 0.5 s.
        const auto slice = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::seconds(1)));
        timespec wait{};
        wait.tv_sec = static_cast<time_t>(slice.count() / 1000000000);
        wait.tv_nsec = static_cast<long>(slice.count() % 1000000000);
        ::nanosleep(&wait, nullptr);
    }
}

void ConsoleView::checkInterrupt()
{
    if (interruptRequested()) {
        finishProgress();
        throw RunStopped{};
    }
}

void ConsoleView::drawProgress(std::int64_t rows)
{
    // No bar is drawn when it is disabled or when expectRows gave no positive total, which also
    // keeps the division below from dividing by zero.
    if (!m_progressBar || m_expected <= 0)
        return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    const double rate = seconds > 0 ? static_cast<double>(rows) / seconds : 0;
    // The rate is rows done over elapsed seconds. For example, 300 of 1000 rows in 10 s gives 30
    // rows/s and 700 / 30 ≈ 23 s left.
    const double left = rate > 0 ? static_cast<double>(m_expected - rows) / rate : 0;
    const int width = 30;
    // Filled cells out of 30, capped at full: 300 of 1000 rows fills 9 cells.
    const int filled = static_cast<int>(width * std::min<double>(1.0, static_cast<double>(rows) / m_expected));
    char line[160];
    std::snprintf(line, sizeof line, "\r[%s%s] %lld/%lld %s  %.0f rows/s  %.0f s left ",
                  std::string(static_cast<size_t>(filled), '#').c_str(),
                  std::string(static_cast<size_t>(width - filled), '.').c_str(), static_cast<long long>(rows),
                  static_cast<long long>(m_expected), m_expected == 1 ? "row" : "rows", rate, left);
    m_err << line << std::flush;
    m_progressShown = true;
}

void ConsoleView::finishProgress()
{
    if (m_progressShown) {
        // A carriage return followed by the ANSI erase-to-end-of-line sequence blanks the bar's
        // line, so the next output starts on an empty line.
        m_err << "\r\033[K" << std::flush;
        m_progressShown = false;
    }
}

}  // namespace korvex::play
