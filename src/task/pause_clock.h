// The pause accounting, the stopwatch and the automatic lunch break of the task entry form.
// The pause state is kept as the pause button's caption: "Přerušit" while the task runs,
// "Pokračovat" while it is interrupted.
#pragma once

#include <QString>

#include "common/datetime.h"
#include "journal/journal.h"
#include "task/task_host.h"

namespace korvitan::task {

inline const QString kPrerusit = QStringLiteral("Přerušit");
inline const QString kPokracovat = QStringLiteral("Pokračovat");

// The time of day as the clock shows it, whole seconds: H:mm:ss.
QString timeOfDayText(DateTime at);

// Net time of a task in days: now - start - (finished pauses + the running one).
double netElapsed(DateTime now, DateTime start, const journal::PauseState& pause);

// "h : mm : ss" with the hours not limited to 24.
QString stopwatchText(double days);

// The pause button and the clock's lunch-break edges, writing the host's pause accounting and
// its question timer.
class PauseClock {
public:
    explicit PauseClock(TaskHost& host) : host_(host) {}

    QString pauseText_ = kPrerusit;
    bool prerusenoAutomatem_ = false;

    bool interrupted() const { return pauseText_ != kPrerusit; }

    // The pause button: interrupts a running task or resumes an interrupted one.
    void toggle();

    enum class Edge { None, Interrupt, Resume };
    // What the clock does at the displayed time text: interrupt at the start of the lunch break
    // while running, resume at its end a pause it began itself. A pause of the user's own is left
    // alone.
    Edge lunchBreakEdge(const QString& timeText) const;

private:
    TaskHost& host_;
};

}  // namespace korvitan::task
