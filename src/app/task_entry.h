// How the main form reaches the task entry form. The real one shows the modal form; tests script
// the user's answers without a window.
#pragma once

#include <QString>
#include <QStringList>

#include "common/datetime.h"
#include "db/sql_session.h"
#include "journal/journal.h"
#include "task/task_host.h"

namespace korvitan::app {

// go's parameters: values in, the user's decision out.
struct TaskEntryRequest {
    db::SqlSession* sql = nullptr;
    QString userFullName;
    const QStringList* typyCinnosti = nullptr;
    journal::Booking values;  // in and out
    DateTime casZahajeni;
    bool* pauseEnable = nullptr;  // the main form's own fields: the form's pause state flows back
    QString* pauseText = nullptr;
    bool editace = false;
    bool prerusenoAutomatem = false;  // in and out
    bool dokonceno = false;           // out
};

class TaskEntry {
public:
    virtual ~TaskEntry() = default;
    virtual bool isActivated() const = 0;  // the form exists and is shown
    virtual bool isTiming() const = 0;     // the form exists and its stopwatch runs
    virtual bool isRunning() = 0;          // the form exists; it is brought to the front
    virtual void setPauseAndEditMode(bool pauseEnable, bool aEditace) = 0;
    // Shows the form modally; true when the user accepted (started, saved or completed).
    virtual bool go(task::TaskHost& host, TaskEntryRequest& request) = 0;
};

// The real task entry form.
class TaskEntryForm final : public TaskEntry {
public:
    bool isActivated() const override;
    bool isTiming() const override;
    bool isRunning() override;
    void setPauseAndEditMode(bool pauseEnable, bool aEditace) override;
    bool go(task::TaskHost& host, TaskEntryRequest& r) override;
};

}  // namespace korvitan::app
