// The task entry form (frKorvitan): the modal window in which the user describes the task he
// works on and starts, saves, interrupts, resumes or completes it. It exists only while go runs;
// the class functions reach it through instance().
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "common/datetime.h"
#include "lookup/lookup_edit.h"
#include "task/lookup_pair.h"
#include "task/activity_types.h"
#include "task/running_task.h"
#include "task/recent_tasks.h"
#include "task/task_host.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;

namespace korvitan::db {
class SqlSession;
}

namespace korvitan::task {

// What the form is opened with.
struct TaskFormInputs {
    QString userFullName;
    ActivityTypes typyCinnosti;  // in the order the list offers them
    bool editace = false;      // "Editovat": the open task is changed, not replaced
};

// How the user left the form.
enum class TaskOutcome { Cancelled, Started, Saved, Completed };

class TaskForm : public QDialog {
    Q_OBJECT
public:
    // Builds the form filled with the running task's open row and the recent tasks; a database
    // error while loading reaches the caller. The pause is read and written in running.
    TaskForm(TaskHost& host, RunningTask& running, db::SqlSession& sql, const TaskFormInputs& inputs,
             QWidget* parent = nullptr);
    ~TaskForm() override;

    // After exec: Started or Saved when "Zahájit"/"Uložit" was accepted, Completed when
    // "Dokončeno" was confirmed, Cancelled after "Zpět", Esc or the close button.
    TaskOutcome outcome() const { return outcome_; }
    // The task as the form shows it; its activity is -1 when none is chosen.
    journal::Booking booking() const;
    // The stopwatch runs: a task is open.
    bool isTiming() const;
    // The pause button as the running task allows it, then the edit mode.
    void setPauseAndEditMode(bool editace);

    void setEditMode(bool editace);
    // The code of the activity item idx; -1 for none or a code that is no number.
    qint32 activityCode(int idx) const;
    // Fills the form with a task. keepBaseline keeps the change baseline of the loaded task.
    void loadValues(const journal::Booking& booking, DateTime casZahajeni, bool keepBaseline);
    // The code of the selected activity; -1 when none is selected or its code is no number.
    qint32 typCinnosti() const;
    // The selected item of the activity box: the item whose text the box shows, or -1.
    int typCinnostiItemIndex() const;

    // Event handlers, callable by tests as the toolkit calls them.
    void updateStartEnabled();
    void startOrSave();
    void completeTask();
    void togglePause();
    void tickStopwatch();
    void tickClock();
    void checkTypCinnosti();
    void takeRecentTask();

    // Fills the order pair; on the user's choice (takeReceiver) the order's receiving organisation
    // comes along. A loaded task keeps the organisation it was booked to.
    void refillZakazka(bool takeReceiver = true);
    void refillDilec();
    void refillOrg();
    void refillStredisko();
    void refillPro();

    // The task as the form shows it now, for the info window.
    journal::TaskSummary summary() const;

    // Controls.
    RecentTaskList* ListBoxZaznamy = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* LabelCas = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    lookup::LookupEdit* ComboEditHEPro_Cislo = nullptr;
    lookup::LookupEdit* ComboEditHEPro_nazev = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    lookup::LookupEdit* ComboEditHEZakazka_Cislo = nullptr;
    lookup::LookupEdit* ComboEditHEZakazka_Nazev = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    lookup::LookupEdit* ComboEditHEDilec_RegCis = nullptr;
    lookup::LookupEdit* ComboEditHEDilec_Nazev = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    lookup::LookupEdit* ComboEditHEOrg_Cislo = nullptr;
    lookup::LookupEdit* ComboEditHEOrg_Nazev = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    lookup::LookupEdit* ComboEditHEStredisko_Cislo = nullptr;
    lookup::LookupEdit* ComboEditHEStredisko_Nazev = nullptr;
    QLabel* Label14 = nullptr;
    QPlainTextEdit* MemoPoznamka = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLabel* LabelStopky = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* ComboBoxTypCinnosti = nullptr;
    QPushButton* ButtonDokonceno = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* B_Pause = nullptr;
    QPushButton* ButtonStorno = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QAction* ActionZahajit = nullptr;
    QAction* ActionDokonceno = nullptr;
    QTimer* TimerStopky = nullptr;
    QTimer* TimerCas = nullptr;

    // Fields.
    ActivityTypes typyCinnosti_;
    qint32 idZakazka_ = 0;
    qint32 idKmenZbozi_ = 0;
    qint32 idOrg_ = 0;
    qint32 idStredisko_ = 0;
    qint32 idPro_ = 0;
    DateTime casZahajeni_;
    bool editace_ = false;

    LookupPair& Zakazka() { return *zakazka_; }
    LookupPair& Dilec() { return *dilec_; }
    LookupPair& Org() { return *org_; }
    LookupPair& Stredisko() { return *stredisko_; }
    LookupPair& Pro() { return *pro_; }

    // "Zpět", Esc and the close button: the modal result Cancel.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createLookups();
    // Runs an event handler; an error it raises goes to the host's error display and marks the
    // handler as failed, so that a handler that moved the focus stops there.
    void guarded(const std::function<void()>& handler);
    // Moves the focus to the OK button, which runs the exit handler of the control that had it.
    // False when that handler failed.
    bool focusOk();
    void load(const TaskFormInputs& inputs);
    // The pause button's caption follows the running task.
    void showProgress();
    // The booking as loaded, against which "Zahájit" tells a change.
    journal::Booking baseline_;
    // Shows in the pair the number and name the statement reads; both empty when it finds no row.
    void showRow(LookupPair& pair, const QString& statement);

    TaskHost& host_;
    RunningTask& running_;
    db::SqlSession& SQL;
    TaskOutcome outcome_ = TaskOutcome::Cancelled;
    std::unique_ptr<LookupPair> zakazka_, dilec_, org_, stredisko_, pro_;
    bool handlerFailed_ = false;
};

}  // namespace korvitan::task
