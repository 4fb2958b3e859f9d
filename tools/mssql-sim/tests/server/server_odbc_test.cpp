// The TDS server through the real FreeTDS ODBC driver, with the fake engine (fake_engine.h) behind
// it, so these tests check the protocol and the control port alone.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <thread>

#include "odbc_client.h"
#include "sim_server.h"

using korvitan::test::SimServer;
using korvitan::test::SimServerOptions;
using korvitan::test::odbc::Cell;
using korvitan::test::odbc::Connection;
using korvitan::test::odbc::Statement;
using Clock = std::chrono::steady_clock;

// environ is declared here so posix_spawn can hand the test's own environment to the server it
// spawns by hand further down.
extern char** environ;

namespace {

// Options for a simulator running the SIM_FAKE_BINARY build, with the built-in demo seed off and
// only SIM_TEST_SEED loaded. Both are compile-time macros.
SimServerOptions fakeOptions() {
    SimServerOptions o;
    o.binary = SIM_FAKE_BINARY;
    o.demoSeed = false;
    o.seeds = {SIM_TEST_SEED};
    return o;
}

// Each test gets its own simulator process as a member, so its session list, its batch log and its
// SPIDs all start fresh. The first login of every test is therefore SPID 51.
class ServerOdbcTest : public ::testing::Test {
protected:
    SimServer sim{fakeOptions()};
    // A crash or a sanitizer's report in the server fails the test that caused it.
    void TearDown() override {
        // stop() returns the server's exit status, and only 0 passes. A server that died or
        // reported errors fails the test even when every client check passed.
        const int status = sim.stop();
        EXPECT_EQ(status, 0) << "mssql-sim exit status " << status << "; its stderr:\n" << sim.stderrText();
    }

    // Logs into the fixed demo database with a 5-second login timeout. A failure is recorded with
    // ADD_FAILURE instead of aborting the test, and the unconnected Connection is still returned,
    // so the caller's next exec fails with its own diagnostics.
    std::unique_ptr<Connection> connect(const std::string& login = "demo",
                                        const std::string& password = "demo", const std::string& app = "") {
        auto c = std::make_unique<Connection>();
        if (!c->connect(sim.connectionString(login, password, "KorvitanDemo", app), 5)) {
            ADD_FAILURE() << "connect failed: " << c->diagnosticsText() << "\nserver stderr:\n"
                          << sim.stderrText();
        }
        return c;
    }
};

// Elapsed steady-clock time in seconds as a double; for example, 1500 ms gives 1.5.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

// Cells are read as character data, so the integer 42 is compared as the text "42". rowCount is
// the count the server reports for the statement.
TEST_F(ServerOdbcTest, SelectFortyTwo) {
    auto c = connect();
    const auto r = c->exec("SELECT 42 AS x");
    ASSERT_TRUE(r.ok) << toString(r.diagnostics);
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].columns, std::vector<std::string>{"x"});
    ASSERT_EQ(r.sets[0].rows.size(), 1u);
    EXPECT_EQ(r.sets[0].rows[0][0], Cell("42"));
    EXPECT_EQ(r.sets[0].rowCount, 1);
}

// Every diagnostic record is scanned, because 18456 need not be the first one. Either SQLSTATE
// 28000 or 42000 is accepted, but the message must name the login.
TEST_F(ServerOdbcTest, WrongPasswordIsLoginFailed18456) {
    Connection c;
    EXPECT_FALSE(c.connect(sim.connectionString("demo", "wrong"), 5));
    bool found = false;
    for (const auto& d : c.diagnostics()) {
        if (d.native == 18456) {
            found = true;
            EXPECT_TRUE(d.sqlstate == "28000" || d.sqlstate == "42000") << d.sqlstate;
            EXPECT_NE(d.message.find("Login failed for user 'demo'."), std::string::npos) << d.message;
        }
    }
    EXPECT_TRUE(found) << c.diagnosticsText();
    // An unknown login also gets 18456, so a wrong password and a missing login look the same to
    // the client.
    Connection unknown;
    EXPECT_FALSE(unknown.connect(sim.connectionString("nobody", "x"), 5));
    EXPECT_NE(unknown.diagnosticsText().find("18456"), std::string::npos) << unknown.diagnosticsText();
}

