// The configuration dialog for the user's settings. Created once and reused; Konfigurace1Click
// (configuration.h) runs it.
#pragma once

#include <QDialog>

#include "windows/user_settings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace korvitan::windows {

class ConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConfigDialog(QWidget* parent = nullptr);

    // Shows the settings: the three ticks, the dependent boxes enabled accordingly, the two
    // intervals (kept within 0 to 9999 minutes).
    void prepare(const UserSettings& s);
    // The settings as the dialog shows them now.
    UserSettings values();

    // exec() returns mrYes for "Uložit", mrNo for "Storno" and mrCancel when the dialog is closed
    // from its title bar. Esc does nothing, as "Storno" is no cancel button.
    void reject() override;

    // "Zobrazit automaticky" and "Vždy nahoře" are enabled exactly while "Povolit" is ticked;
    // their ticks stay as they are.
    void syncInfoOptions();

    QPushButton* B_Storno = nullptr;
    QPushButton* B_Ulozit = nullptr;
    QCheckBox* ChB_InfoPovolit = nullptr;
    QCheckBox* ChB_InfoZobrAutomaticky = nullptr;
    QCheckBox* ChB_InfoAlwaysOnTop = nullptr;
    QGroupBox* GB_Info = nullptr;
    QGroupBox* GB_Varovani = nullptr;
    QSpinBox* E_VarovaniProdleva = nullptr;
    QLabel* Label1 = nullptr;
    QSpinBox* E_VarovaniVyberZakazky = nullptr;
    QLabel* Label2 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace korvitan::windows
