// The task entry form (frKorvitan): the modal window in which the user describes the task he
// works on and starts, saves, interrupts, resumes or completes it. It exists only while Go runs;
// the class functions reach it through Instance().
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "common/datetime.h"
#include "lookup/combo_edit_he.h"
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
class TSQL;
}

namespace korvitan::task {

class TfrKorvitanForm : public QDialog, public windows::InfoSource {
    Q_OBJECT
public:
    // Shows the form for the task given and returns the user's decision. True when it closed with
    // "Zahájit"/"Uložit" accepted or "Dokončeno" confirmed; false after "Zpět", Esc or the close
    // button. aDokonceno, aPrerusenoAutomatem, aPauseEnable and aPauseText are written whatever the
    // result; the task values (the five identifiers, aTypCinnosti, aPoznamka) only when the result
    // is true and aDokonceno false, and aTypCinnosti is then never -1. An error while loading
    // reaches the caller; the form is gone by then either way. Must not be called while the form
    // exists (isActivated/IsTiming tell).
    static bool Go(TaskHost& host, db::TSQL& aSQL, const QString& aUserFullName, const QStringList& aTypyCinnosti,
                   qint32& aIDZakazka, qint32& aIDKmenZbozi, qint32& aIDOrg, qint32& aIDStredisko, qint32& aIDNO,
                   qint32& aTypCinnosti, QString& aPoznamka, TDateTime aCasZahajeni, bool& aPauseEnable,
                   QString& aPauseText, bool aEditace, bool& aPrerusenoAutomatem, bool& aDokonceno);

    // frKorvitanForm: the form while Go runs, null otherwise.
    static TfrKorvitanForm* Instance();
    // The form exists and is visible.
    static bool isActivated();
    // The form exists and its stopwatch runs.
    static bool IsTiming();
    // The form exists; it is then also brought to the foreground.
    static bool IsRunning();
    // When the form exists: the pause button's enabling, then NastavEditace.
    static void NastavUdaje(bool pauseEnable, bool aEditace);
    // Brings the form's window to the foreground.
    static void ZobrazeniFormu(QWidget* handle);
    // Closes the form as "Zpět" does.
    static void ZavriForm();

    TfrKorvitanForm(TaskHost& host, db::TSQL& aSQL, QWidget* parent = nullptr);
    ~TfrKorvitanForm() override;

    // Go's steps before the form is shown: status bar, activity list, values, pause button, edit
    // mode, recent tasks.
    void Prepare(const QString& aUserFullName, const QStringList& aTypyCinnosti, qint32 aIDZakazka,
                 qint32 aIDKmenZbozi, qint32 aIDOrg, qint32 aIDStredisko, qint32 aIDNO, qint32 aTypCinnosti,
                 const QString& aPoznamka, TDateTime aCasZahajeni, bool aPauseEnable, const QString& aPauseText,
                 bool aEditace, bool aPrerusenoAutomatem);

    void NastavEditace(bool aEditace);
    // Fills the form with a task. aKeepBaseline keeps the change baseline of the loaded task.
    void LoadValues(qint32 aIDZakazka, qint32 aIDKmenZbozi, qint32 aIDOrg, qint32 aIDStredisko, qint32 aIDPro,
                    qint32 aTypCinnosti, const QString& aPoznamka, TDateTime aCasZahajeni, bool aPauseEnable,
                    const QString& aPauseText, bool aKeepBaseline);
    // The code of the selected activity; -1 when none is selected or its code is no number.
    qint32 GetTypCinnosti() const;
    // The selected item of the activity box: the item whose text the box shows, or -1.
    int TypCinnostiItemIndex() const;

    // Event handlers, callable by tests as the toolkit calls them.
    void ActionZahajitUpdate();
    void ActionZahajitExecute();
    void ActionDokoncenoExecute();
    void B_PauseClick();
    void TimerStopkyTimer();
    void TimerCasTimer();
    void ComboBoxTypCinnostiExit();
    void ListBoxZaznamyDblClick();

    // Fills the order pair; on the user's choice (aTakeReceiver) the order's receiving organisation
    // comes along. A loaded task keeps the organisation it was booked to.
    void RefillZakazka(bool aTakeReceiver = true);
    void RefillDilec();
    void RefillOrg();
    void RefillStredisko();
    void RefillPro();

    // InfoSource
    QString StatusBarPanel1Text() const override;
    QString ComboBoxTypCinnostiText() const override;
    QString ComboEditHEOrg_CisloText() const override;
    QString ComboEditHEOrg_NazevText() const override;
    QString ComboEditHEDilec_RegCisText() const override;
    QString ComboEditHEDilec_NazevText() const override;
    QString ComboEditHEZakazka_CisloText() const override;
    QString ComboEditHEZakazka_NazevText() const override;
    QString ComboEditHEStredisko_CisloText() const override;
    QString ComboEditHEStredisko_NazevText() const override;
    QString ComboEditHEPro_CisloText() const override;
    QString ComboEditHEPro_nazevText() const override;
    QString MemoPoznamkaText() const override;
    QString PauseText() const override;

    // Controls.
    TZaznamyListBox* ListBoxZaznamy = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* LabelCas = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    lookup::TComboEditHE* ComboEditHEPro_Cislo = nullptr;
    lookup::TComboEditHE* ComboEditHEPro_nazev = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    lookup::TComboEditHE* ComboEditHEZakazka_Cislo = nullptr;
    lookup::TComboEditHE* ComboEditHEZakazka_Nazev = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    lookup::TComboEditHE* ComboEditHEDilec_RegCis = nullptr;
    lookup::TComboEditHE* ComboEditHEDilec_Nazev = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    lookup::TComboEditHE* ComboEditHEOrg_Cislo = nullptr;
    lookup::TComboEditHE* ComboEditHEOrg_Nazev = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    lookup::TComboEditHE* ComboEditHEStredisko_Cislo = nullptr;
    lookup::TComboEditHE* ComboEditHEStredisko_Nazev = nullptr;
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
    qint32 FOld_IDZakazka = 0, FOld_IDKmenZbozi = 0, FOld_IDOrg = 0, FOld_IDStredisko = 0, FOld_IDPro = 0;
    int FOld_TypCinnostiItem = -1;
    QString FOld_Poznamka;
    QStringList FTypyCinnosti;
    qint32 FIDZakazka = 0;
    qint32 FIDKmenZbozi = 0;
    qint32 FIDOrg = 0;
    qint32 FIDStredisko = 0;
    qint32 FIDPro = 0;
    TDateTime FCasZahajeni;
    bool FDokonceno = false;
    TDateTime aktualniCas;
    bool gPauseEnable = false;
    bool FEditace = false;
    const QString& gPauseText() const { return pause_.gPauseText; }
    bool FPrerusenoAutomatem() const { return pause_.FPrerusenoAutomatem; }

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
    void CreateControls();
    void CreateLookups();
    // Runs an event handler; an error it raises goes to the host's error display and marks the
    // handler as failed, so that a handler that moved the focus stops there.
    void Guarded(const std::function<void()>& handler);
    // Moves the focus to the OK button, which runs the exit handler of the control that had it.
    // False when that handler failed.
    bool FocusOk();
    void SetPauseText(const QString& text);
    // Shows in the pair the number and name the statement reads; both empty when it finds no row.
    void ShowRow(LookupPair& pair, const QString& statement);

    TaskHost& host_;
    db::TSQL& SQL;
    PauseClock pause_;
    std::unique_ptr<LookupPair> zakazka_, dilec_, org_, stredisko_, pro_;
    bool handlerFailed_ = false;
};

}  // namespace korvitan::task
