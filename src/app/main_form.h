// The hidden main form: owns the database session, the user's settings and the running task, and
// lives in the tray.
#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "common/clock.h"
#include "common/idle_source.h"
#include "common/messagedlg.h"
#include "common/tray.h"
#include "db/sql_session.h"
#include "app/task_entry.h"
#include "journal/journal.h"
#include "journal/running_task_record.h"
#include "task/absence_watch.h"
#include "task/activity_types.h"
#include "task/running_task.h"
#include "task/running_task_recorder.h"
#include "task/task_host.h"
#include "windows/info_window.h"
#include "windows/week_window.h"
#include "windows/config_dialog.h"
#include "windows/configuration.h"
#include "windows/warning_window.h"

namespace korvitan::app {

// What the main form takes from its surroundings; tests hand in their own.
struct MainFormServices {
    TrayIcon* tray = nullptr;  // not owned
    SleepFunction sleep = sleepOnThisThread;
    const Clock* clock = nullptr;  // not owned
    QStringList arguments;         // the command line after the program path
    QString iniPath;               // Korvitan.ini
    std::function<QString()> userName;
    std::function<bool(const QString& server, const QString& db, QString& login, QString& heslo)> loginDialog;
    std::function<MessageButton(const QString& text, MessageType type, MessageButtons buttons)> message;
    TaskEntry* taskEntry = nullptr;  // not owned
    IdleSource* idle = nullptr;      // not owned; none: absences from the computer go unnoticed
    // Writing the closing row at the end may take this long; then shutdownOverdue runs (by
    // default it ends the process: the server is out of reach and the task stays open).
    std::chrono::milliseconds shutdownLimit{std::chrono::seconds(db::kConnectTimeoutSeconds)};
    std::function<void()> shutdownOverdue;
};

// [Evidence] UvazekHodin when the key is missing or wrong.
inline constexpr double kDefaultUsualHours = 8;

// Real services: the tray, the system clock, the process's command line and folder, the dialogs.
MainFormServices defaultServices(TrayIcon& tray, const Clock& clock, TaskEntry& taskEntry);

class MainForm : public QWidget, public windows::ConfigHost, public task::TaskHost {
    Q_OBJECT
public:
    explicit MainForm(MainFormServices services, QWidget* parent = nullptr);
    ~MainForm() override;

    // Signs in (from the command line or through the login dialog) and prepares the session.
    // Runs from the event loop: the constructor posts it.
    void signIn();

    // The journal, with the running task kept in step.
    void createJournalTable();
    void loadOpenTask();
    void startTask(const journal::Booking& booking);
    void updateOpenTask(const journal::Booking& booking);
    void closeOpenTask(bool dokonceno);

    task::RunningTask& runningTask() { return *running_; }
    const task::RunningTask& runningTask() const { return *running_; }

    void updateTrayHint();
    const QString& trayHint() const { return hint_; }

    // Ends the program: closes the running task (errors ignored, so the program can always end,
    // and within services' shutdownLimit), then emits closed once. Later calls do nothing.
    void closeForm();
    bool isClosed() const { return closed_; }

    // Opens the task entry form for the open task (or a new one) and writes the user's decision
    // to the journal. Ignored while the form is on screen. "Editovat" opens it for editing.
    void openTaskEntry(bool forEditing = false);
    void openInfoWindow();
    // "Můj týden": the window with this week, read anew at each opening.
    void openWeekWindow();
    void openConfiguration();
    // The reminders' questions, and the clock that opens the form before the lunch break's edges.
    void askStillWorking();
    void askElapsedTime();
    void tickClock();
    // The user is back after an absence with a task running: asks what the time was.
    void askAboutAbsence(task::TimeSpan absence);
    // Null without an idle source.
    task::AbsenceWatch* absenceWatch() const { return absenceWatch_; }

