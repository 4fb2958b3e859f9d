// What the week window costs over its one statement, against the simulator (offscreen), on a
// journal of 1,000,000 rows of 200 logins (about 2,500 finished tasks each, five a working day):
//   - the bare statement through the database layer;
//   - showWeekOf until the table and the chart hold the week (goal: at most 1.2 times the bare
//     statement);
//   - showWeekOf until the window has painted it;
//   - the round trips (SQL batches) per week shown (goal: 1);
//   - the bare statement once more with the Autor index out of its reach, to show that it reads
//     the login's rows through the index.
//
//   build/bench/week/week_bench [rows]
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/clock.h"
#include "db/sql_session.h"
#include "journal/journal.h"
#include "journal/week_report.h"
#include "sim_server.h"
#include "windows/week_window.h"

using namespace korvitan;

namespace {

constexpr int kLogins = 200;
constexpr int kRuns = 10;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Millis(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Rows in pairs (open row, closing row), numbered k = 0..rows-1 by a cross join of digits in one
// batch; pair p belongs to login p % 200 (login 0 is demo) and is its task p / 200, five a day
// counted back from Thursday 5 March 2026, 8:00, 9:30, ... each an hour long.
QString fillStatement(int rows) {
    QStringList from, number;
    for (int d = 0, scale = 1; scale < rows; ++d, scale *= 10) {
        from << QStringLiteral("#n d") + QString::number(d);
        number << QStringLiteral("d%1.i*%2").arg(d).arg(scale);
    }
    // Placeholders by name: T-SQL's modulo sign would read as QString::arg's.
    QString start =
        QStringLiteral("DATEADD(minute, ({task}%5)*90+480, DATEADD(day, -({task}/5)*7/5, '20260305'))");
    // Seven orders of the demo data in turn.
    QString order = QStringLiteral(
        "CASE {task}%7 WHEN 0 THEN 10 WHEN 1 THEN 11 WHEN 2 THEN 12 WHEN 3 THEN 20 "
        "WHEN 4 THEN 30 WHEN 5 THEN 31 ELSE 33 END");
    for (QString* part : {&start, &order})
        part->replace(QStringLiteral("{task}"), QStringLiteral("(T.k/2/{logins})"));
    QString text = QStringLiteral(
        "CREATE TABLE #n (i int)\r"
        "INSERT INTO #n VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)\r"
        "SET IDENTITY_INSERT GTabExtEvidenceUkolu ON\r"
        "INSERT INTO GTabExtEvidenceUkolu (ID, IDKolegy, Akce, IDZakazka, TypCinnosti, Dokonceno, "
        "CelkCasS, Autor, DatumPor)\r"
        "  SELECT T.k+1, CASE WHEN T.k%2=0 THEN T.k+2 ELSE T.k END, CASE WHEN T.k%2=0 THEN 10 ELSE 11 END,\r"
        "    {order}, 1, 0, CASE WHEN T.k%2=0 THEN NULL ELSE 3600-T.k%7 END,\r"
        "    CASE WHEN T.k/2%{logins}=0 THEN N'demo' ELSE N'user' + CONVERT(nvarchar(10), T.k/2%{logins}) "
        "END,\r"
        "    CASE WHEN T.k%2=0 THEN {start} ELSE DATEADD(hour, 1, {start}) END\r"
        "  FROM (SELECT {number} AS k FROM {from}) T WHERE T.k<{rows}\r"
        "SET IDENTITY_INSERT GTabExtEvidenceUkolu OFF\r"
        "DROP TABLE #n");
    text.replace(QStringLiteral("{start}"), start);
    text.replace(QStringLiteral("{order}"), order);
    text.replace(QStringLiteral("{logins}"), QString::number(kLogins));
    text.replace(QStringLiteral("{number}"), number.join(u'+'));
    text.replace(QStringLiteral("{from}"), from.join(QStringLiteral(" CROSS JOIN ")));
    text.replace(QStringLiteral("{rows}"), QString::number(rows));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rowCount = argc > 1 ? std::max(2, std::atoi(argv[1])) : 1000000;

    korvitan::test::SimServer sim;
    sim.fixClock("2026-03-05 15:00:00");
    db::SqlSession sql;
    QString error;
    if (!sql.open("bench", error, QString::fromStdString(sim.serverName()), "KorvitanDemo", "demo", "demo",
                  false)) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(error));
        return 1;
    }
    journal::Journal(sql).createJournalTable();
    std::printf("Filling %d journal rows of %d logins...\n", rowCount, kLogins);
    QElapsedTimer t;
    t.start();
    sql.setQueryTimeout(0);
    sql.execBatch(fillStatement(rowCount));
    // The task running now.
    journal::Booking running;
    running.idZakazka = 20;
    running.typCinnosti = 1;
    sql.execBatch(journal::startTaskStatement(running, {}));
    Variant count, mine;
    sql.selectFirstRow("SELECT COUNT(*) FROM GTabExtEvidenceUkolu", {count});
    sql.selectFirstRow("SELECT COUNT(*) FROM GTabExtEvidenceUkolu WHERE Autor=N'demo'", {mine});
    std::printf("%d rows (%d of demo) in %.1f s\n", count.toInt(), mine.toInt(), Millis(t) / 1000);
    ManualClock clock(fromQDateTime(QDateTime(QDate(2026, 3, 5), QTime(15, 0))));
    windows::WeekWindowInputs inputs;
    inputs.clock = &clock;
    inputs.activityName = [](qint32) { return QStringLiteral("Montáž"); };
    windows::WeekWindow window(sql, inputs);
    window.show();
    const QDate today = clock.now().value > 0 ? toQDateTime(clock.now()).date() : QDate();
    window.showWeekOf(today);  // warm-up: fonts, styles, the first layout
    window.grab();

