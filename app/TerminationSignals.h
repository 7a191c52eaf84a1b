#pragma once
// SIGTERM (a task manager, a system shutdown) and SIGHUP (the session or its
// terminal going away) turned into a Qt signal on the main thread, so that the
// window can close in an orderly way instead of the process dying on the spot.
// The handler only writes the signal's number into a pipe; the event loop
// reads it from there.

#include <QObject>

class QSocketNotifier;

namespace korvex {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one instance at a time. Signals that arrive
    // before the event loop runs wait in the pipe.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Puts the default actions back.
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace korvex
