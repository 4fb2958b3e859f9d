#include "konfigurace.h"

#include <QTimer>

#include <algorithm>

#include "common/messagedlg.h"
#include "windows/konfig_dialog.h"

namespace korvitan::windows {

void SetReminderInterval(QTimer& timer, int minutes) {
    // Within 0 to 9999 minutes also for a value from the database, so the milliseconds fit an int.
    const int interval = std::clamp(minutes, 0, kMaxVarovaniMinuty) * 60000;
    if (interval != timer.interval()) timer.setInterval(interval);
    if (interval == 0) timer.stop();
}

KonfigResult Konfigurace1Click(TFKonfig& FKonfig, KonfigHost& host) {
    if (FKonfig.isVisible()) return KonfigResult::AlreadyOpen;
    FKonfig.Prepare(host.CurrentSettings());
    if (FKonfig.exec() != mrYes) return KonfigResult::Cancelled;

    const UserSettings s = FKonfig.Values();
    host.ApplySettings(s);
    // A visible info window stays open even when "Povolit" was switched off.
    host.SetInfookno1Enabled(s.gInfoPovolit);
    if (s.gInfoPovolit && s.gInfoZobrazAutomaticky) host.ShowInfoWindow();
    SetReminderInterval(host.ReminderTimer(), s.gVarovaniProdleva);
    SetReminderInterval(host.QuestionTimer(), s.gVarovaniVyberZakazky);

    const qint32 id = host.EmployeeID();
    if (id == 0) {
        host.ShowMessage(QStringLiteral("Konfiguraci nelze uložit. Uživatel nebyl nalezen v zaměstnancích."));
        return KonfigResult::NotSaved;
    }
    SaveUserSettings(host.Session(), s, id);
    return KonfigResult::Saved;
}

}  // namespace korvitan::windows
