// What the task entry form needs of the main form, which implements it; tests hand in their own.
// The form writes the pause accounting, arms and stops the reminders, switches the "Editovat"
// menu item and refreshes the info window through it.
#pragma once

#include <QString>

#include "common/clock.h"
#include "common/datetime.h"
#include "journal/journal.h"
#include "windows/info_source.h"

class QTimer;

namespace korvitan::task {

class TaskHost {
public:
    virtual ~TaskHost() = default;

    // The workstation's now: the form's clock, its stopwatch and the pause accounting.
    virtual const Clock& workstationClock() const = 0;
    // gCasPreruseni and gDobaPreruseni of the open task.
    virtual journal::PauseState& pauseAccounting() = 0;
    // bpauza and epauza: start and end of the lunch break (times of day).
    virtual DateTime lunchBreakStart() const = 0;
    virtual DateTime lunchBreakEnd() const = 0;
    // TimerVarovani ("Stále rozpracováno?") and TimerVarovaniZmena (the elapsed time question).
    virtual QTimer& reminderTimer() = 0;
    virtual QTimer& QuestionTimer() = 0;
    // The tray menu item Editovat1.
    virtual void setEditActionEnabled(bool enabled) = 0;
    // FInfo.refreshInfo; nothing when the info window does not exist yet.
    virtual void refreshInfo(const windows::InfoSource* form, bool zahajeni) = 0;
    // The application's error display: the text in a message box with the application title.
    // Errors of the form's event handlers end there; the handler stops at the failing step.
    virtual void ShowError(const QString& text) = 0;
};

}  // namespace korvitan::task