// The whole driver-formatted line is matched, including the native number in parentheses and the
// driver prefix, so the message text must arrive verbatim. Only the 4060 record is checked here.
TEST_F(ServerOdbcTest, UnknownDatabaseIs4060Then18456) {
    Connection c;
    EXPECT_FALSE(c.connect(sim.connectionString("demo", "demo", "NoSuchDb"), 5));
    const std::string text = c.diagnosticsText();
    EXPECT_NE(
        text.find("(4060) [FreeTDS][SQL Server]Cannot open database \"NoSuchDb\" requested by the login."),
        std::string::npos)
        << text;
}

// A non-ASCII password: through SQLDriverConnectW (as Korvitan connects) it arrives intact. (Through
// FreeTDS 1.3.17's ANSI SQLDriverConnect, PWD= is taken as Latin-1 whatever ClientCharset says, so
// there such a login fails - against a real SQL Server as well.)
TEST_F(ServerOdbcTest, NonAsciiPasswordThroughTheWideApi) {
    Connection c;
    // The connection string is built as UTF-8 and must be converted, because SQLDriverConnectW
    // takes UTF-16.
    const std::string cs = sim.connectionString("tester", "Heslo-ěšč");
    std::u16string wide;
    // Handles 1-, 2- and 3-byte sequences of well-formed UTF-8. For example, "ě" is 0xC4 0x9B,
    // which gives (0x04 << 6) | 0x1B = 0x11B.
    for (size_t i = 0; i < cs.size();) {  // UTF-8 to UTF-16 (BMP is enough here)
        const auto b = static_cast<unsigned char>(cs[i]);
        if (b < 0x80) {
            wide += static_cast<char16_t>(b), i += 1;
        } else if ((b & 0xE0) == 0xC0) {
            wide += static_cast<char16_t>(((b & 0x1F) << 6) | (cs[i + 1] & 0x3F)), i += 2;
        } else {
            wide +=
                static_cast<char16_t>(((b & 0x0F) << 12) | ((cs[i + 1] & 0x3F) << 6) | (cs[i + 2] & 0x3F)),
                i += 3;
        }
    }
    // The login timeout is set here by hand, because this test calls the wide API itself instead
    // of Connection::connect. ODBC passes integer attributes as pointer values.
    SQLSetConnectAttr(c.handle(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    // The reinterpret_cast relies on SQLWCHAR being 16 bits wide, the same as char16_t.
    const SQLRETURN rc = SQLDriverConnectW(c.handle(), nullptr, reinterpret_cast<SQLWCHAR*>(wide.data()),
                                           SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << toString(
        korvitan::test::odbc::diagnosticsOf(SQL_HANDLE_DBC, c.handle()));
    if (SQL_SUCCEEDED(rc)) {
        // A successful login already shows that the password was decoded correctly. The session's
        // login name shows the UTF-16 login field was read as well.
        EXPECT_EQ(sim.sessions().at(0).login, "tester");
        SQLDisconnect(c.handle());
    }
}

// The switch is flipped over the control port on the running process. While it is on, even correct
// credentials get 18456, and turning it off restores logins without a restart.
TEST_F(ServerOdbcTest, RefuseLoginsSwitch) {
    sim.setRefuseLogins(true);
    Connection refused;
    EXPECT_FALSE(refused.connect(sim.connectionString("demo", "demo"), 5));
    EXPECT_NE(refused.diagnosticsText().find("18456"), std::string::npos);
    sim.setRefuseLogins(false);
    Connection c;
    EXPECT_TRUE(c.connect(sim.connectionString("demo", "demo"), 5)) << c.diagnosticsText();
}

// Sessions are listed in connection order with SPIDs counting up from 51. program is the
// application name passed to connect.
TEST_F(ServerOdbcTest, EachSessionHasItsOwnLoginSpidAndProgram) {
    auto a = connect("demo", "demo", "Korvitan");
    auto b = connect("novak", "novak");
    EXPECT_EQ(a->exec("SELECT SUSER_SNAME()").sets.at(0).rows.at(0).at(0), Cell("demo"));
    EXPECT_EQ(b->exec("SELECT SUSER_SNAME()").sets.at(0).rows.at(0).at(0), Cell("novak"));
    const auto sessions = sim.sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].spid, 51);
    EXPECT_EQ(sessions[0].login, "demo");
    EXPECT_EQ(sessions[0].program, "Korvitan");
    EXPECT_EQ(sessions[0].database, "KorvitanDemo");
    EXPECT_EQ(sessions[1].spid, 52);
    EXPECT_EQ(sessions[1].login, "novak");
    // Dropping b closes its connection, but the server notices this asynchronously. The loop polls
    // up to 100 × 10 ms = 1 s for the list to shrink to one session before asserting.
    b.reset();
    for (int i = 0; i < 100 && sim.sessions().size() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sim.sessions().size(), 1u);
}

TEST_F(ServerOdbcTest, BatchLogHasTheExactTexts) {
    auto c = connect("demo", "demo", "Korvitan");
    // Clears whatever was logged before, so the log holds exactly the two execs below.
    sim.clearBatches();
    // Mixes a bare CR, a CRLF, a tab, a non-ASCII letter and a backslash inside a comment. Any
    // newline normalisation or escaping on the way to the log would break the equality below.
    const std::string text = "SET NOCOUNT ON\rSET DATEFORMAT dmy\r\n\t/* ž\\ */ SELECT 1";
    ASSERT_TRUE(c->exec(text).ok);
    ASSERT_TRUE(c->exec("SELECT 42 AS x").ok);
    const auto log = sim.batches();
    ASSERT_EQ(log.size(), 2u);
    // A log entry pairs the session's SPID, login and program with the exact batch text.
    EXPECT_EQ(log[0], (korvitan::test::SimBatch{51, "demo", "Korvitan", text}));
    EXPECT_EQ(log[1].text, "SELECT 42 AS x");
    sim.clearBatches();
    EXPECT_TRUE(sim.batches().empty());
}

// TYPES is a fake-engine command. Row 0 holds typed values, including 2^40 (1099511627776, beyond
// 32 bits), a datetime with milliseconds, text outside Latin-1 and a 5000-character string. Every
// cell of row 1 must be std::nullopt, meaning SQL NULL rather than an empty string.
TEST_F(ServerOdbcTest, ResultsOfEveryType) {
    auto c = connect();
    const auto r = c->exec("TYPES");
    ASSERT_TRUE(r.ok) << toString(r.diagnostics);
    ASSERT_EQ(r.sets.size(), 1u);
    ASSERT_EQ(r.sets[0].rows.size(), 2u);
    const auto& row = r.sets[0].rows[0];
    EXPECT_EQ(row[0], Cell("-7"));
    EXPECT_EQ(row[1], Cell("1099511627776"));
    EXPECT_EQ(row[2], Cell("1"));
    EXPECT_EQ(row[3], Cell("2.5"));
    EXPECT_EQ(row[4], Cell("2026-03-02 08:20:00.000"));
    EXPECT_EQ(row[5], Cell("Dvořáková ☕"));
    EXPECT_EQ(row[6], Cell(std::string(5000, 'n')));
    for (const auto& cell : r.sets[0].rows[1]) EXPECT_EQ(cell, std::nullopt);
}

// The error record arrives with its SQLSTATE, its native number and its message behind the driver
// prefix.
TEST_F(ServerOdbcTest, ErrorsReachOdbcWithTheirSqlState) {
    auto c = connect();
    const auto r = c->exec("ERROR");
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.diagnostics.empty());
    EXPECT_EQ(r.diagnostics[0].sqlstate, "42S02");
    EXPECT_EQ(r.diagnostics[0].native, 208);
    EXPECT_EQ(r.diagnostics[0].message, "[FreeTDS][SQL Server]Invalid object name 'nope'.");
    // An error reply must leave the session in a state where the next batch is accepted.
    EXPECT_TRUE(c->exec("SELECT 42 AS x").ok);  // still usable
}

