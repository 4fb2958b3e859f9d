// The hidden main form: owns the database session, the user's settings, the copy of the open task
// and the pause accounting, and lives in the tray.
#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

#include "common/clock.h"
#include "common/messagedlg.h"
#include "common/tray.h"
#include "db/sql_session.h"
#include "app/task_entry.h"
#include "journal/journal.h"
#include "task/running_task.h"
#include "task/task_host.h"
#include "windows/info_window.h"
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
    std::function<quint16(const QString& text, MessageType type, MessageButtons buttons)> message;
    TaskEntry* taskEntry = nullptr;  // not owned
    // Writing the closing row at the end may take this long; then shutdownOverdue runs (by
    // default it ends the process: the server is out of reach and the task stays open).
    std::chrono::milliseconds shutdownLimit{std::chrono::seconds(db::kConnectTimeoutSeconds)};
    std::function<void()> shutdownOverdue;
};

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

    // The journal, with the main form's fields kept in step.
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

    // Tray menu and timers.
    void openInfoWindow();
    void openConfiguration();
    void askStillWorking();
    void askElapsedTime();
    void tickClock();

    // ConfigHost
    windows::UserSettings currentSettings() const override;
    void applySettings(const windows::UserSettings& s) override;
    qint32 employeeID() const override { return IDZamestnance; }
    db::SqlSession& Session() override { return SQL; }
    QTimer& reminderTimer() override { return running_->reminderTimer(); }
    QTimer& QuestionTimer() override { return running_->questionTimer(); }
    void setInfoActionEnabled(bool enabled) override { actionInfo_->setEnabled(enabled); }
    void showInfoWindow() override { openInfoWindow(); }
    void showMessage(const QString& text) override;

    // TaskHost
    void setEditActionEnabled(bool enabled) override { actionEdit_->setEnabled(enabled); }
    void refreshInfo(const windows::InfoSource* form, bool zahajeni) override;
    void showError(const QString& text) override;

    // Opens the task entry form for the open task (or a new one) and writes the user's decision
    // to the journal. Ignored while the form is on screen. "Editovat" opens it for editing.
    void openTaskEntry(bool forEditing = false);
    bool isClosed() const { return closed_; }

    // State, read by the forms and by tests.
    db::SqlSession SQL;
    QString sqlServerName_;
    QString sqldbName_;
    QString sqlDriver_;
    QString userFullName_;
    int kodCinnosti_ = 0;
    QStringList typyCinnosti_;  // code=name, sorted by name
    bool infoPovolit_ = false;
    bool infoZobrazAutomaticky_ = false;
    int varovaniProdleva_ = 0;
    int varovaniVyberZakazky_ = 0;
    bool editace_ = false;
    qint32 IDZamestnance = 0;
    bool infoAlwaysOnTop_ = false;
    QString login_;  // the login the session was opened with

    QMenu* trayMenu_ = nullptr;
    QAction* actionTaskEntry_ = nullptr;
    QAction* actionQuit_ = nullptr;
    QAction* actionEdit_ = nullptr;
    QAction* actionInfo_ = nullptr;
    QAction* actionConfiguration_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    std::unique_ptr<windows::InfoWindow> infoWindow_;  // made after the sign-in
    std::unique_ptr<windows::WarningWindow> warningWindow_;
    std::unique_ptr<windows::ConfigDialog> configDialog_;

signals:
    void closed();

private:
    void initialise();
    void loadConnectionIni();
    void loadUserCfg();
    void initAfterLogin();
    void closeRunningTask();
    bool commandLineHasN() const;
    // Runs a handler from the event loop; any error it raises is shown and the program goes on.
    void guarded(const std::function<void()>& handler);

    MainFormServices services_;
    task::RunningTask* const running_;
    std::unique_ptr<journal::Journal> journal_;
    QString hint_;
    QString iniWarning_;  // a bad value in Korvitan.ini, shown before the sign-in
    bool closed_ = false;
};

}  // namespace korvitan::app
