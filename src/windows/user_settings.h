// The user's five settings for the info window and the two reminders, and their save into the
// ERP's employee extension table.
#pragma once

#include <QString>

namespace korvitan::db {
class SqlSession;
}

namespace korvitan::windows {

struct UserSettings {
    bool infoPovolit = false;            // the info window may be used ("Info okno" enabled)
    bool infoZobrazAutomaticky = false;  // it opens by itself after sign-in and after saving
    bool infoAlwaysOnTop = false;        // it is created top-most
    int varovaniProdleva = 0;            // minutes between "Stále rozpracováno?"; 0 none
    int varovaniVyberZakazky = 0;        // minutes until the question about the elapsed time; 0 none
    friend bool operator==(const UserSettings&, const UserSettings&) = default;
};

// The largest interval in minutes the dialog accepts.
inline constexpr int kMaxVarovaniMinuty = 9999;

// Inserts the employee's row of TabCisZam_Ext on the first save, updates it afterwards. Lines are
// separated by CR.
QString userSettingsSaveStatement(const UserSettings& s, qint32 employeeId);

// Sends the statement; a server error reaches the caller.
void saveUserSettings(db::SqlSession& sql, const UserSettings& s, qint32 employeeId);

}  // namespace korvitan::windows
