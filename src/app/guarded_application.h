// The application object with a last line of defence: an exception that leaves an event handler
// would end the process. Every handler of ours catches its own; this catches what slips past them
// (a library's error, memory running out), shows it and lets the program go on.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

namespace korvitan::app {

using DescribeError = std::function<QString(const std::exception_ptr&)>;
using ShowError = std::function<void(const QString&)>;

// Runs deliver; an exception it throws is described and shown, and counts as handled.
bool deliverGuarded(const std::function<bool()>& deliver, const DescribeError& describe,
                    const ShowError& show);

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    void setErrorHandling(DescribeError describe, ShowError show);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    DescribeError describe_;
    ShowError show_;
};

}  // namespace korvitan::app
