// What the task entry form needs of the main form besides the running task, which implements it;
// tests hand in their own. The form switches the "Editovat" menu item, refreshes the info window
// and shows its errors through it.
#pragma once

#include <QString>

#include "journal/task_summary.h"

namespace korvitan::task {

class TaskHost {
public:
    virtual ~TaskHost() = default;

    // The tray menu item Editovat1.
    virtual void setEditActionEnabled(bool enabled) = 0;
    // The info window's refresh; nothing when the info window does not exist yet. summary null:
    // the task was completed.
    virtual void refreshInfo(const journal::TaskSummary* summary, bool zahajeni) = 0;
    // The application's error display: the text in a message box with the application title.
    // Errors of the form's event handlers end there; the handler stops at the failing step.
    virtual void showError(const QString& text) = 0;
};

}  // namespace korvitan::task
