// sim_bench: how fast mssql-sim answers through the real FreeTDS ODBC driver, next to SQLite read
// directly. Prints a small table; not a test, never fails a build.
//
//   sim_bench [--rows N] [--iterations N] [--sim PATH] [--no-seed]
//             [--row-query SQL] [--stream-query SQL]
//
// It writes a seed that creates dbo.BenchRows with N rows (multi-row INSERTs of 1000 rows), starts
// mssql-sim with the demo seed and that one, and measures
//   1. the round trip of a one-row SELECT (SQLExecDirect, SQLFetch, SQLCloseCursor), median and p95;
//   2. streaming all N rows through ODBC (SQLFetch loop, SQLGetData on every column);
//   3. the same rows read from an in-memory SQLite table with the sqlite3 API (same data).
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "odbc_client.h"
#include "sim_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using korvitan::test::odbc::Connection;
using korvitan::test::odbc::Statement;

// Uses the steady clock, so changes to the wall clock do not affect a measurement.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Built by makeRow for both the ODBC seed and the SQLite table, so both sides hold the same
// values.
struct BenchRow {
    int id;
    std::string name;
    double amount;
    std::string stamp;  // 'YYYY-MM-DDTHH:MM:SS.mmm'
    int flag;
};

// Every field comes from i alone. For i=13 the month is 1+13%12=2, the day 1+13%28=14, and the
// time 13:13:31.130 (91%60=31, 130%1000=130). The amount is 16.25 and the flag is 1. Capping the
// day at 28 keeps every month valid.
BenchRow makeRow(int i) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2026-%02d-%02dT%02d:%02d:%02d.%03d", 1 + i % 12, 1 + i % 28, i % 24,
                  i % 60, (i * 7) % 60, (i * 10) % 1000);
    return BenchRow{i, "Položka číslo " + std::to_string(i), i * 1.25, stamp, i % 2};
}

// Writes a T-SQL seed file: the CREATE TABLE as its own GO batch, then INSERTs of up to 1000 rows
// each. It returns the file's path.
std::string writeSeed(const std::filesystem::path& dir, int rows) {
    const auto path = dir / "bench_rows.sql";
    std::ofstream out(path);
    out << "CREATE TABLE dbo.BenchRows (\n  ID int NOT NULL PRIMARY KEY,\n  Name nvarchar(50) NOT NULL,\n"
           "  Amount float NULL,\n  Stamp datetime NULL,\n  Flag bit NOT NULL\n)\nGO\n";
    // IDs start at 1. For 2500 rows the INSERTs cover 1–1000, 1001–2000 and 2001–2500.
    for (int first = 1; first <= rows; first += 1000) {
        out << "INSERT INTO dbo.BenchRows (ID, Name, Amount, Stamp, Flag) VALUES\n";
        const int last = std::min(rows, first + 999);
        for (int i = first; i <= last; ++i) {
            const BenchRow r = makeRow(i);
            out << "(" << r.id << ", N'" << r.name << "', " << r.amount << ", '" << r.stamp << "', " << r.flag
                << ")" << (i == last ? "\n" : ",\n");
        }
        // first/1000 is 9 for first=9001 and 19 for first=19001, so a GO follows every tenth
        // INSERT, that is every 10,000 rows. The final INSERT also gets a GO, so the last batch is
        // always closed.
        if ((first / 1000) % 10 == 9 || last == rows)
            out << "GO\n";
    }
    return path.string();
}

