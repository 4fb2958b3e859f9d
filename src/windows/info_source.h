// What the info window reads from the task entry form when it is refreshed. The task entry form
// implements it; tests hand in their own.
#pragma once

#include <QString>

namespace korvitan::windows {

class InfoSource {
public:
    virtual ~InfoSource() = default;

    // The second panel of the status bar: "Uživatel: " and the user's full name.
    virtual QString statusBarPanel1Text() const = 0;
    virtual QString comboBoxTypCinnostiText() const = 0;
    virtual QString comboEditHEOrg_CisloText() const = 0;
    virtual QString comboEditHEOrg_NazevText() const = 0;
    virtual QString comboEditHEDilec_RegCisText() const = 0;
    virtual QString comboEditHEDilec_NazevText() const = 0;
    virtual QString comboEditHEZakazka_CisloText() const = 0;
    virtual QString comboEditHEZakazka_NazevText() const = 0;
    virtual QString comboEditHEStredisko_CisloText() const = 0;
    virtual QString comboEditHEStredisko_NazevText() const = 0;
    virtual QString comboEditHEPro_CisloText() const = 0;
    virtual QString comboEditHEPro_nazevText() const = 0;
    // The note; its lines may be separated by LF (as a Qt text edit gives them), CR LF or CR.
    virtual QString memoPoznamkaText() const = 0;
    // gPauseText, the pause button's caption: "Přerušit" while the task runs, "Pokračovat" while it is paused.
    virtual QString pauseText() const = 0;
};

}  // namespace korvitan::windows
