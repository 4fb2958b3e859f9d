// The tray menu's "Konfigurace": the dialog, then the settings applied at once and saved for the
// signed-in employee.
#pragma once

#include <QPointer>
#include <QString>

#include "windows/user_settings.h"

class QTimer;

namespace korvitan::db {
class SqlSession;
}

namespace korvitan::windows {

class ConfigDialog;

// What openConfiguration needs of the main form, which implements it; tests hand in their own.
class ConfigHost {
public:
    virtual ~ConfigHost() = default;

    // The five settings as the main form holds them.
    virtual UserSettings currentSettings() const = 0;
    // Takes the saved settings into those fields.
    virtual void applySettings(const UserSettings& s) = 0;
    // The signed-in user's employee identifier: 0 when he is no employee of the ERP.
    virtual qint32 employeeID() const = 0;
    // The main form's session.
    virtual db::SqlSession& session() = 0;
    // "Stále rozpracováno?" and the elapsed time question.
    virtual QTimer& reminderTimer() = 0;
    virtual QTimer& questionTimer() = 0;
    // The tray menu item Infookno1 ("Info okno").
    virtual void setInfoActionEnabled(bool enabled) = 0;
    // "Info okno": shows the info window unless it is visible already.
    virtual void showInfoWindow() = 0;
    // The plain message box: the text and an OK button.
    virtual void showMessage(const QString& text) = 0;
};

// Sets a reminder's interval in minutes, kept within 0 to 9999. 0 stops the timer, since a Qt timer of
// interval 0 would fire continuously; otherwise a running timer counts anew only when the interval changed
// and a stopped one stays stopped.
void setReminderInterval(QTimer& timer, int minutes);

enum class KonfigResult {
    AlreadyOpen,  // the dialog was on screen: nothing done
    Cancelled,    // "Storno" or closed: nothing changed
    NotSaved,     // applied for this run, but the user is no employee: the message was shown
    Saved,        // applied and written to TabCisZam_Ext
};

// Runs the dialog with the host's settings; dialog points to it while it runs. On "Uložit"
// the settings are applied (fields, "Info okno", the info window when it is to open by itself, the
// reminder intervals) and then saved. A database error while saving reaches the caller after the
// settings have taken effect.
KonfigResult openConfiguration(ConfigHost& host, QPointer<ConfigDialog>& dialog);

}  // namespace korvitan::windows
