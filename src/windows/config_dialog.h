// The configuration dialog for the user's settings; openConfiguration (configuration.h) runs it.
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
    // Shows the settings: the three ticks, the dependent boxes enabled accordingly, the two
    // intervals (kept within 0 to 9999 minutes).
    explicit ConfigDialog(const UserSettings& settings, QWidget* parent = nullptr);

    // The settings as the dialog shows them now; minutes still being typed count as entered.
    UserSettings settings() const;

    // exec() returns Accepted for "Uložit", Rejected for "Storno" and when the dialog is closed
    // from its title bar. Esc does nothing, as "Storno" is no cancel button.

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createInfoGroup();
    void createReminderGroup();
    void createButtons();
    void showSettings(const UserSettings& settings);
    // "Zobrazit automaticky" and "Vždy nahoře" are enabled exactly while "Povolit" is ticked;
    // their ticks stay as they are.
    void syncInfoOptions();

    QGroupBox* const infoGroup_;
    QCheckBox* const infoEnabled_;
    QCheckBox* const infoShownAutomatically_;
    QCheckBox* const infoAlwaysOnTop_;
    QGroupBox* const reminderGroup_;
    QSpinBox* const stillWorkingMinutes_;
    QSpinBox* const elapsedTimeMinutes_;
    QPushButton* const save_;
    QPushButton* const cancel_;
};

}  // namespace korvitan::windows
