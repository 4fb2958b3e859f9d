// The task journal: the program's own table in the ERP database, where each user's work is kept
// as pairs of rows.
//
// Invariants:
// - A user's running task is the row with Autor = SUSER_SNAME() and IDKolegy IS NULL; every
//   statement selects it by exactly this condition (never by an ID kept on the workstation).
//   Should several exist (one login on two workstations), each statement acts on all of them.
// - An open row (Akce 10) has IDKolegy NULL while it runs; closing it inserts a closing row
//   (Akce 11) that copies its task columns, holds the net seconds in CelkCasS and points back at
//   it through IDKolegy, and then the open row is pointed at the closing row. The pair is final.
// - Pauses write no rows: they live on the workstation and are subtracted when the task closes.
#pragma once

#include <QString>

#include "common/clock.h"
#include "common/datetime.h"
#include "db/sql_session.h"

namespace korvitan::journal {

inline constexpr int kAkceOpen = 10;
inline constexpr int kAkceClose = 11;

// What the user books a task to. Identifiers are 0 for none, the activity type -1 for none.
// Notes break lines with LF here and with CR LF in the table.
struct TaskValues {
    qint32 aIDZakazka = 0;
    qint32 aIDKmenZbozi = 0;
    qint32 aIDOrg = 0;
    qint32 aIDStredisko = 0;
    qint32 aIDNO = 0;
    qint32 aTypCinnosti = -1;
    QString aPoznamka;
};

// The user's open journal row as the main form keeps it.
struct OpenTask {
    qint32 FIDLastAkce = 0;  // 0: no task open
    TDateTime FCasZahajeni;
    qint32 FTypCinnosti = -1;
    qint32 FIDZakazka = 0;
    qint32 FIDKmenZbozi = 0;
    qint32 FIDOrg = 0;
    qint32 FIDStredisko = 0;
    qint32 FIDNO = 0;
    QString FZakazka;     // number " - " name, empty when none
    QString FKmenZbozi;
    QString FOrganizace;
    QString FStredisko;
    QString FNO;
    QString FPoznamka;
};

// The workstation's pause accounting of the open task.
struct PauseState {
    TDateTime gCasPreruseni;   // start of the running pause; 0 when none runs
    double gDobaPreruseni = 0;  // finished pauses, in days
};

// The statements, composed exactly as they are sent. Lines are separated by CR.
QString CreateJournalTableStatement();
QString LoadOpenTaskStatement();
// aCasVarovaniZmena: the workstation time to book instead of the server's now; 0 for GETDATE().
QString CloseOpenTaskStatement(bool aDokonceno, const PauseState& pause, TDateTime aCasVarovaniZmena);
QString StartTaskStatement(const TaskValues& v, TDateTime aCasVarovaniZmena);
QString UpdateOpenTaskStatement(const TaskValues& v);

// Sends the journal statements on a session. Each statement goes as one batch exactly as
// composed, so a note is stored as typed whatever lines it holds.
class Journal {
public:
    explicit Journal(db::TSQL& sql) : sql_(sql) {}

    void CreateJournalTable();
    // The user's open row; a default OpenTask when there is none.
    OpenTask LoadOpenTask();
    // Writes the closing row and clears the pause accounting.
    void CloseOpenTask(bool aDokonceno, PauseState& pause, TDateTime aCasVarovaniZmena);
    // Closes the running task and inserts the new open row; clears aCasVarovaniZmena.
    void StartTask(const TaskValues& v, PauseState& pause, TDateTime& aCasVarovaniZmena);
    void UpdateOpenTask(const TaskValues& v);

private:
    db::TSQL& sql_;
};

}  // namespace korvitan::journal
