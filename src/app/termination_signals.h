// SIGTERM, SIGINT and SIGHUP (shutdown, log-off, Ctrl+C, a closed terminal) as a Qt signal on the
// event loop, so that the program ends the way the tray menu's "Ukončit" ends it. On systems
// without these signals it does nothing.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace korvitan::app {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // At most one instance at a time: it owns the process's handlers of the three signals.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;  // restores the handlers found

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace korvitan::app
