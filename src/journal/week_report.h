// The signed-in login's booked time of one calendar week, read from the journal in one statement.
//
// A finished task is its closing row (Akce 11): its net seconds (CelkCasS), dated by the start of
// its open row. The running task (the open row without a closing row) comes with the server's
// seconds since its start; the workstation that runs it knows its pauses and replaces that figure
// (see WeekSummary). Rows of other logins are never read.
#pragma once

#include <QDate>
#include <QString>

#include <vector>

#include "common/datetime.h"
#include "db/sql_session.h"
#include "journal/journal.h"

namespace korvitan::journal {

struct WeekEntry {
    qint32 openId = 0;  // the task's open row
    DateTime start;     // the open row's DatumPor
    qint64 seconds = 0;
    bool running = false;
    bool dokonceno = false;
    Booking booking;  // without the note
    // "number - name" of each object, empty when none (or gone from the ERP)
    QString zakazka, kmenZbozi, organizace, stredisko, projekt;
};

// The statement for the week from monday 0:00 to the next Monday 0:00 (workstation dates, which the
// journal's DatumPor shares).
QString weekReportStatement(QDate monday);

// Runs it: one batch, one round trip.
std::vector<WeekEntry> loadWeek(db::SqlSession& sql, QDate monday);

}  // namespace korvitan::journal