    // What the sign-in found out.
    const QString& serverName() const { return serverName_; }
    const QString& userFullName() const { return userFullName_; }
    const task::ActivityTypes& activityTypes() const { return activityTypes_; }
    // Made after the sign-in; null before.
    windows::InfoWindow* infoWindow() const { return infoWindow_.get(); }
    // Made at its first opening; null before.
    windows::WeekWindow* weekWindow() const { return weekWindow_.get(); }
    // [Evidence] UvazekHodin: the usual hours of a working day.
    double usualHours() const { return usualHours_; }
    // The last question asked; null before the first.
    windows::WarningWindow& warningWindow() const { return *warningWindow_; }

    // ConfigHost
    windows::UserSettings currentSettings() const override { return settings_; }
    void applySettings(const windows::UserSettings& s) override { settings_ = s; }
    qint32 employeeID() const override { return employeeId_; }
    db::SqlSession& session() override { return session_; }
    QTimer& reminderTimer() override { return running_->reminderTimer(); }
    QTimer& questionTimer() override { return running_->questionTimer(); }
    void setInfoActionEnabled(bool enabled) override { actionInfo_->setEnabled(enabled); }
    void showInfoWindow() override { openInfoWindow(); }
    void showMessage(const QString& text) override;

    // TaskHost
    void setEditActionEnabled(bool enabled) override { actionEdit_->setEnabled(enabled); }
    void refreshInfo(const journal::TaskSummary* summary, bool zahajeni) override;
    void showError(const QString& text) override;

signals:
    void closed();

private:
    void createActions();
    void createTrayMenu();
    void createTimers();
    void showInTray();
    void loadConnectionIni();
    void loadUserCfg();
    void initAfterLogin();
    void loadActivityTypes();
    void closeRunningTask();
    // Writes the closing row as of an earlier moment (the start of an absence) and offers the next.
    void endTaskAt(DateTime at);
    // The running task's objects and note, a line each, for the questions about it.
    QString runningTaskLines() const;
    void showAbsence();
    bool commandLineHasN() const;
    // At the sign-in: what becomes of a task an earlier start of the program could not close.
    void settleTaskLeftRunning();
    // The closing row as of an earlier workstation moment, with the pauses until then.
    void closeOpenTaskAt(DateTime at, journal::PauseState pause);
    // Runs a handler from the event loop; any error it raises is shown and the program goes on.
    void guarded(const std::function<void()>& handler);

    MainFormServices services_;
    task::RunningTask* const running_;
    db::SqlSession session_;
    std::unique_ptr<journal::Journal> journal_;

    QString serverName_;
    QString databaseName_;
    QString login_;  // the login the session was opened with
    QString userFullName_;
    int kodCinnosti_ = 0;  // the user's activity list: [TypyCinnosti_<kod>]
    task::ActivityTypes activityTypes_;
    windows::UserSettings settings_;
    qint32 employeeId_ = 0;

    QAction* actionTaskEntry_ = nullptr;
    QAction* actionEdit_ = nullptr;
    QAction* actionInfo_ = nullptr;
    QAction* actionWeek_ = nullptr;
    QAction* actionConfiguration_ = nullptr;
    QAction* actionQuit_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    task::AbsenceWatch* absenceWatch_ = nullptr;
    task::RunningTaskRecorder* recorder_ = nullptr;  // for the next start after a crash
    std::unique_ptr<windows::InfoWindow> infoWindow_;
    std::unique_ptr<windows::WarningWindow> warningWindow_;
    std::unique_ptr<windows::WeekWindow> weekWindow_;
    QPointer<windows::ConfigDialog> configDialog_;  // while it runs

    QString hint_;
    QStringList iniWarnings_;  // bad values in Korvitan.ini, shown before the sign-in
    double usualHours_ = kDefaultUsualHours;
    bool closed_ = false;
    bool reopenTaskEntry_ = false;  // the form was dismissed and opens again empty
};

}  // namespace korvitan::app