// Takes the upper middle of a sorted copy, and returns 0 when there are no samples.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The index is p times the count, truncated and capped at the last element. With 500 samples and
// p=0.95 the index is 475, and with 10 samples 9.5 becomes 9.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Streams a result through ODBC reading every column; returns the rows read.
long streamOdbc(Connection& c, const std::string& sql) {
    Statement st(c);
    // A failed execute throws, with the driver's diagnostics in the message.
    if (!SQL_SUCCEEDED(st.execDirect(sql))) {
        throw std::runtime_error("stream query failed: " + toString(st.diagnostics()));
    }
    SQLSMALLINT cols = 0;
    // The column count is taken from the result itself, so any --stream-query is read in full.
    SQLNumResultCols(st.handle(), &cols);
    long rows = 0;
    char buf[512];
    SQLLEN ind = 0;
    while (SQL_SUCCEEDED(st.fetch())) {
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(cols); ++i) {
            // Every column is read as narrow text into 512 bytes whatever its type, so the driver
            // converts each value.
            SQLGetData(st.handle(), i, SQL_C_CHAR, buf, sizeof buf, &ind);
        }
        ++rows;
    }
    return rows;
}

// Building the statement happens before the clock starts. Executing, fetching to the end and
// closing the cursor are all timed.
double oneRoundTrip(Connection& c, const std::string& sql) {
    Statement st(c);
    const auto start = Clock::now();
    if (!SQL_SUCCEEDED(st.execDirect(sql)))
        throw std::runtime_error("row query failed: " + toString(st.diagnostics()));
    while (SQL_SUCCEEDED(st.fetch())) {
    }
    SQLCloseCursor(st.handle());
    return msSince(start);
}

// Fills an in-memory SQLite table with the same rows and times reading them all.
std::pair<double, long> sqliteDirect(int rows, int runs) {
    sqlite3* db = nullptr;
    // The database lives in memory, so it and its data go away with sqlite3_close.
    sqlite3_open(":memory:", &db);
    sqlite3_exec(
        db,
        "CREATE TABLE BenchRows (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL, Amount REAL, Stamp TEXT, "
        "Flag INTEGER NOT NULL)",
        nullptr, nullptr, nullptr);
    // Wrapping all the inserts in one transaction makes them commit once rather than once per row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BenchRows VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 1; i <= rows; ++i) {
        const BenchRow r = makeRow(i);
        sqlite3_bind_int(insert, 1, r.id);
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because r is destroyed at
        // the end of each iteration.
        sqlite3_bind_text(insert, 2, r.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, r.amount);
        sqlite3_bind_text(insert, 4, r.stamp.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 5, r.flag);
        sqlite3_step(insert);
        // Reset lets the prepared insert run again, and the next row's binds replace the old ones.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    std::vector<double> times;
    long count = 0;
    // Each run prepares, steps and finalizes inside its timing, as the ODBC side executes once per
    // run.
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT ID, Name, Amount, Stamp, Flag FROM BenchRows ORDER BY ID", -1, &select,
                           nullptr);
        count = 0;
        // Adding each column into a volatile sink keeps the reads from being dropped. Text columns
        // contribute only their pointer's parity, so they are fetched without being copied.
        volatile size_t sink = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            sink = sink + static_cast<size_t>(sqlite3_column_int(select, 0));
            sink = sink + static_cast<size_t>(sqlite3_column_bytes(select, 1)) +
                   reinterpret_cast<size_t>(sqlite3_column_text(select, 1)) % 2;
            sink = sink + static_cast<size_t>(sqlite3_column_double(select, 2));
            sink = sink + reinterpret_cast<size_t>(sqlite3_column_text(select, 3)) % 2;
            sink = sink + static_cast<size_t>(sqlite3_column_int(select, 4));
            ++count;
        }
        sqlite3_finalize(select);
        times.push_back(msSince(start));
    }
    sqlite3_close(db);
    // Returns the median time and the row count of the last run.
    return {median(times), count};
}

}  // namespace

