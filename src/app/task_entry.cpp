#include "task_entry.h"

#include "task/task_form.h"

namespace korvitan::app {

using task::TaskForm;

bool TaskEntryForm::isActivated() const { return TaskForm::isActivated(); }
bool TaskEntryForm::isTiming() const { return TaskForm::isTiming(); }
bool TaskEntryForm::isRunning() { return TaskForm::isRunning(); }
void TaskEntryForm::setPauseAndEditMode(bool pauseEnable, bool aEditace) { TaskForm::setPauseAndEditMode(pauseEnable, aEditace); }

bool TaskEntryForm::go(task::TaskHost& host, TaskEntryRequest& r) {
    journal::Booking& v = r.values;
    return TaskForm::go(host, *r.sql, r.userFullName, *r.typyCinnosti, v.idZakazka, v.idKmenZbozi, v.idOrg,
                               v.idStredisko, v.idProjekt, v.typCinnosti, v.poznamka, r.casZahajeni, *r.pauseEnable,
                               *r.pauseText, r.editace, r.prerusenoAutomatem, r.dokonceno);
}

}  // namespace korvitan::app
