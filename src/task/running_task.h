// The running task as the whole program sees it: the open journal row, its pause, the time the
// elapsed-time question asked about, the two reminders and the lunch break. The main form owns
// it; the task entry form changes it; the tray hint, the stopwatch and the pause button render
// from it.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

#include "common/clock.h"
#include "common/datetime.h"
#include "journal/journal.h"

namespace korvitan::task {

enum class Progress { Running, Interrupted };

// The pause button's caption for each state.
QString pauseCaption(Progress progress);

// The time of day as the clock shows it, whole seconds: H:mm:ss.
QString timeOfDayText(DateTime at);
// The whole second of the day that timeOfDayText shows.
int secondOfDay(DateTime at);

// A span of days as hours, minutes and seconds with the hours not limited to 24, the parts joined
// by separator. One rounding (to the millisecond) for all parts, so 0:59:59.9999 cannot read as
// 0:00:00.
QString durationText(double days, QStringView separator);
// The stopwatch's form: "h : mm : ss".
inline QString stopwatchText(double days) { return durationText(days, u" : "); }

// A stretch of workstation time.
struct TimeSpan {
    DateTime from;
    DateTime to;

    friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

class RunningTask : public QObject {
    Q_OBJECT
public:
    enum class LunchBreakEdge { None, Interrupt, Resume };

    explicit RunningTask(const Clock& clock, QObject* parent = nullptr);

    const Clock& clock() const { return clock_; }

    // The user's open journal row; default when none is open.
    const journal::OpenTask& openTask() const { return task_; }
    void setOpenTask(journal::OpenTask task);

    Progress progress() const { return progress_; }
    bool isInterrupted() const { return progress_ == Progress::Interrupted; }
    // Sets the state without touching the pause accounting (the journal clears that when it
    // closes the task).
    void setProgress(Progress progress);
    // Interrupts a running task or resumes an interrupted one, as the pause button does: the
    // accounting follows, and the elapsed-time question is off while the task is interrupted.
    void togglePause();
    // The pause was started by the lunch break, so its end resumes it.
    bool interruptedAutomatically() const { return automatic_; }

    // Whether the task entry form offers its pause button.
    bool pauseAllowed() const { return pauseAllowed_; }
    void setPauseAllowed(bool allowed);

    // Takes up the pause accounting of a task left running by an earlier start of the program: a
    // pause that ran then runs on.
    void restorePause(const journal::PauseState& pause);

    // The start of the running pause and the finished pauses, as the journal subtracts them.
    journal::PauseState& pauseAccounting() { return pause_; }
    const journal::PauseState& pauseAccounting() const { return pause_; }

    // The workstation time the next journal write books instead of the server's now: set when the
    // user answers "no" to the elapsed-time question; 0 otherwise.
    DateTime questionTime() const { return questionTime_; }
    void setQuestionTime(DateTime at) { questionTime_ = at; }

    // Net time of the open task in days at now: now - start - (finished pauses + the running one).
    // While the user is away the time stands at the absence's start.
    double netElapsed(DateTime now) const;

    // The accounting as it stood at an earlier moment: the part of each finished pause after it,
    // and a pause begun after it, left out. What a closing row booked at that moment subtracts.
    journal::PauseState pauseAccountingAt(DateTime at) const;

    // The user left the computer at since; until answered, the absence stops the task's time (as a
    // pause does, but without touching the pause state, so the lunch break works on as usual).
    void beginAbsence(DateTime since);
    std::optional<DateTime> absentSince() const { return absentSince_; }
    // The answers: the time stays in the task, or the absence until then becomes an interruption,
    // except what a pause already covers, so nothing is subtracted twice.
    void keepAbsence();
    void subtractAbsence(DateTime until);

    // What the lunch break does at the second of the day of at: interrupt at its start while the
    // task runs, resume at its end a pause it began itself. A pause of the user's own is left alone.
    LunchBreakEdge lunchBreakEdge(DateTime at) const;
    // Takes that step at now; true when it changed anything.
    bool followLunchBreak(DateTime now);

    // "Stále rozpracováno?" and the elapsed-time question; their intervals are the user's settings.
    QTimer& reminderTimer() { return reminderTimer_; }
    QTimer& questionTimer() { return questionTimer_; }

signals:
    // The open row, the pause or its accounting changed.
    void changed();

private:
    const Clock& clock_;
    journal::OpenTask task_;
    Progress progress_ = Progress::Running;
    bool automatic_ = false;
    bool pauseAllowed_ = false;
    journal::PauseState pause_;
    // The finished pauses of the open task (and the subtracted absences) as stretches, so the
    // accounting can be taken back to an earlier moment and an absence cut by them.
    std::vector<TimeSpan> finishedPauses_;
    std::optional<DateTime> absentSince_;
    DateTime questionTime_;
    // The lunch break's edges as seconds of the day (12:00:00 and 12:30:00).
    int lunchBreakStart_;
    int lunchBreakEnd_;
    QTimer reminderTimer_;
    QTimer questionTimer_;
};

}  // namespace korvitan::task