// The rows of the first set must reach the client before the error. failedCall shows the error
// surfaced when advancing past that set, not at execute.
TEST_F(ServerOdbcTest, RowsThenAnError) {
    auto c = connect();
    const auto r = c->exec("ROWS THEN ERROR");
    EXPECT_FALSE(r.ok);
    ASSERT_GE(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].rows.size(), 2u);
    EXPECT_EQ(r.failedCall, "SQLMoreResults");
    EXPECT_TRUE(r.hasState("22012")) << toString(r.diagnostics);
}

// ASSERT_GE is used because count-only results may add further sets. The count of 3 is read from
// the last set.
TEST_F(ServerOdbcTest, SeveralResultsAndCounts) {
    auto c = connect();
    const auto r = c->exec("MULTI");
    ASSERT_TRUE(r.ok) << toString(r.diagnostics);
    ASSERT_GE(r.sets.size(), 2u);
    EXPECT_EQ(r.sets[0].rows.at(0).at(0), Cell("1"));
    EXPECT_EQ(r.sets[1].rows.at(0).at(0), Cell("2"));
    EXPECT_EQ(r.sets.back().rowCount, 3);
}

// The SELECT that follows checks that the procedure-style reply left no unread tokens on the link.
TEST_F(ServerOdbcTest, ProcedureTokens) {
    auto c = connect();
    const auto r = c->exec("PROC");
    ASSERT_TRUE(r.ok) << toString(r.diagnostics);
    ASSERT_GE(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].rows.at(0).at(0), Cell("5"));
    EXPECT_TRUE(c->exec("SELECT 42 AS x").ok);
}

