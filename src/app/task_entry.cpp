#include "task_entry.h"

#include "task/task_form.h"

namespace korvitan::app {

using task::TfrKorvitanForm;

bool TaskEntryForm::isActivated() const { return TfrKorvitanForm::isActivated(); }
bool TaskEntryForm::IsTiming() const { return TfrKorvitanForm::IsTiming(); }
bool TaskEntryForm::IsRunning() { return TfrKorvitanForm::IsRunning(); }
void TaskEntryForm::NastavUdaje(bool pauseEnable, bool aEditace) { TfrKorvitanForm::NastavUdaje(pauseEnable, aEditace); }

bool TaskEntryForm::Go(task::TaskHost& host, TaskEntryRequest& r) {
    journal::TaskValues& v = r.values;
    return TfrKorvitanForm::Go(host, *r.sql, r.userFullName, *r.typyCinnosti, v.aIDZakazka, v.aIDKmenZbozi, v.aIDOrg,
                               v.aIDStredisko, v.aIDNO, v.aTypCinnosti, v.aPoznamka, r.casZahajeni, *r.pauseEnable,
                               *r.pauseText, r.editace, r.prerusenoAutomatem, r.dokonceno);
}

}  // namespace korvitan::app
