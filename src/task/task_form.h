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
#include "task/pause_clock.h"
#include "task/recent_tasks.h"
#include "task/task_host.h"
#include "windows/info_source.h"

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

class TaskForm : public QDialog, public windows::InfoSource {
    Q_OBJECT
public:
    // Shows the form for the task given and returns the user's decision. True when it closed with
    // "Zahájit"/"Uložit" accepted or "Dokončeno" confirmed; false after "Zpět", Esc or the close
    // button. dokonceno, prerusenoAutomatem, aPauseEnable and aPauseText are written whatever the
    // result; the task values (the five identifiers, aTypCinnosti, poznamka) only when the result
    // is true and dokonceno false, and aTypCinnosti is then never -1. An error while loading
    // reaches the caller; the form is gone by then either way. Must not be called while the form
    // exists (isActivated/isTiming tell).
    static bool go(TaskHost& host, db::SqlSession& sql, const QString& userFullName, const QStringList& typyCinnosti,
                   qint32& idZakazka, qint32& idKmenZbozi, qint32& idOrg, qint32& idStredisko, qint32& idno,
                   qint32& aTypCinnosti, QString& poznamka, DateTime casZahajeni, bool& aPauseEnable,
                   QString& aPauseText, bool editace, bool& prerusenoAutomatem, bool& dokonceno);

    // frKorvitanForm: the form while go runs, null otherwise.
    static TaskForm* instance();
    // The form exists and is visible.
    static bool isActivated();
    // The form exists and its stopwatch runs.
    static bool isTiming();
    // The form exists; it is then also brought to the foreground.
    static bool isRunning();
    // When the form exists: the pause button's enabling, then setEditMode.
    static void setPauseAndEditMode(bool pauseEnable, bool editace);
    // Brings the form's window to the foreground.
    static void bringToFront(QWidget* handle);
    // Closes the form as "Zpět" does.
    static void closeForm();

    TaskForm(TaskHost& host, db::SqlSession& sql, QWidget* parent = nullptr);
    ~TaskForm() override;

    // go's steps before the form is shown: status bar, activity list, values, pause button, edit
    // mode, recent tasks.
    void prepare(const QString& userFullName, const QStringList& typyCinnosti, qint32 idZakazka,
                 qint32 idKmenZbozi, qint32 idOrg, qint32 idStredisko, qint32 idno, qint32 aTypCinnosti,
                 const QString& poznamka, DateTime casZahajeni, bool aPauseEnable, const QString& aPauseText,
                 bool editace, bool prerusenoAutomatem);

    void setEditMode(bool editace);
    // Fills the form with a task. keepBaseline keeps the change baseline of the loaded task.
    void loadValues(qint32 idZakazka, qint32 idKmenZbozi, qint32 idOrg, qint32 idStredisko, qint32 idPro,
                    qint32 aTypCinnosti, const QString& poznamka, DateTime casZahajeni, bool aPauseEnable,
                    const QString& aPauseText, bool keepBaseline);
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

    // InfoSource
    QString statusBarPanel1Text() const override;
    QString comboBoxTypCinnostiText() const override;
    QString comboEditHEOrg_CisloText() const override;
    QString comboEditHEOrg_NazevText() const override;
    QString comboEditHEDilec_RegCisText() const override;
    QString comboEditHEDilec_NazevText() const override;
    QString comboEditHEZakazka_CisloText() const override;
    QString comboEditHEZakazka_NazevText() const override;
    QString comboEditHEStredisko_CisloText() const override;
    QString comboEditHEStredisko_NazevText() const override;
    QString comboEditHEPro_CisloText() const override;
    QString comboEditHEPro_nazevText() const override;
    QString memoPoznamkaText() const override;
    QString pauseText() const override;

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
    qint32 old_IDZakazka_ = 0, old_IDKmenZbozi_ = 0, old_IDOrg_ = 0, old_IDStredisko_ = 0, old_IDPro_ = 0;
    int old_TypCinnostiItem_ = -1;
    QString old_Poznamka_;
    QStringList typyCinnosti_;
    qint32 idZakazka_ = 0;
    qint32 idKmenZbozi_ = 0;
    qint32 idOrg_ = 0;
    qint32 idStredisko_ = 0;
    qint32 idPro_ = 0;
    DateTime casZahajeni_;
    bool dokonceno_ = false;
    DateTime aktualniCas;
    bool pauseEnable_ = false;
    bool editace_ = false;
    const QString& pauseText_() const { return pause_.pauseText_; }
    bool prerusenoAutomatem_() const { return pause_.prerusenoAutomatem_; }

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
    void setPauseText(const QString& text);
    // Shows in the pair the number and name the statement reads; both empty when it finds no row.
    void showRow(LookupPair& pair, const QString& statement);

    TaskHost& host_;
    db::SqlSession& SQL;
    PauseClock pause_;
    std::unique_ptr<LookupPair> zakazka_, dilec_, org_, stredisko_, pro_;
    bool handlerFailed_ = false;
};

}  // namespace korvitan::task
