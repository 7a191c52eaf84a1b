#include "app/FrmKorvex.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "app/DelayBox.h"
#include "app/FormPosition.h"
#include "app/FormUnload.h"
#include "app/KorvexInitialise.h"
#include "app/Prompter.h"
#include "app/Settings.h"
#include "eventdb/FailureReport.h"
#include "eventdb/ReadDatabase.h"
#include "eventdb/SectionSelection.h"
#include "jet/Error.h"
#include "sending/RandomGenerator.h"

namespace korvex {

namespace {

const QString kTitle = QStringLiteral("Korvex");
const QString kDelaySection = QStringLiteral("Korvex");
const QString kDelayKey = QStringLiteral("Delay");

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// BMTimer as the routines see it. Its interval is 0 until the first normal
// run sets one, so it does not tick before.
class QtResendTimer : public ResendTimer {
public:
    explicit QtResendTimer(QTimer& timer) : m_timer(timer) {}
    void setIntervalMs(int intervalMs) override { m_timer.setInterval(intervalMs); }
    void setEnabled(bool enabled) override
    {
        if (enabled && m_timer.interval() > 0)
            m_timer.start();
        else
            m_timer.stop();
    }

private:
    QTimer& m_timer;
};

}  // namespace

FrmKorvex::FrmKorvex(Prompter& prompter, Settings& settings, ProcessServices services, QWidget* parent)
    : QWidget(parent)
    , m_prompter(prompter)
    , m_settings(settings)
    , m_services(std::move(services))
    , m_controls(buildFrmKorvexControls(*this))
{
    setObjectName(QStringLiteral("frmKorvex"));
    setWindowTitle(kTitle);

    connect(m_controls.cmdClearResults, &QPushButton::clicked, this, &FrmKorvex::cmdClearResultsClick);
    connect(m_controls.cboDelay, &DelayBox::chosenFromList, this, &FrmKorvex::cboDelayClick);
    connect(m_controls.cboSection, &QComboBox::activated, this, &FrmKorvex::cboSectionClick);
    connect(m_controls.cmdAutoRun, &QPushButton::clicked, this, &FrmKorvex::cmdAutoRunClick);
    connect(m_controls.cmdSendResults, &QPushButton::clicked, this, &FrmKorvex::cmdSendResultsClick);
    connect(m_controls.cmdSendNumbers, &QPushButton::clicked, this, &FrmKorvex::cmdSendNumbersClick);
    connect(m_controls.cmdReadDatabase, &QPushButton::clicked, this, &FrmKorvex::cmdReadDatabaseClick);
    m_resendTimer = std::make_unique<QtResendTimer>(*m_controls.BMTimer);
    connect(m_controls.BMTimer, &QTimer::timeout, this, &FrmKorvex::bmTimerTick);
    m_state.programFolder = QCoreApplication::applicationDirPath().toStdString();
}

QString FrmKorvex::caption()
{
    return kTitle + QStringLiteral(KORVEX_VERSION_TEXT)
           + QStringLiteral("  -  test harness for bridge scoring programs."
                            "  Support and issue reports: see the README of the Korvex project.");
}

bool FrmKorvex::Form_load(const QString& commandLine, PathRule rule)
{
    setWindowTitle(caption());
    FormSetPosition(*this, m_settings);
    m_controls.cboDelay->setEditText(m_settings.read(kDelaySection, kDelayKey, QStringLiteral("1")));
    return KorvexInitialise(*this, commandLine, rule);
}

void FrmKorvex::tickResetServer()
{
    m_controls.chkResetServer->setChecked(true);
}

void FrmKorvex::tickStartRetrieve()
{
    m_controls.chkStartRetrieve->setChecked(true);
}

void FrmKorvex::endSession(UnloadMode mode)
{
    if (m_unloaded && !isVisible())
        return;
    m_systemClose = mode;
    close();
    m_systemClose.reset();
}

void FrmKorvex::closeEvent(QCloseEvent* event)
{
    // The window system's own close request (its close button or menu) is the
    // operator's; a close from the program's code or the session is not.
    UnloadMode mode = UnloadMode::FormCode;
    if (m_systemClose)
        mode = *m_systemClose;
    else if (event->spontaneous())
        mode = UnloadMode::FormControlMenu;

    const UnloadServices services{m_settings, m_prompter, *this, m_services.closeEverything};
    if (FormUnload(*this, mode, services)) {
        event->ignore();
        return;
    }
    m_unloaded = true;
    event->accept();
    // Nobody is there to answer a box left open, and the event file must be
    // released before the system goes on.
    if (m_systemClose)
        FormUnloadAll(objectName(), m_services.closeEverything);
}

void FrmKorvex::cmdClearResultsClick()
{
    m_controls.lstResults->clear();
}

void FrmKorvex::cboDelayClick()
{
    m_settings.save(kDelaySection, kDelayKey, m_controls.cboDelay->currentText());
}

void FrmKorvex::cboSectionClick()
{
    cboSection_Click(*this, m_state.schedule);
}

RunServices FrmKorvex::runServices()
{
    return RunServices{processRandom(), steadyClock()};
}

namespace {

// A routine stopped by the end of the program ends its handler too; nothing
// of it may reach the event loop.
template <class Body>
void untilStopped(Body&& body)
{
    try {
        body();
    } catch (const RunStopped&) {
    }
}

}  // namespace

void FrmKorvex::cmdAutoRunClick()
{
    untilStopped([&] { cmdAutoRun_Click(*this, m_state, *m_resendTimer, runServices()); });
}

void FrmKorvex::cmdSendResultsClick()
{
    untilStopped([&] { cmdSendResults_Click(*this, m_state, runServices()); });
}

void FrmKorvex::cmdSendNumbersClick()
{
    untilStopped([&] { cmdSendNumbers_Click(*this, m_state, runServices()); });
}

// Cancelling the dialog ends the handler silently, keeping db_name.
void FrmKorvex::cmdReadDatabaseClick()
{
    runReported(*this, "cmdReadDatabase_click of Form frmKorvex", [&] {
        const QString path = m_prompter.openFile(QStringLiteral("BWS Files (*.bws);;All Files (*)"));
        if (path.isEmpty())
            return;
        m_state.db_name = path.toStdString();
        Initialise(*this, m_state.db_name, m_state.schedule);
    });
}

// A tick that arrives while the previous one is still in a message box (a
// failure that repeats on every tick) is dropped, so reports do not pile up.
void FrmKorvex::bmTimerTick()
{
    if (m_tickRunning)
        return;
    m_tickRunning = true;
    untilStopped([&] { BMTimer_Tick(*this, m_state, *m_resendTimer, runServices()); });
    m_tickRunning = false;
}

void FrmKorvex::showMessage(const std::string& text)
{
    // A routine still finishing after the window closed (its box was closed
    // under it) has nobody to tell.
    if (m_unloaded)
        return;
    m_prompter.information(kTitle, fromUtf8(text));
}

void FrmKorvex::setDatabaseText(const std::string& text)
{
    m_controls.txtDatabase->setText(fromUtf8(text));
}

void FrmKorvex::setNameSourceText(const std::string& text)
{
    m_controls.txtnameSource->setText(fromUtf8(text));
}

void FrmKorvex::clearSections()
{
    m_controls.cboSection->clear();
}

void FrmKorvex::addSection(const std::string& text)
{
    const QSignalBlocker quiet(m_controls.cboSection);
    m_controls.cboSection->addItem(fromUtf8(text));
    // A pick list starts with nothing selected, whatever Qt's default.
    if (m_controls.cboSection->count() == 1)
        m_controls.cboSection->setCurrentIndex(-1);
}

void FrmKorvex::setSectionIndex(int index)
{
    {
        const QSignalBlocker quiet(m_controls.cboSection);
        m_controls.cboSection->setCurrentIndex(index);
    }
    cboSectionClick();
}

int FrmKorvex::sectionIndex() const
{
    return m_controls.cboSection->currentIndex();
}

std::string FrmKorvex::sectionText() const
{
    return m_controls.cboSection->currentText().toStdString();
}

void FrmKorvex::clearRounds()
{
    m_controls.cboRound->clear();
}

void FrmKorvex::addRound(const std::string& text)
{
    m_controls.cboRound->addItem(fromUtf8(text));
    if (m_controls.cboRound->count() == 1)
        m_controls.cboRound->setCurrentIndex(-1);
}

void FrmKorvex::setRoundIndex(int index)
{
    m_controls.cboRound->setCurrentIndex(index);
}

int FrmKorvex::roundIndex() const
{
    return m_controls.cboRound->currentIndex();
}

void FrmKorvex::enableSendButtons()
{
    m_controls.cmdSendResults->setEnabled(true);
    m_controls.cmdSendNumbers->setEnabled(true);
}

void FrmKorvex::appendLog(const std::string& line)
{
    QListWidget& log = *m_controls.lstResults;
    log.addItem(fromUtf8(line));
    if (log.count() > 0)
        log.scrollToItem(log.item(log.count() - 1), QAbstractItemView::PositionAtTop);
}

void FrmKorvex::setResultsCount(const std::string& text)
{
    m_controls.txtResults->setText(fromUtf8(text));
}

void FrmKorvex::setPlayerNumbersCount(const std::string& text)
{
    m_controls.txtPlayerNumbers->setText(fromUtf8(text));
}

std::string FrmKorvex::delayText() const
{
    return m_controls.cboDelay->currentText().toStdString();
}

bool FrmKorvex::randomNumbersTicked() const
{
    return m_controls.chkRandomNBO->isChecked();
}

void FrmKorvex::handlePendingEvents(int maxWaitMs)
{
    if (maxWaitMs > 0) {
        // The single-shot timer wakes the wait when nothing else arrives.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(maxWaitMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // A close confirmed while a routine was waiting ends the program there:
    // the position is stored and the database objects closed by then. Where
    // ending the process returns (tests), the routine is stopped instead.
    if (m_unloaded) {
        m_services.endProcess(0);
        throw RunStopped{};
    }
}

}  // namespace korvex
