// What the info window reads from the task entry form when it is refreshed. The task entry form
// implements it; tests hand in their own.
#pragma once

#include <QString>

namespace korvitan::windows {

class InfoSource {
public:
    virtual ~InfoSource() = default;

    // The second panel of the status bar: "Uživatel: " and the user's full name.
    virtual QString StatusBarPanel1Text() const = 0;
    virtual QString ComboBoxTypCinnostiText() const = 0;
    virtual QString ComboEditHEOrg_CisloText() const = 0;
    virtual QString ComboEditHEOrg_NazevText() const = 0;
    virtual QString ComboEditHEDilec_RegCisText() const = 0;
    virtual QString ComboEditHEDilec_NazevText() const = 0;
    virtual QString ComboEditHEZakazka_CisloText() const = 0;
    virtual QString ComboEditHEZakazka_NazevText() const = 0;
    virtual QString ComboEditHEStredisko_CisloText() const = 0;
    virtual QString ComboEditHEStredisko_NazevText() const = 0;
    virtual QString ComboEditHEPro_CisloText() const = 0;
    virtual QString ComboEditHEPro_nazevText() const = 0;
    // The note; its lines may be separated by LF (as a Qt text edit gives them), CR LF or CR.
    virtual QString MemoPoznamkaText() const = 0;
    // gPauseText, the pause button's caption: "Přerušit" while the task runs, "Pokračovat" while it is paused.
    virtual QString PauseText() const = 0;
};

}  // namespace korvitan::windows