int main(int argc, char** argv) {
    int rows = 100000;
    int iterations = 500;
    // The number of streaming runs is fixed at 3, and no option changes it.
    int runs = 3;
    std::string simPath;
    bool seed = true;
    std::string rowQuery = "SELECT ID, Name FROM dbo.BenchRows WHERE ID = 4242";
    std::string streamQuery = "SELECT ID, Name, Amount, Stamp, Flag FROM dbo.BenchRows ORDER BY ID";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // next() returns the argument after the option and advances i past it. A missing value
        // exits with status 2.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "sim_bench: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--rows") {
            // Zero, a negative number or non-numeric text all become 1.
            rows = std::max(1, std::atoi(next().c_str()));
        } else if (a == "--iterations") {
            iterations = std::max(1, std::atoi(next().c_str()));
        } else if (a == "--sim") {
            simPath = next();
        } else if (a == "--no-seed") {
            seed = false;
        } else if (a == "--row-query") {
            rowQuery = next();
        } else if (a == "--stream-query") {
            streamQuery = next();
        } else {
            // Any unrecognised argument prints the usage line and exits with status 2.
            std::cerr
                << "usage: sim_bench [--rows N] [--iterations N] [--sim PATH] [--no-seed] [--row-query SQL] "
                   "[--stream-query SQL]\n";
            return 2;
        }
    }
    try {
        // The directory name carries the process id, so runs going on at the same time use
        // separate directories.
        const auto dir = std::filesystem::temp_directory_path() / ("sim_bench." + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        korvitan::test::SimServerOptions options;
        options.binary = simPath;
        // Allows two minutes for start-up, which here includes loading the generated seed.
        options.startTimeout = std::chrono::milliseconds(120000);
        if (seed)
            options.seeds.push_back(writeSeed(dir, rows));
        const auto startSim = Clock::now();
        korvitan::test::SimServer sim(options);
        const double startMs = msSince(startSim);
        // The seed directory is removed once the server constructor has returned.
        std::filesystem::remove_all(dir);

        Connection c;
        c.connectOrThrow(sim.connectionString("demo", "demo"));
        // Twenty untimed round trips run before the measured ones.
        for (int i = 0; i < 20; ++i) oneRoundTrip(c, rowQuery);  // warm-up
        std::vector<double> trips;
        for (int i = 0; i < iterations; ++i) trips.push_back(oneRoundTrip(c, rowQuery));

        std::vector<double> streams;
        long streamed = 0;
        for (int run = 0; run < runs; ++run) {
            const auto start = Clock::now();
            streamed = streamOdbc(c, streamQuery);
            streams.push_back(msSince(start));
        }
        const auto [sqliteMs, sqliteRows] = sqliteDirect(rows, runs);
        const double odbcMs = median(streams);

        std::printf("mssql-sim benchmark (FreeTDS ODBC over loopback; medians of %d runs)\n", runs);
        std::printf("%-44s %12s\n", "measure", "value");
        std::printf("%-44s %9.1f ms\n", "start-up incl. seeding", startMs);
        std::printf("%-44s %9.3f ms\n",
                    ("one-row SELECT round trip, median of " + std::to_string(iterations)).c_str(),
                    median(trips));
        std::printf("%-44s %9.3f ms\n", "one-row SELECT round trip, p95", percentile(trips, 0.95));
        // Rows per second is rows divided by seconds: 100000 rows in 250 ms give 400000 rows/s.
        std::printf("%-44s %9.1f ms  (%ld rows, %.0f rows/s)\n", "stream all rows through ODBC", odbcMs,
                    streamed, streamed / (odbcMs / 1000.0));
        std::printf("%-44s %9.1f ms  (%ld rows, %.0f rows/s)\n", "read the same rows with SQLite directly",
                    sqliteMs, sqliteRows, sqliteRows / (sqliteMs / 1000.0));
        // The SQLite time is floored at 1e-6 ms, so a zero reading cannot divide by zero.
        std::printf("%-44s %9.1f x\n", "ratio ODBC via mssql-sim / SQLite direct",
                    odbcMs / std::max(sqliteMs, 1e-6));
        // A mismatch, as a custom stream query or --no-seed can cause, is only reported as a note
        // and does not change the exit status.
        if (streamed != rows)
            std::printf("note: ODBC returned %ld rows, expected %d\n", streamed, rows);
    } catch (const std::exception& e) {
        std::cerr << "sim_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
