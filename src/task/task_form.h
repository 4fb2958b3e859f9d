// The task entry form (frKorvitan): the modal window in which the user describes the task he
// works on and starts, saves, interrupts, resumes or completes it.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

#include "common/datetime.h"
#include "lookup/lookup_edit.h"
#include "task/lookup_group.h"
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
    bool editace = false;        // "Editovat": the open task is changed, not replaced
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
    // The task as the form shows it now, for the info window.
    journal::TaskSummary summary() const;
    // The stopwatch runs: a task is open.
    bool isTiming() const;
    // The pause button as the running task allows it, then the edit mode.
    void setPauseAndEditMode(bool editace);

    // What the buttons, the timers, the activity box and the recent-tasks list run; callable by
    // tests without the toolkit's events.
    void startOrSave();
    void completeTask();
    void togglePause();
    void tickStopwatch();
    void tickClock();
    void checkTypCinnosti();
    void takeRecentTask();

    // "Zpět", Esc and the close button.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createRecentTasks();
    void createHeading();
    void createLookups();
    void createNoteAndActivity();
    void createButtons();
    void createStatusBar();
    void layOut();
    void createTimers();

    void load(const TaskFormInputs& inputs);
    void setEditMode(bool editace);
    // Fills the form with a task, which becomes the baseline of "Zahájit".
    void loadValues(const journal::Booking& task);
    // A task runs: the stopwatch counts and "Zahájit" waits for a change.
    bool taskRuns() const { return running_.openTask().casZahajeni.value != 0; }
    // "Zahájit" while the task differs from the one loaded (or none runs), "Dokončeno" otherwise.
    void updateStartEnabled();
    // The selected item of the activity box: the item whose text the box shows, or -1.
    int typCinnostiItemIndex() const;
    // The code of the activity item idx; -1 for none or a code that is no number.
    qint32 activityCode(int idx) const;
    // The code of the selected activity; -1 when none is selected or its code is no number.
    qint32 typCinnosti() const;

    // Fills the order group; on the user's choice (takeReceiver) the order's receiving organisation
    // comes along. A loaded task keeps the organisation it was booked to.
    void refillZakazka(bool takeReceiver = true);
    void refillDilec();
    void refillOrg();
    void refillStredisko();
    void refillProjekt();
    // Shows in the group the number and name the statement reads; both empty when it finds no row.
    void showRow(LookupGroup& group, const QString& statement);

    // Runs an event handler; an error it raises goes to the host's error display and marks the
    // handler as failed, so that a handler that moved the focus stops there.
    void guarded(const std::function<void()>& handler);
    // Moves the focus to the OK button, which runs the exit handler of the control that had it.
    // False when that handler failed.
    bool focusOk();
    // The pause button's caption follows the running task.
    void showProgress();

    TaskHost& host_;
    RunningTask& running_;
    db::SqlSession& sql_;
    ActivityTypes activities_;
    bool editace_ = false;
    // The booking as loaded, against which "Zahájit" tells a change.
    journal::Booking baseline_;
    TaskOutcome outcome_ = TaskOutcome::Cancelled;
    bool handlerFailed_ = false;

    RecentTaskList* recentTasks_ = nullptr;
    QWidget* panel_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* clockCaption_ = nullptr;
    QLabel* clock_ = nullptr;
    LookupGroup* projekt_ = nullptr;
    LookupGroup* zakazka_ = nullptr;
    LookupGroup* dilec_ = nullptr;
    LookupGroup* org_ = nullptr;
    LookupGroup* stredisko_ = nullptr;
    QLabel* poznamkaCaption_ = nullptr;
    QPlainTextEdit* poznamka_ = nullptr;
    QGroupBox* stopwatchBox_ = nullptr;
    QLabel* stopwatch_ = nullptr;
    QLabel* typCinnostiCaption_ = nullptr;
    QComboBox* typCinnostiBox_ = nullptr;
    QAction* startAction_ = nullptr;
    QAction* completeAction_ = nullptr;
    QPushButton* completeButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* versionPanel_ = nullptr;
    QLabel* userPanel_ = nullptr;
    QTimer* stopwatchTimer_ = nullptr;
    QTimer* clockTimer_ = nullptr;
};

}  // namespace korvitan::task
