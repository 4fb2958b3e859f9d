// A time limit for the work of shutting down: a server that has stopped answering must not keep
// the program, and with it the user's log-off, waiting without end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace korvitan::app {

class ShutdownDeadline {
public:
    // Calls overdue on a thread of its own unless destroyed within limit.
    ShutdownDeadline(std::chrono::milliseconds limit, std::function<void()> overdue);
    ~ShutdownDeadline();
    ShutdownDeadline(const ShutdownDeadline&) = delete;
    ShutdownDeadline& operator=(const ShutdownDeadline&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool finished_ = false;
    std::thread watcher_;
};

// Ends the process at once with a word on stderr: what a shutdown that ran out of time does.
[[noreturn]] void endProcessNow();

}  // namespace korvitan::app
