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
#include "task/task_host.h"
#include "windows/info_window.h"
#include "windows/konfig_dialog.h"
#include "windows/konfigurace.h"
#include "windows/warning_window.h"

namespace korvitan::app {

// What the main form takes from its surroundings; tests hand in their own.
struct MainFormServices {
    TrayIcon* tray = nullptr;  // not owned
    SleepFunction sleep = SleepOnThisThread;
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
MainFormServices DefaultServices(TrayIcon& tray, const Clock& clock, TaskEntry& taskEntry);

class TfrKorvitanMainForm : public QWidget, public windows::KonfigHost, public task::TaskHost {
    Q_OBJECT
public:
    explicit TfrKorvitanMainForm(MainFormServices services, QWidget* parent = nullptr);
    ~TfrKorvitanMainForm() override;

    // Signs in (from the command line or through the login dialog) and prepares the session.
    // Runs from the event loop: the constructor posts it.
    void WMLogin();

    // The journal, with the main form's fields kept in step.
    void CreateJournalTable();
    void LoadOpenTask();
    void StartTask(const journal::TaskValues& v);
    void UpdateOpenTask(const journal::TaskValues& v);
    void CloseOpenTask(bool aDokonceno);

    void UpdateTrayHint();
    const QString& TrayHint() const { return FHint; }

    // Ends the program: closes the running task (errors ignored, so the program can always end,
    // and within services' shutdownLimit), then emits Closed once. Later calls do nothing.
    void CloseForm();

    // Tray menu and timers.
    void Infookno1Click();
    void Konfigurace1Click();
    void TimerVarovaniTimer();
    void TimerVarovaniZmenaTimer();
    void TimerCasTimer();

    // KonfigHost
    windows::UserSettings CurrentSettings() const override;
    void ApplySettings(const windows::UserSettings& s) override;
    qint32 EmployeeID() const override { return IDZamestnance; }
    db::TSQL& Session() override { return SQL; }
    QTimer& ReminderTimer() override { return *TimerVarovani; }
    QTimer& QuestionTimer() override { return *TimerVarovaniZmena; }
    void SetInfookno1Enabled(bool enabled) override { Infookno1->setEnabled(enabled); }
    void ShowInfoWindow() override { Infookno1Click(); }
    void ShowMessage(const QString& text) override;

    // TaskHost
    const Clock& WorkstationClock() const override { return *services_.clock; }
    journal::PauseState& PauseAccounting() override { return FPause; }
    TDateTime LunchBreakStart() const override { return bpauza; }
    TDateTime LunchBreakEnd() const override { return epauza; }
    void SetEditovat1Enabled(bool enabled) override { Editovat1->setEnabled(enabled); }
    void RefreshInfo(const windows::InfoSource* form, bool zahajeni) override;
    void ShowError(const QString& text) override;

    // Opens the task entry form for the open task (or a new one) and writes the user's decision
    // to the journal. Ignored while the form is on screen. Sender Editovat1 opens it for editing.
    void ActionKorvitanExecute(QObject* Sender);
    bool IsClosed() const { return closed_; }

    // State, read by the forms and by tests.
    db::TSQL SQL;
    QString FSQLServerName;
    QString FSQLDBName;
    QString FSQLDriver;
    QString FUserFullName;
    int FKodCinnosti = 0;
    QStringList FTypyCinnosti;  // code=name, sorted by name
    bool gInfoPovolit = false;
    bool gInfoZobrazAutomaticky = false;
    int gVarovaniProdleva = 0;
    int gVarovaniVyberZakazky = 0;
    bool gPauseEnable = false;
    bool gEditace = false;
    journal::OpenTask FTask;
    qint32 IDZamestnance = 0;
    bool gInfoAlwaysOnTop = false;
    journal::PauseState FPause;
    TDateTime gCasVarovaniZmena;
    QString gPauseText;
    TDateTime bpauza, bpreruseni, epauza, epreruseni;
    bool FPrerusenoAutomatem = false;
    QString FLogin;  // the login the session was opened with

    QMenu* PopupMenu1 = nullptr;
    QAction* ActionKorvitan = nullptr;
    QAction* ActionUkoncit = nullptr;
    QAction* Editovat1 = nullptr;
    QAction* Infookno1 = nullptr;
    QAction* Konfigurace1 = nullptr;
    QTimer* TimerVarovani = nullptr;
    QTimer* TimerVarovaniZmena = nullptr;
    QTimer* TimerCas = nullptr;
    std::unique_ptr<windows::TFInfo> FInfo;  // made after the sign-in
    std::unique_ptr<windows::TFVarovani> FVarovani;
    std::unique_ptr<windows::TFKonfig> FKonfig;

signals:
    void Closed();

private:
    void FormCreate();
    void LoadConnectionIni();
    void LoadUserCfg();
    void InitAfterLogin();
    void FormCloseQuery();
    bool CommandLineHasN() const;
    // Runs a handler from the event loop; any error it raises is shown and the program goes on.
    void guarded(const std::function<void()>& handler);

    MainFormServices services_;
    std::unique_ptr<journal::Journal> journal_;
    QString FHint;
    QString iniWarning_;  // a bad value in Korvitan.ini, shown before the sign-in
    bool closed_ = false;
};

}  // namespace korvitan::app