// An informational message comes back alongside the rows with SQLSTATE 01000, and the batch still
// succeeds.
TEST_F(ServerOdbcTest, InfoMessagesAndUse) {
    auto c = connect();
    auto r = c->exec("INFO");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.hasState("01000"));
    EXPECT_EQ(r.sets.at(0).rows.at(0).at(0), Cell("1"));
    // USE of the current database succeeds with informational message 5701. USE of another
    // database fails with 911.
    r = c->exec("USE KorvitanDemo");
    EXPECT_TRUE(r.ok) << toString(r.diagnostics);
    EXPECT_TRUE(r.hasNative(5701)) << toString(r.diagnostics);
    r = c->exec("USE Elsewhere");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.hasNative(911));
}

// An exception thrown inside the engine becomes error 50000 for the client, and the session
// survives it.
TEST_F(ServerOdbcTest, AnEngineExceptionIsAnErrorNotACrash) {
    auto c = connect();
    const auto r = c->exec("THROW");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.hasNative(50000));
    EXPECT_TRUE(c->exec("SELECT 42 AS x").ok);
}

// The fake engine knows no sp_executesql: the engine's error reaches the client, the link stays.
TEST_F(ServerOdbcTest, ErrorOfAnRpcCallReachesTheClient) {
    auto c = connect();
    {
        // The braces free the Statement before the connection is used again below.
        Statement st(*c);
        SQLINTEGER value = 5;
        SQLLEN ind = 0;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(st.handle(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER,
                                                   0, 0, &value, 0, &ind)));
        const SQLRETURN rc = st.execDirect("SELECT ?");  // parameters go as sp_executesql (RPC)
        // The whole call fails, and the engine's message is passed through to the statement's
        // diagnostics.
        EXPECT_EQ(rc, SQL_ERROR);
        EXPECT_NE(toString(st.diagnostics()).find("Could not find stored procedure 'sp_executesql'"), std::string::npos)
            << toString(st.diagnostics());
    }
    EXPECT_TRUE(c->exec("SELECT 42 AS x").ok);
}

