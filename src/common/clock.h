// The workstation's "now", behind an interface so that tests can stand at any moment.
#pragma once

#include "datetime.h"

namespace korvitan {

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    DateTime now() const override;
};

// A clock that stands still until it is set or moved.
class ManualClock final : public Clock {
public:
    explicit ManualClock(DateTime start = {}) : now_(start) {}
    DateTime now() const override { return now_; }
    void set(DateTime at) { now_ = at; }
    void advanceSeconds(double seconds) { now_ = now_ + seconds * kOneSecond; }

private:
    DateTime now_;
};

}  // namespace korvitan
