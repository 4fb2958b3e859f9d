#include "configuration.h"

#include <QTimer>

#include <algorithm>

#include "windows/config_dialog.h"

namespace korvitan::windows {

void setReminderInterval(QTimer& timer, int minutes) {
    // Within 0 to 9999 minutes also for a value from the database, so the milliseconds fit an int.
    const int interval = std::clamp(minutes, 0, kMaxVarovaniMinuty) * 60000;
    if (interval != timer.interval()) timer.setInterval(interval);
    if (interval == 0) timer.stop();
}

KonfigResult openConfiguration(ConfigHost& host, QPointer<ConfigDialog>& dialog) {
    if (dialog && dialog->isVisible()) return KonfigResult::AlreadyOpen;
    ConfigDialog shown(host.currentSettings());
    dialog = &shown;
    if (shown.exec() != QDialog::Accepted) return KonfigResult::Cancelled;

    const UserSettings s = shown.settings();
    host.applySettings(s);
    // A visible info window stays open even when "Povolit" was switched off.
    host.setInfoActionEnabled(s.infoPovolit);
    if (s.infoPovolit && s.infoZobrazAutomaticky) host.showInfoWindow();
    setReminderInterval(host.reminderTimer(), s.varovaniProdleva);
    setReminderInterval(host.questionTimer(), s.varovaniVyberZakazky);

    const qint32 id = host.employeeID();
    if (id == 0) {
        host.showMessage(QStringLiteral("Konfiguraci nelze uložit. Uživatel nebyl nalezen v zaměstnancích."));
        return KonfigResult::NotSaved;
    }
    saveUserSettings(host.session(), s, id);
    return KonfigResult::Saved;
}

}  // namespace korvitan::windows
