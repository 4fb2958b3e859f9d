// A week of the demo login written by the journal's own routines, the server's clock set to each
// moment: several tasks a day, pauses, a task over midnight, a completed task, tasks without an
// order, the week before, the task running now and another login's rows. Shared by the journal's,
// the window's and the main form's tests; the figures they expect are written out in each test.
#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "db/sql_session.h"
#include "journal/journal.h"
#include "sim_server.h"

namespace korvitan::test {

// Monday 2 March 2026 to Sunday 8 March; "now" is Thursday 15:00.
inline const QDate kWeekMonday(2026, 3, 2);
inline const QDateTime kWeekNow(QDate(2026, 3, 5), QTime(15, 0));

struct WeekTask {
    const char* start;
    const char* end;  // nullptr: still running
    journal::Booking booking;
    int pauseSeconds = 0;
    bool dokonceno = false;
};

inline journal::Booking bookedTo(qint32 zakazka, qint32 typ, qint32 dilec = 0, qint32 org = 0,
                                 qint32 stredisko = 0, qint32 projekt = 0) {
    journal::Booking b;
    b.idZakazka = zakazka;
    b.typCinnosti = typ;
    b.idKmenZbozi = dilec;
    b.idOrg = org;
    b.idStredisko = stredisko;
    b.idProjekt = projekt;
    return b;
}

// Writes tasks for the login of sql; the server's clock ends at the last moment written.
inline void writeTasks(SimServer& sim, db::SqlSession& sql, std::initializer_list<WeekTask> tasks) {
    journal::Journal journal(sql);
    journal.createJournalTable();
    for (const WeekTask& t : tasks) {
        journal::PauseState pause;
        DateTime noQuestion;
        sim.fixClock(t.start);
        journal.startTask(t.booking, pause, noQuestion);
        if (t.end == nullptr)
            continue;
        sim.fixClock(t.end);
        pause.dobaPreruseni = t.pauseSeconds / kSecondsPerDay;
        journal.closeOpenTask(t.dokonceno, pause, {});
    }
}

// The demo login's week (see the figures in journal/week_test.cpp) and novak's rows in it. The
// running task has a pause of its own on the workstation: kRunningPauseSeconds.
inline constexpr int kRunningPauseSeconds = 600;

inline void writeDemoWeek(SimServer& sim, db::SqlSession& demo) {
    db::SqlSession novak;
    QString error;
    if (!novak.open("novak", error, QString::fromStdString(sim.serverName()), "KorvitanDemo", "novak",
                    "novak", false))
        throw std::runtime_error(error.toStdString());
    writeTasks(sim, novak,
               {{"2026-03-02 06:00:00", "2026-03-02 18:00:00", bookedTo(10, 1)},
                {"2026-03-05 09:00:00", nullptr, bookedTo(30, 2)}});
    writeTasks(sim, demo,
               {
                   {"2026-02-27 08:00:00", "2026-02-27 16:00:00", bookedTo(10, 1)},  // the week before
                   {"2026-03-02 07:00:00", "2026-03-02 09:30:00", bookedTo(10, 1, 1)},
                   {"2026-03-02 09:30:00", "2026-03-02 12:00:00", bookedTo(11, 2), 900},
                   {"2026-03-02 12:30:00", "2026-03-02 14:15:00", bookedTo(0, 3), 0, true},
                   {"2026-03-03 08:00:00", "2026-03-03 16:00:00", bookedTo(20, 1)},
                   {"2026-03-03 22:00:00", "2026-03-04 02:30:00", bookedTo(12, 2, 0, 3, 2, 1)},
                   {"2026-03-04 08:00:00", "2026-03-04 10:00:00", bookedTo(30, 1)},
                   {"2026-03-04 10:00:00", "2026-03-04 11:00:00", bookedTo(31, 1)},
                   {"2026-03-04 11:00:00", "2026-03-04 12:00:00", bookedTo(32, 1)},
                   {"2026-03-04 12:00:00", "2026-03-04 12:40:00", bookedTo(33, 1)},
                   {"2026-03-04 12:40:00", "2026-03-04 13:00:00", bookedTo(34, 1)},
                   {"2026-03-05 08:00:00", "2026-03-05 13:00:00", bookedTo(10, 1, 1), 1800},
                   {"2026-03-05 13:00:00", nullptr, bookedTo(20, 1)},
               });
    sim.fixClock("2026-03-05 15:00:00");
}

// The simulator with demo's week written and its batches forgotten; demo signed in as sql.
class DemoWeekTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (realServerConnectionString()) GTEST_SKIP() << "needs the simulator's clock";
        sim = std::make_unique<SimServer>();
        QString error;
        ASSERT_TRUE(sql.open("test", error, QString::fromStdString(sim->serverName()), "KorvitanDemo", "demo",
                             "demo", false))
            << error.toStdString();
        writeDemoWeek(*sim, sql);
    }

    std::unique_ptr<SimServer> sim;
    db::SqlSession sql;
};

}  // namespace korvitan::test