TEST_F(ServerOdbcTest, BatchOfTwentyFourKilobytesInSeveralPackets) {
    auto c = connect();
    std::string text = "SELECT N'";
    while (text.size() < 24 * 1024) text += "Žluťoučký kůň úpěl ďábelské ódy. ";
    text += "'";
    sim.clearBatches();
    const auto r = c->exec(text);
    ASSERT_TRUE(r.ok) << toString(r.diagnostics);
    const auto log = sim.batches();
    ASSERT_EQ(log.size(), 1u);
    // The logged text must equal the batch byte for byte after the server reassembles the packets.
    EXPECT_EQ(log[0].text, text);
    // The test expects the third column to hold the last 10 bytes of the batch text, which shows
    // the tail survived reassembly.
    EXPECT_EQ(r.sets.at(0).rows.at(0).at(2), Cell(text.substr(text.size() - 10)));
}

TEST_F(ServerOdbcTest, ResultLargerThanThePacketSize) {
    auto c = connect();
    // 20000 rows cannot fit in one packet. The last row and the final count show that a reply
    // spread over many packets arrives complete and in order.
    const auto r = c->exec("RANGE 20000");
    ASSERT_TRUE(r.ok) << toString(r.diagnostics);
    ASSERT_EQ(r.sets.at(0).rows.size(), 20000u);
    EXPECT_EQ(r.sets[0].rows[19999][0], Cell("20000"));
    EXPECT_EQ(r.sets[0].rows[19999][1], Cell("row 20000"));
    EXPECT_EQ(r.sets[0].rowCount, 20000);
}

TEST_F(ServerOdbcTest, SmallNegotiatedPacketSize) {
    Connection c;
    // PacketSize=512 asks for a small packet at login, and the server must split its replies to
    // the negotiated size.
    ASSERT_TRUE(c.connect(sim.connectionString("demo", "demo") + ";PacketSize=512", 5))
        << c.diagnosticsText();
    const auto r = c.exec("RANGE 3000");
    ASSERT_TRUE(r.ok) << toString(r.diagnostics);
    EXPECT_EQ(r.sets.at(0).rows.size(), 3000u);
}

TEST_F(ServerOdbcTest, DropAllWhileIdleReachesTheClient) {
    auto c = connect();
    ASSERT_TRUE(c->exec("SELECT 42 AS x").ok);
    // Closes every session. The loop then polls up to 1 s until the server lists none, so the exec
    // below runs against a link that is already closed.
    sim.dropAll();
    for (int i = 0; i < 100 && !sim.sessions().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The first exec discovers the closed socket and marks the connection dead. The second fails
    // at once with 08S01, the ODBC state for a lost link.
    const auto first = c->exec("SELECT 42 AS x");
    EXPECT_FALSE(first.ok);
    EXPECT_TRUE(c->isDead()) << toString(first.diagnostics);
    const auto second = c->exec("SELECT 42 AS x");
    EXPECT_FALSE(second.ok);
    EXPECT_TRUE(second.hasState("08S01")) << toString(second.diagnostics);
    // The server still serves new clients.
    EXPECT_TRUE(connect()->exec("SELECT 42 AS x").ok);
}

TEST_F(ServerOdbcTest, DropSessionClosesOnlyThatOne) {
    auto a = connect();
    auto b = connect("novak", "novak");
    // SPID 51 is a, the first login of this test's process.
    sim.dropSession(51);
    EXPECT_FALSE(a->exec("SELECT 42 AS x").ok);
    EXPECT_TRUE(b->exec("SELECT 42 AS x").ok);
    // An unknown SPID is rejected over the control port as a SimError.
    EXPECT_THROW(sim.dropSession(99), korvitan::test::SimError);
}

TEST_F(ServerOdbcTest, DropBeforeReplyRunsTheBatchThenLosesTheReply) {
    auto c = connect();
    auto other = connect("novak", "novak");
    sim.clearBatches();
    // Arms a one-shot for SPID 51: the server takes and logs the next batch, then closes the link
    // without replying, so the client sees 20017.
    sim.dropBeforeReply(51);
    const auto r = c->exec("MULTI");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.hasNative(20017)) << toString(r.diagnostics);  // Unexpected EOF from the server
    EXPECT_TRUE(c->isDead());
    EXPECT_TRUE(c->exec("SELECT 42 AS x").hasState("08S01"));
    ASSERT_EQ(sim.batches().size(), 1u);            // it did arrive
    EXPECT_TRUE(other->exec("SELECT 42 AS x").ok);  // one-shot, that session only
    // "all": every session connected now, once.
    sim.dropBeforeReplyAll();
    // other was connected when dropBeforeReplyAll was called, so its next batch is dropped.
    EXPECT_FALSE(other->exec("SELECT 42 AS x").ok);
    // A session opened after the call is not affected.
    auto fresh = connect();
    EXPECT_TRUE(fresh->exec("SELECT 42 AS x").ok);
}

