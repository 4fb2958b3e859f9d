// What the database layer costs over plain ODBC calls, measured side by side in one run against
// the simulator, and how fast the session pool lends and takes back.
//
//   build/bench/db/db_bench [rows]
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "db/session_pool.h"
#include "db/sql_session.h"
#include "sim_server.h"

using namespace korvitan;
using namespace korvitan::db;

namespace {

// Sorts its own copy of the samples and takes the element at index size/2, which is the upper
// middle for an even count: 400 samples give index 200. It then divides by 1000 to turn
// nanoseconds into microseconds.
double medianMicros(std::vector<qint64> nanos) {
    std::sort(nanos.begin(), nanos.end());
    return static_cast<double>(nanos[nanos.size() / 2]) / 1000.0;
}

// The same work as the layer, written straight against ODBC: execute, fetch, read every column.
class RawOdbc {
public:
    // The ODBC version attribute is set on the environment before the connection handle is
    // allocated from it. The connection runs without a prompt, and a failed connect throws.
    explicit RawOdbc(const std::string& connectionString) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        const QString cs = QString::fromStdString(connectionString);
        if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc_, nullptr, odbc::wide(cs), SQL_NTS, nullptr, 0, nullptr,
                                             SQL_DRIVER_NOPROMPT)))
            throw std::runtime_error("raw ODBC connect failed");
    }
    // Releases in the reverse order of setup: it disconnects first, then frees the connection
    // handle, and frees the environment last.
    ~RawOdbc() {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    // Returns the number of rows read.
    qint64 Query(const QString& sql, int columns) {
        // A fresh statement handle is made on each call, so every timing includes allocating and
        // freeing it.
        SQLHSTMT stmt;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
        SQLExecDirectW(stmt, odbc::wide(sql), SQL_NTS);
        qint64 rows = 0;
        SQLWCHAR text[512];
        SQLBIGINT number;
        SQLLEN indicator;
        // Fetches until SQLFetch stops succeeding and reads every column of each row, so each
        // value is actually transferred. Column 1 is read as a 64-bit integer and the rest as wide
        // text.
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            ++rows;
            for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                if (c == 1)
                    SQLGetData(stmt, c, SQL_C_SBIGINT, &number, sizeof number, &indicator);
                else
                    SQLGetData(stmt, c, SQL_C_WCHAR, text, sizeof text, &indicator);
            }
        }
        // Drains any further result sets before the statement is freed.
        while (SQLMoreResults(stmt) == SQL_SUCCESS) {
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rows;
    }

private:
    SQLHENV env_ = nullptr;
    SQLHDBC dbc_ = nullptr;
};

// Each worker borrows and gives back a session in a tight loop until the stop flag is set. It
// counts in a local variable and adds to the shared atomic only once, when it finishes. The main
// thread sleeps one second before setting the flag, so the summed count reads as pairs per second.
// The captured locals outlive the workers because every worker is joined before the function
// returns.
double poolPairsPerSecond(SessionPool& pool, int threads) {
    std::atomic<bool> stop{false};
    std::atomic<qint64> pairs{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            qint64 mine = 0;
            while (!stop) {
                pool.giveBack(pool.borrow(QStringLiteral("bench")));
                ++mine;
            }
            pairs += mine;
        });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    for (auto& w : workers) w.join();
    return static_cast<double>(pairs.load());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The first argument sets the row count, and the default is 100000.
    const int rowCount = argc > 1 ? std::atoi(argv[1]) : 100000;
    korvitan::test::SimServerOptions options;
    options.demoSeed = true;
    korvitan::test::SimServer sim(options);

    SqlSession sql;
    QString error;
    if (!sql.open("bench", error, QString::fromStdString(sim.serverName()), "KorvitanDemo", "demo", "demo",
                  false)) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("Filling %d rows...\n", rowCount);
    sql.execScript(
        "CREATE TABLE BenchRows (ID int NOT NULL, Nazev nvarchar(60) NULL, Poznamka nvarchar(100) NULL)");
    // Rows are inserted 1000 per INSERT statement. For 2500 rows the batches are 0–999, 1000–1999
    // and 2000–2499.
    for (int start = 0; start < rowCount; start += 1000) {
        QString insert = "INSERT INTO BenchRows (ID, Nazev, Poznamka) VALUES ";
        for (int i = start; i < std::min(rowCount, start + 1000); ++i)
            insert += QStringLiteral("%1(%2, N'Dílec číslo %2', N'Poznámka k řádku %2')").arg(i > start ? "," : "").arg(i);
        sql.execScript(insert);
    }

    RawOdbc raw(sim.connectionString("demo", "demo"));
    const QString oneRow = QStringLiteral("SELECT 1, N'x'");
    const QString allRows = QStringLiteral("SELECT ID, Nazev, Poznamka FROM BenchRows");

    // Round trips, alternating so that both see the same machine state.
    std::vector<qint64> rawTimes, layerTimes;
    QElapsedTimer t;
    // Each iteration times the raw call and then the layer call back to back, 400 times over.
    for (int i = 0; i < 400; ++i) {
        t.start();
        raw.Query(oneRow, 2);
        rawTimes.push_back(t.nsecsElapsed());
        t.start();
        Variant a, b;
        sql.selectFirstRow(oneRow, {a, b});
        layerTimes.push_back(t.nsecsElapsed());
    }
    const double rawRound = medianMicros(rawTimes), layerRound = medianMicros(layerTimes);

    std::vector<qint64> rawFetch, layerFetch;
    // The layer side times creating the query, adding its text and opening it. The query is
    // destroyed at the end of the iteration, after the time has been taken.
    for (int i = 0; i < 5; ++i) {
        t.start();
        raw.Query(allRows, 3);
        rawFetch.push_back(t.nsecsElapsed());
        t.start();
        auto q = sql.createQuery();
        q->lines << allRows;
        q->open();
        layerFetch.push_back(t.nsecsElapsed());
    }
    // medianMicros returns microseconds, and dividing by 1000 again gives milliseconds.
    const double rawAll = medianMicros(rawFetch) / 1000.0, layerAll = medianMicros(layerFetch) / 1000.0;

    std::printf("\n%-34s %12s %12s %8s\n", "measure", "raw ODBC", "SqlSession", "ratio");
    // The ratio is layer time over raw time, so 1.10 would mean the layer takes 10% longer.
    std::printf("%-34s %10.1f us %10.1f us %8.3f\n", "one-row SELECT, median", rawRound, layerRound,
                layerRound / rawRound);
    std::printf("%-34s %10.1f ms %10.1f ms %8.3f\n", qPrintable(QStringLiteral("fetch %1 rows, median").arg(rowCount)),
                rawAll, layerAll, layerAll / rawAll);
    std::printf("(goal: ratio at most 1.10)\n\n");

    SessionPool pool(8);
    if (!pool.open("bench", error, QString::fromStdString(sim.serverName()), "KorvitanDemo", "demo", "demo",
                   false)) {
        std::fprintf(stderr, "pool cannot connect: %s\n", qPrintable(error));
        return 1;
    }
    // The result of this warm-up call is thrown away.
    poolPairsPerSecond(pool, 8);  // sessions open when first taken: open them all before measuring
    std::printf("%-34s %12s\n", "pool borrow + give back", "pairs/s");
    // The same pool of 8 is measured in turn with 1, 2 and 8 threads.
    for (int threads : {1, 2, 8})
        std::printf("%-34s %12.0f\n", qPrintable(QStringLiteral("  %1 thread(s), 8 sessions").arg(threads)),
                    poolPairsPerSecond(pool, threads));
    return 0;
}
