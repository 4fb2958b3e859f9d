// How the main form reaches the task entry form. The real one shows the modal form; tests script
// the user's answers without a window.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include "db/sql_session.h"
#include "journal/journal.h"
#include "task/running_task.h"
#include "task/task_form.h"
#include "task/task_host.h"

namespace korvitan::app {

// What the user decided in the form: the outcome and, when started or saved, the task.
struct TaskEntryResult {
    task::TaskOutcome outcome = task::TaskOutcome::Cancelled;
    journal::Booking booking;
};

class TaskEntry {
public:
    virtual ~TaskEntry() = default;
    virtual bool isOpen() const = 0;    // the form exists
    virtual bool isShown() const = 0;   // the form exists and is shown
    virtual bool isTiming() const = 0;  // the form exists and its stopwatch runs
    virtual void bringToFront() = 0;    // when the form exists
    // When the form exists: its pause button as the running task allows it, then the edit mode.
    virtual void setPauseAndEditMode(bool editace) = 0;
    // When the form exists: closes it as "Zpět" does, so run() returns Cancelled.
    virtual void dismiss() = 0;
    // Shows the form modally for the running task; an error while loading reaches the caller.
    virtual TaskEntryResult run(task::TaskHost& host, task::RunningTask& running, db::SqlSession& sql,
                                const task::TaskFormInputs& inputs) = 0;
};

// The real task entry form, held while it is open.
class TaskEntryForm final : public TaskEntry {
public:
    bool isOpen() const override { return !form_.isNull(); }
    bool isShown() const override;
    bool isTiming() const override;
    void bringToFront() override;
    void setPauseAndEditMode(bool editace) override;
    void dismiss() override;
    TaskEntryResult run(task::TaskHost& host, task::RunningTask& running, db::SqlSession& sql,
                        const task::TaskFormInputs& inputs) override;

private:
    QPointer<task::TaskForm> form_;
};

}  // namespace korvitan::app
