// The workstation's "now", behind an interface so that tests can stand at any moment.
#pragma once

#include "datetime.h"

namespace korvitan {

class Clock {
public:
    virtual ~Clock() = default;
    virtual TDateTime Now() const = 0;
};

class SystemClock final : public Clock {
public:
    TDateTime Now() const override;
};

// A clock that stands still until it is set or moved.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TDateTime start = {}) : now_(start) {}
    TDateTime Now() const override { return now_; }
    void Set(TDateTime at) { now_ = at; }
    void AdvanceSeconds(double seconds) { now_ = now_ + seconds * kOneSecond; }

private:
    TDateTime now_;
};

}  // namespace korvitan
