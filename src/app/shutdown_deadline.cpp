#include "app/shutdown_deadline.h"

#include <cstdio>
#include <cstdlib>

namespace korvitan::app {

ShutdownDeadline::ShutdownDeadline(std::chrono::milliseconds limit, std::function<void()> overdue)
    : watcher_([this, limit, overdue = std::move(overdue)] {
          std::unique_lock lock(mutex_);
          if (!cv_.wait_for(lock, limit, [this] { return finished_; })) overdue();
      }) {}

ShutdownDeadline::~ShutdownDeadline() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    cv_.notify_all();
    watcher_.join();
}

void endProcessNow() {
    std::fputs("Korvitan: server neodpověděl včas, program končí bez zápisu konce úkolu.\n", stderr);
    // No destructors and no exit handlers: the main thread is still stuck in the database call.
    std::_Exit(EXIT_FAILURE);
}

}  // namespace korvitan::app
