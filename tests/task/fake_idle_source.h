// The desktop's idle time and lock as the test sets them.
#pragma once

#include <optional>

#include "common/idle_source.h"

namespace korvitan::task::test {

class FakeIdleSource : public IdleSource {
public:
    std::optional<double> idle = 0.0;  // seconds; nullopt: the desktop does not tell

    std::optional<double> idleSeconds() const override { return idle; }
    bool isLocked() const override { return locked_; }
    void setLocked(bool locked) {
        locked_ = locked;
        emit lockChanged(locked);
    }

private:
    bool locked_ = false;
};

}  // namespace korvitan::task::test
