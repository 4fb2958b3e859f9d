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
// - A task the program could not close is closed by its next start at a workstation time taken
//   from the workstation's record of it (running_task_record.h), never at the next start's now.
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
struct Booking {
    qint32 idZakazka = 0;
    qint32 idKmenZbozi = 0;
    qint32 idOrg = 0;
    qint32 idStredisko = 0;
    qint32 idProjekt = 0;  // the project, an order flagged JeProjekt; stored as IDNO
    qint32 typCinnosti = -1;
    QString poznamka;

    friend bool operator==(const Booking&, const Booking&) = default;
};

// The user's open journal row as the main form keeps it.
struct OpenTask {
    qint32 id = 0;  // 0: no task open
    DateTime casZahajeni;
    Booking booking;
    QString zakazka;  // number " - " name, empty when none
    QString kmenZbozi;
    QString organizace;
    QString stredisko;
    QString projekt;

    bool isOpen() const { return id > 0; }
};

// The workstation's pause accounting of the open task.
struct PauseState {
    DateTime casPreruseni;     // start of the running pause; 0 when none runs
    double dobaPreruseni = 0;  // finished pauses, in days

    friend bool operator==(const PauseState&, const PauseState&) = default;
};

// "number - name" of a joined ERP row, empty when the row is missing (id 0).
QString objectText(qint32 id, const QString& number, const QString& name);

// The statements, composed exactly as they are sent. Lines are separated by CR.
QString createJournalTableStatement();
QString loadOpenTaskStatement();
// casVarovaniZmena: the workstation time to book instead of the server's now; 0 for GETDATE().
QString closeOpenTaskStatement(bool dokonceno, const PauseState& pause, DateTime casVarovaniZmena);
QString startTaskStatement(const Booking& v, DateTime casVarovaniZmena);
QString updateOpenTaskStatement(const Booking& v);

// Sends the journal statements on a session. Each statement goes as one batch exactly as
// composed, so a note is stored as typed whatever lines it holds.
class Journal {
public:
    explicit Journal(db::SqlSession& sql) : sql_(sql) {}

    void createJournalTable();
    // The user's open row; a default OpenTask when there is none.
    OpenTask loadOpenTask();
    // Writes the closing row and clears the pause accounting.
    void closeOpenTask(bool dokonceno, PauseState& pause, DateTime casVarovaniZmena);
    // Closes the running task and inserts the new open row; clears casVarovaniZmena.
    void startTask(const Booking& v, PauseState& pause, DateTime& casVarovaniZmena);
    void updateOpenTask(const Booking& v);

private:
    db::SqlSession& sql_;
};

}  // namespace korvitan::journal
