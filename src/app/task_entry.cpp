/*
 * Holds the real task entry form through a QPointer only while run() keeps it alive, so the other
 * methods, called while the form's modal loop runs, reach it then and do nothing once it is gone.
 * run() builds the form, runs exec(), then reads the outcome and, for Started or Saved only, the
 * booking, before the form is destroyed on return.
 */
#include "task_entry.h"

#include <memory>
#include <stdexcept>

namespace korvitan::app {

bool TaskEntryForm::isShown() const { return form_ && form_->isVisible(); }

bool TaskEntryForm::isTiming() const { return form_ && form_->isTiming(); }

void TaskEntryForm::bringToFront() {
    if (!form_) return;
    // Clears only the minimized flag, so a maximized form stays maximized when it comes back.
    form_->setWindowState(form_->windowState() & ~Qt::WindowMinimized);
    form_->raise();
    form_->activateWindow();
}

void TaskEntryForm::setPauseAndEditMode(bool editace) {
    if (form_) form_->setPauseAndEditMode(editace);
}

void TaskEntryForm::dismiss() {
    if (form_) form_->reject();
}

TaskEntryResult TaskEntryForm::run(task::TaskHost& host, task::RunningTask& running, db::SqlSession& sql,
                                   const task::TaskFormInputs& inputs) {
    if (form_) throw std::logic_error("the task entry form is open already");
    const auto form = std::make_unique<task::TaskForm>(host, running, sql, inputs);
    form_ = form.get();
    // If the constructor or exec() throws, the unique_ptr destroys the form and the QPointer turns
    // null, so the next run() is not refused.
    form->exec();
    TaskEntryResult result{form->outcome(), {}};
    if (result.outcome == task::TaskOutcome::Started || result.outcome == task::TaskOutcome::Saved)
        result.booking = form->booking();
    return result;
}

}  // namespace korvitan::app