TEST_F(ServerOdbcTest, DropAfterReplyAnswersThenLosesTheLink) {
    auto c = connect();
    sim.dropAfterReplyAll(2);  // the second batch from now
    EXPECT_TRUE(c->exec("SELECT 41 AS x").ok);
    EXPECT_TRUE(c->exec("SELECT 42 AS x").ok);
    // The reply to the second batch arrived before the link closed, so the loss shows only on the
    // next exec.
    const auto r = c->exec("SELECT 43 AS x");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(c->isDead()) << toString(r.diagnostics);
}

TEST_F(ServerOdbcTest, HangMakesTheLoginTimeOut) {
    // While hang is on, the server stops answering logins. With a 2-second login timeout, the
    // failure must come within 1.5 to 3.5 s and carry HYT00, the ODBC timeout state.
    sim.setHang(true);
    Connection c;
    const auto start = Clock::now();
    EXPECT_FALSE(c.connect(sim.connectionString("demo", "demo"), 2));
    const double took = secondsSince(start);
    EXPECT_GE(took, 1.5);
    EXPECT_LT(took, 3.5);
    EXPECT_NE(c.diagnosticsText().find("HYT00"), std::string::npos) << c.diagnosticsText();
    sim.setHang(false);
    // Turning hang off lets new logins through in the same process.
    EXPECT_TRUE(connect()->exec("SELECT 42 AS x").ok);
}

TEST_F(ServerOdbcTest, CancelDuringALongResult) {
    auto c = connect();
    {
        Statement st(*c);
        // Ten rows are fetched from a very long stream before cancelling. The cancel must return
        // within 3 s, so the server has to stop streaming rather than send every row.
        ASSERT_TRUE(SQL_SUCCEEDED(st.execDirect("RANGE 5000000 2")));
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(SQL_SUCCEEDED(st.fetch()));
        const auto start = Clock::now();
        EXPECT_TRUE(SQL_SUCCEEDED(st.cancel())) << toString(st.diagnostics());
        EXPECT_LT(secondsSince(start), 3.0);
    }
    // The same connection must then run a batch and get 42, so no leftover rows or replies remain
    // on the link.
    const auto r = c->exec("SELECT 42 AS x");
    ASSERT_TRUE(r.ok) << toString(r.diagnostics);
    EXPECT_EQ(r.sets.at(0).rows.at(0).at(0), Cell("42"));
}

TEST_F(ServerOdbcTest, CancelWhileTheEngineRuns) {
    auto c = connect();
    Statement st(*c);
    // The second thread calls SQLCancel after 300 ms, while execDirect is blocked on the long
    // WAITFOR in this thread.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SQLCancel(st.handle());
    });
    const auto start = Clock::now();
    const SQLRETURN rc = st.execDirect("WAITFOR 20000");
    // Joined before checking, so the thread no longer touches st once the checks run.
    canceller.join();
    EXPECT_LT(secondsSince(start), 5.0);
    EXPECT_EQ(rc, SQL_ERROR);
    // HY008 is the ODBC state for a cancelled operation.
    EXPECT_NE(toString(st.diagnostics()).find("HY008"), std::string::npos) << toString(st.diagnostics());
    // Closes the statement's cursor before the connection is used again.
    SQLFreeStmt(st.handle(), SQL_CLOSE);
    const auto r = c->exec("SELECT 42 AS x");
    EXPECT_TRUE(r.ok) << toString(r.diagnostics);
}

