#pragma once
// The program's only window. It shows the event database, the name source, the
// options of a run, two counters and the log, and owns the window-level state
// the routines share (db_name and the event schedule).

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "app/FormUnload.h"
#include "app/FrmKorvexControls.h"
#include "app/ProcessServices.h"
#include "eventdb/EventState.h"
#include "sending/NormalRun.h"
#include "sending/SendView.h"

namespace korvex {

class Prompter;
class Settings;

class FrmKorvex : public QWidget, public SendView {
    Q_OBJECT
public:
    FrmKorvex(Prompter& prompter, Settings& settings, ProcessServices services, QWidget* parent = nullptr);

    // The load handler, run before the window is first shown: caption,
    // position, delay, then the command line and the event load. False when
    // the process was ended on the way (seen only where endProcess returns).
    bool Form_load(const QString& commandLine, PathRule rule = nativePathRule());

    const FrmKorvexControls& controls() const { return m_controls; }
    Prompter& prompter() { return m_prompter; }
    const ProcessServices& services() const { return m_services; }

    const std::string& dbName() const { return m_state.db_name; }
    void setDbName(std::string dbName) { m_state.db_name = std::move(dbName); }
    EventState& state() { return m_state; }
    void tickResetServer();
    void tickStartRetrieve();

    // The desktop session is ending, or the process was asked to end (a task
    // manager, a shutdown): the window closes without a question, storing its
    // place, closing any other window and every database object. Once the
    // window is closed, it does nothing.
    void endSession(UnloadMode mode = UnloadMode::AppWindows);

    // EventView
    void showMessage(const std::string& text) override;
    void setDatabaseText(const std::string& text) override;
    void setNameSourceText(const std::string& text) override;
    void clearSections() override;
    void addSection(const std::string& text) override;
    void setSectionIndex(int index) override;
    int sectionIndex() const override;
    std::string sectionText() const override;
    void clearRounds() override;
    void addRound(const std::string& text) override;
    void setRoundIndex(int index) override;
    int roundIndex() const override;
    void enableSendButtons() override;

    // SendView
    void appendLog(const std::string& line) override;
    void setResultsCount(const std::string& text) override;
    void setPlayerNumbersCount(const std::string& text) override;
    std::string delayText() const override;
    bool randomNumbersTicked() const override;
    void handlePendingEvents(int maxWaitMs) override;

    // The caption's title and version, e.g. "Korvex3.1.2", then the credits.
    static QString caption();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdClearResultsClick();
    void cboDelayClick();
    void cboSectionClick();
    void cmdAutoRunClick();
    void cmdSendResultsClick();
    void cmdSendNumbersClick();
    void cmdReadDatabaseClick();
    void bmTimerTick();
    RunServices runServices();

    Prompter& m_prompter;
    Settings& m_settings;
    ProcessServices m_services;
    FrmKorvexControls m_controls;
    EventState m_state;
    std::unique_ptr<ResendTimer> m_resendTimer;
    bool m_tickRunning = false;
    std::optional<UnloadMode> m_systemClose;
    bool m_unloaded = false;
};

}  // namespace korvex
