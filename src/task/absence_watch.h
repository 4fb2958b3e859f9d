// Notices that the user has left the computer while a task runs, and when he is back. The idle
// time itself dates both ends, so the rate of looking only decides how soon the question follows
// the return: a look every few seconds costs nothing.
#pragma once

#include <QObject>
#include <QTimer>

#include <optional>

#include "common/idle_source.h"
#include "task/running_task.h"

namespace korvitan::task {

class AbsenceWatch : public QObject {
    Q_OBJECT
public:
    AbsenceWatch(IdleSource& idle, RunningTask& task, QObject* parent = nullptr);

    // Minutes without input (or with the screen locked) after which the user counts as away;
    // 0 or less switches the watch off.
    void setThresholdMinutes(double minutes);
    double thresholdMinutes() const { return thresholdMinutes_; }
    // The timer's interval: a quarter of the threshold, between 1 and 5 seconds.
    int pollInterval() const { return timer_.interval(); }
    bool isActive() const { return timer_.isActive(); }

    // One look at the idle time and the lock; the timer calls it.
    void poll();
    // The question about the last absence was answered: the watch looks out for the next one.
    void answered();

signals:
    // The running task is now interrupted by the absence from since.
    void absenceBegan(korvitan::DateTime since);
    // The user is back; nothing more happens until answered().
    void userReturned(korvitan::task::TimeSpan absence);

private:
    enum class State { Watching, Away, Returned };

    void lockChanged(bool locked);
    // Since when nobody has used the computer, as far as the idle time and the lock tell.
    std::optional<DateTime> inactiveSince(DateTime now) const;

    IdleSource& idle_;
    RunningTask& task_;
    QTimer timer_;
    double thresholdMinutes_ = 0;
    State state_ = State::Watching;
    std::optional<DateTime> lockedSince_;
};

}  // namespace korvitan::task