TEST_F(ServerOdbcTest, ClockControl) {
    sim.fixClock("2026-03-02 07:59:30");
    auto c = connect();
    EXPECT_EQ(c->exec("SELECT GETDATE()").sets.at(0).rows.at(0).at(0), Cell("2026-03-02 07:59:30.000"));
    // advanceClock takes milliseconds: 90 × 1000 ms = 90 s, which moves 07:59:30 to 08:01:00.
    sim.advanceClock(90 * 1000);
    EXPECT_EQ(sim.clock(), "2026-03-02 08:01:00.000");
    EXPECT_EQ(c->exec("SELECT GETDATE()").sets.at(0).rows.at(0).at(0), Cell("2026-03-02 08:01:00.000"));
    sim.releaseClock();
    // releaseClock returns the server to real time, so the fixed value is no longer reported.
    EXPECT_NE(sim.clock(), "2026-03-02 08:01:00.000");
    EXPECT_THROW(sim.fixClock("soon"), korvitan::test::SimError);
}

TEST_F(ServerOdbcTest, RunSqlAndRawControl) {
    // The script goes through the control port and uses GO separators with both CRLF and LF line
    // ends. The login it creates can connect right away.
    sim.runSql("CREATE LOGIN extra WITH PASSWORD = N'extra'\r\nGO\n");
    Connection c;
    EXPECT_TRUE(c.connect(sim.connectionString("extra", "extra"), 5)) << c.diagnosticsText();
    EXPECT_THROW(sim.runSql("FAIL"), korvitan::test::SimError);
    // c is the only session open at this point, so the control command lists exactly one.
    EXPECT_EQ(sim.control("sessions").size(), 1u);
    EXPECT_THROW(sim.control("bogus"), korvitan::test::SimError);
}

TEST(SimProcess, FailingSeedExitsWithItsError) {
    auto o = fakeOptions();
    o.seeds.push_back(SIM_TEST_SEED);
    // Adds a seed path under /dev/null, which is not a directory, so it cannot be read.
    // Constructing SimServer must then throw a SimError that carries the server's message.
    o.extraArgs = {"--seed", "/dev/null/none.sql"};
    try {
        SimServer sim(o);
        FAIL() << "started";
    } catch (const korvitan::test::SimError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot read seed /dev/null/none.sql"), std::string::npos)
            << e.what();
    }
}

TEST(SimProcess, StopsCleanlyOnSigtermWithClientsConnected) {
    // The binary is spawned by hand rather than through SimServer, so the test can send each
    // signal itself and collect the raw exit status.
    for (int sig : {SIGTERM, SIGINT}) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout goes into the pipe, and the child's copy of the read end is closed.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string bin = SIM_FAKE_BINARY, seed = SIM_TEST_SEED;
        std::vector<char*> argv{bin.data(), const_cast<char*>("--seed"), seed.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its write end, so read reports EOF if the child exits without
        // printing.
        close(out[1]);
        std::string line;
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
        close(out[0]);
        int port = 0, control = 0;
        // Both ports come from the startup line, so the test needs no fixed port.
        ASSERT_EQ(sscanf(line.c_str(), "mssql-sim listening port=%d control=%d", &port, &control), 2) << line;
        Connection idle, busy;
        // The connection string is built by hand: TDS 7.4, no encryption, UTF-8 client charset.
        const std::string cs = "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=" + std::to_string(port) +
                               ";UID=demo;PWD=demo;TDS_Version=7.4;Encryption=off;ClientCharset=UTF-8";
        ASSERT_TRUE(idle.connect(cs, 5)) << idle.diagnosticsText();
        ASSERT_TRUE(busy.connect(cs, 5)) << busy.diagnosticsText();
        // busy runs a long WAITFOR on its own thread, so the server is mid-request when the signal
        // arrives. The 200 ms sleep gives the batch time to reach the server.
        std::thread running([&] { busy.exec("WAITFOR 30000"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto start = Clock::now();
        kill(pid, sig);
        int status = 0;
        // waitpid reaps the child. running is joined afterwards, because busy's exec returns only
        // once the server has closed its socket.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        running.join();
        EXPECT_LT(secondsSince(start), 3.0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // With the server gone, even the idle connection fails on its next exec.
        EXPECT_FALSE(idle.exec("SELECT 42 AS x").ok);
    }
}
