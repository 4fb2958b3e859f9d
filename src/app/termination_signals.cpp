/*
 * Turns the three termination signals into the received Qt signal through a socket pair: the
 * handler writes the signal number as one byte into one end, and a QSocketNotifier on the other
 * end reads it on the event loop. The constructor installs the handlers and keeps the ones it
 * replaced; the destructor puts those back before closing the sockets. Without Q_OS_UNIX only
 * empty stubs are built.
 */
#include "app/termination_signals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#endif

namespace korvitan::app {

#ifdef Q_OS_UNIX
namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};
// The handler may only write to a descriptor; the event loop reads the other end.
int signalPipe[2] = {-1, -1};
struct sigaction previousHandlers[std::size(kSignals)];

void onSignal(int signalNumber) {
    // write may change errno, and the code the signal interrupted may still be reading it.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);  // full pipe: already pending
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // The descriptors live at file scope, so a second instance would overwrite the first one's
    // sockets.
    if (signalPipe[0] != -1) throw std::logic_error("TerminationSignals exists already");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        throw std::runtime_error("socketpair failed for the termination signals");
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previousHandlers[i]);
}

TerminationSignals::~TerminationSignals() {
    // The old handlers return before the sockets close, so a late signal does not reach onSignal
    // with closed descriptors.
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previousHandlers[i], nullptr);
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::readPending() {
    char byte = 0;
    // One byte per activation; any further pending bytes keep the notifier firing. SIGTERM, 15,
    // arrives as byte 15 and is emitted as 15.
    if (::read(signalPipe[0], &byte, 1) == 1) emit received(static_cast<unsigned char>(byte));
}
#else
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}
TerminationSignals::~TerminationSignals() = default;
void TerminationSignals::readPending() {}
#endif

}  // namespace korvitan::app
