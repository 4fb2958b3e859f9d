// The small window that keeps the running task in front of the user while the main form stays in
// the tray. The task entry form refills it; a click on its text opens the task entry form.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "journal/task_summary.h"
#include "windows/window_placement.h"

class QLabel;

namespace korvitan::windows {

// The background of the info window's text: a bright yellow.
inline constexpr int kInfoLabelRed = 239, kInfoLabelGreen = 244, kInfoLabelBlue = 47;

// A text whose lines are separated by CR, as the windows build it, with line breaks a label shows
// (Qt labels break lines only at LF).
QString labelLines(const QString& text);

class InfoWindow : public QWidget {
    Q_OBJECT
public:
    // alwaysOnTop is fixed for the window's life: a changed setting applies from the next start.
    // The window is a top-level window also when it has a parent.
    explicit InfoWindow(bool alwaysOnTop, QWidget* parent = nullptr);
    ~InfoWindow() override;

    // Puts the window where it was left under key (see PlacementKey), moved into the screens'
    // available area when that place lies outside it now; from then on the place is saved there
    // whenever the window hides or goes.
    void rememberPlacement(const QString& key, const QString& settingsFile = localSettingsFile());

    // Rebuilds the text. summary null: the task was completed, the window goes empty. zahajeni: a
    // task was started, so the task lines are taken from the summary; otherwise only the state line
    // follows its pause state and the task lines stay as they were at the start.
    void refreshInfo(const journal::TaskSummary* summary, bool zahajeni);

    // The user is away from the computer since the time given ("10:05"), which interrupts the
    // task; empty when he is not. Shows in the state line while a task is shown.
    void showAbsence(const QString& since);

    // The state line and the task lines, separated by CR; the label shows it line by line.
    QString infoText() const { return infoText_; }

signals:
    // A left click on the text: the user wants the task entry form.
    void textClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createLabel();
    void savePlacement() const;
    void render();

    QLabel* const label_;
    QString taskLines_;  // kept from the last start, shown under every later state line
    std::optional<bool> interrupted_;  // the task's pause state; none when no task is shown
    QString absentSince_;
    QString infoText_;
    std::optional<WindowPlacement> placement_;
};

}  // namespace korvitan::windows
