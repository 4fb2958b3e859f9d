#include "absence_watch.h"

#include <algorithm>

namespace korvitan::task {

AbsenceWatch::AbsenceWatch(IdleSource& idle, RunningTask& task, QObject* parent)
    : QObject(parent), idle_(idle), task_(task), timer_(this) {
    timer_.setObjectName(QStringLiteral("TimerNepritomnost"));
    connect(&timer_, &QTimer::timeout, this, &AbsenceWatch::poll);
    connect(&idle_, &IdleSource::lockChanged, this, &AbsenceWatch::lockChanged);
}

void AbsenceWatch::setThresholdMinutes(double minutes) {
    thresholdMinutes_ = std::max(0.0, minutes);
    if (thresholdMinutes_ <= 0) {
        timer_.stop();
        return;
    }
    const double quarterMs = thresholdMinutes_ * 60000.0 / 4.0;
    timer_.setInterval(static_cast<int>(std::clamp(quarterMs, 1000.0, 5000.0)));
    timer_.start();
}

void AbsenceWatch::lockChanged(bool locked) {
    const DateTime now = task_.clock().now();
    if (locked) {
        // The user may have left well before the screen locked itself.
        const std::optional<double> idle = idle_.idleSeconds();
        lockedSince_ = now - (idle ? *idle : 0.0) * kOneSecond;
    } else {
        lockedSince_.reset();
    }
    poll();
}

std::optional<DateTime> AbsenceWatch::inactiveSince(DateTime now) const {
    std::optional<DateTime> since;
    if (const std::optional<double> idle = idle_.idleSeconds()) since = now - *idle * kOneSecond;
    if (lockedSince_ && idle_.isLocked()) since = since ? std::min(*since, *lockedSince_) : *lockedSince_;
    return since;
}

void AbsenceWatch::poll() {
    if (thresholdMinutes_ <= 0 || state_ == State::Returned) return;
    const DateTime now = task_.clock().now();
    if (state_ == State::Away) {
        if (!task_.openTask().isOpen() || !task_.absentSince()) {  // ended or answered elsewhere
            state_ = State::Watching;
            return;
        }
        if (idle_.isLocked()) return;
        const std::optional<double> idle = idle_.idleSeconds();
        // Back at the first input after the absence began; without an idle time, at the unlock.
        const DateTime back = idle ? now - *idle * kOneSecond : now;
        if (back - *task_.absentSince() < kOneSecond) return;  // nobody yet, within rounding
        state_ = State::Returned;
        emit userReturned({*task_.absentSince(), back});
        return;
    }
    if (!task_.openTask().isOpen() || task_.isInterrupted() || task_.absentSince()) return;
    const std::optional<DateTime> inactive = inactiveSince(now);
    if (!inactive) return;
    // Time before the task began is not the task's: a task younger than the threshold waits.
    const DateTime since = std::max(*inactive, task_.openTask().casZahajeni);
    // Times are days in a double: a millisecond's allowance keeps "exactly the threshold" inside.
    if ((now - since) * kSecondsPerDay + 0.001 < thresholdMinutes_ * 60.0) return;
    state_ = State::Away;
    task_.beginAbsence(since);
    emit absenceBegan(since);
}

void AbsenceWatch::answered() {
    state_ = State::Watching;
    if (task_.absentSince()) task_.keepAbsence();  // the question went without an answer
}

}  // namespace korvitan::task