    std::vector<double> bare, shown, painted;
    int batches = 0;
    size_t lines = 0;
    for (int i = 0; i < kRuns; ++i) {
        // Alternate weeks, so that every showing changes the chart and the table.
        const QDate day = today.addDays(i % 2 == 0 ? 0 : -7);
        t.start();
        {
            auto q = sql.createQuery();
            q->lines << journal::weekReportStatement(journal::mondayOf(day));
            q->open();
        }
        bare.push_back(Millis(t));

        sim.clearBatches();
        t.start();
        window.showWeekOf(day);
        shown.push_back(Millis(t));
        // grab() paints every child now, also where the offscreen platform would defer an update.
        window.grab();
        painted.push_back(Millis(t));
        batches = static_cast<int>(sim.batches().size());
        if (day == today)
            lines = window.week().lines.size();
    }
    // Autor+N'' is the same text to compare, but no index can answer it: every row is read.
    QString scan = journal::weekReportStatement(journal::mondayOf(today));
    scan.replace(QStringLiteral("WHERE G.Autor=SUSER_SNAME()"),
                 QStringLiteral("WHERE G.Autor+N''=SUSER_SNAME()"));
    std::vector<double> scanned;
    for (int i = 0; i < 3; ++i) {
        t.start();
        auto q = sql.createQuery();
        q->lines << scan;
        q->open();
        scanned.push_back(Millis(t));
    }

    const double b = Median(bare), s = Median(shown), p = Median(painted);
    std::printf("\nweek shown: %zu table lines, %d round trip(s) per week (goal 1)\n", lines, batches);
    std::printf("%-44s %8.1f ms\n", "bare statement, median of 10", b);
    std::printf("%-44s %8.1f ms   ratio %.3f (goal <= 1.2)\n", "showWeekOf until table and chart hold it", s,
                s / b);
    std::printf("%-44s %8.1f ms   ratio %.3f\n", "showWeekOf until painted", p, p / b);
    std::printf("%-44s %8.1f ms\n", "bare statement without the Autor index", Median(scanned));
    return 0;
}
