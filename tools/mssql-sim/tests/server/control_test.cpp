// The control port's commands, without sockets (ControlHandler over a Server that is not started).
#include <gtest/gtest.h>

#include "control.h"
#include "fake_engine.h"
#include "server.h"

using sim::server::ControlHandler;
using Lines = std::vector<std::string>;

namespace {

// Each test gets a fresh fake engine with default options, a Server that is never started and a
// handler bound to it, so commands only change in-memory state.
class ControlTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order, so the engine exists before the server takes a
    // reference to it, and the server exists before the handler does.
    std::unique_ptr<sim::Engine> engine = simtest::makeFakeEngine({});
    sim::server::Server server{*engine};
    ControlHandler handler{server};
};

}  // namespace

// Escaping turns backslash, CR, LF and tab into two-character sequences and unescaping reverses
// only those, which is why the round trip gives back the raw text.
TEST(ControlText, EscapesBackslashCrLfTab) {
    const std::string raw = "a\\b\r\nc\td";
    EXPECT_EQ(sim::server::escapeText(raw), "a\\\\b\\r\\nc\\td");
    EXPECT_EQ(sim::server::unescapeText(sim::server::escapeText(raw)), raw);
    EXPECT_EQ(sim::server::unescapeText("x\\q\\"), "x\\q\\");  // unknown escapes stay
}

TEST(ControlClock, ParsesAndFormatsDateTimes) {
    const auto dt = sim::server::parseDateTime("1900-01-02 00:00:01.000");
    ASSERT_TRUE(dt);
    // At 300 ticks per second, one second past midnight is 300 ticks on day 1.
    EXPECT_EQ(dt->days, 1);
    EXPECT_EQ(dt->ticks, 300u);
    const auto t = sim::server::parseDateTime("2026-03-02 07:59:30.123");
    ASSERT_TRUE(t);
    EXPECT_EQ(sim::server::formatDateTime(*t), "2026-03-02 07:59:30.123");
    // At 1/300 s, .998 s is 299.4 ticks, which is kept as 299 and printed as .997.
    EXPECT_EQ(sim::server::formatDateTime(*sim::server::parseDateTime("2024-02-29 23:59:59.998")),
              "2024-02-29 23:59:59.997");  // 1/300 s resolution
    // Here .999 s is 299.7 ticks and becomes 300, a whole second, which carries through the
    // minute, hour, day and year.
    EXPECT_EQ(sim::server::formatDateTime(*sim::server::parseDateTime("1999-12-31 23:59:59.999")),
              "2000-01-01 00:00:00.000");
    EXPECT_EQ(sim::server::formatDateTime(*sim::server::parseDateTime("2026-01-01 12:00:00")),
              "2026-01-01 12:00:00.000");
    EXPECT_EQ(sim::server::formatDateTime(*sim::server::parseDateTime("2026-01-01 12:00:00.5")),
              "2026-01-01 12:00:00.500");
    // Each of these is rejected: a day past the month's end, 29 February in a non-leap year, hour
    // 24, a date with no time, four or more fraction digits, and trailing text.
    EXPECT_FALSE(sim::server::parseDateTime("2026-02-30 00:00:00"));
    EXPECT_FALSE(sim::server::parseDateTime("2025-02-29 00:00:00"));
    EXPECT_FALSE(sim::server::parseDateTime("2026-01-01 24:00:00"));
    EXPECT_FALSE(sim::server::parseDateTime("2026-01-01"));
    EXPECT_FALSE(sim::server::parseDateTime("2026-01-01 10:00:00.12345"));
    EXPECT_FALSE(sim::server::parseDateTime("2026-01-01 10:00:00x"));
}

TEST_F(ControlTest, ClockFixAdvanceRelease) {
    EXPECT_EQ(handler.execute("clock fix 2026-03-02 07:59:30"), Lines{"ok"});
    EXPECT_EQ(handler.execute("clock"), (Lines{"2026-03-02 07:59:30.000", "ok"}));
    // A fixed clock stays frozen, so 07:59:30 plus 1500 ms reads 07:59:31.500, even with a
    // trailing CR on the command.
    EXPECT_EQ(handler.execute("clock advance 1500"), Lines{"ok"});
    EXPECT_EQ(handler.execute("clock\r"), (Lines{"2026-03-02 07:59:31.500", "ok"}));
    EXPECT_EQ(handler.execute("clock release"), Lines{"ok"});
    EXPECT_NE(handler.execute("clock")[0], "2026-03-02 07:59:31.500");
    // rfind at position 0 matches only at the start, so this checks that the reply begins with
    // "error ".
    EXPECT_EQ(handler.execute("clock fix yesterday")[0].rfind("error ", 0), 0u);
    EXPECT_EQ(handler.execute("clock advance x")[0].rfind("error ", 0), 0u);
}

TEST_F(ControlTest, SwitchesAndEmptyLists) {
    EXPECT_EQ(handler.execute("hang on"), Lines{"ok"});
    EXPECT_TRUE(server.hang());
    EXPECT_EQ(handler.execute("hang off"), Lines{"ok"});
    EXPECT_FALSE(server.hang());
    EXPECT_EQ(handler.execute("refuse-logins on"), Lines{"ok"});
    EXPECT_TRUE(server.refuseLogins());
    EXPECT_EQ(handler.execute("sessions"), Lines{"ok"});
    EXPECT_EQ(handler.execute("log"), Lines{"ok"});
    EXPECT_EQ(handler.execute("drop all"), Lines{"ok"});
    EXPECT_EQ(handler.execute("drop-before-reply all"), Lines{"ok"});
    // With no sessions, "all" succeeds on an empty set, but a named spid that does not exist is an
    // error.
    EXPECT_EQ(handler.execute("drop 77"), Lines{"error no session 77"});
    EXPECT_EQ(handler.execute("drop-before-reply 77"), Lines{"error no session 77"});
    EXPECT_EQ(handler.execute("drop-after-reply all"), Lines{"ok"});
    EXPECT_EQ(handler.execute("drop-after-reply 77"), Lines{"error no session 77"});
    EXPECT_EQ(handler.execute("drop-after-reply all 2"), Lines{"ok"});
    // The optional batch ordinal must be 1 to 1000, and plain drop takes no ordinal at all.
    EXPECT_EQ(handler.execute("drop-before-reply all 0"),
              Lines{"error usage: drop-before-reply <spid|all> [nth batch, 1-1000]"});
    EXPECT_EQ(handler.execute("drop all 2"), Lines{"error usage: drop <spid|all>"});
}

TEST_F(ControlTest, FailNextArmsOneErrorPerCommand) {
    EXPECT_EQ(handler.execute("fail-next 262 14 CREATE TABLE dbo.X\\tCREATE TABLE permission denied in database 'D'."),
              Lines{"ok"});
    EXPECT_EQ(handler.execute("fail-next 1205 13 SELECT"), Lines{"ok"});
    // 1205 is taken for "SELECT 1" even though 262 was armed first, because only 1205's match text
    // occurs in this batch.
    const auto select = server.takeInjectedError("SELECT 1");  // the first armed error that matches
    ASSERT_TRUE(select);
    EXPECT_EQ(select->number, 1205);
    EXPECT_EQ(select->message, "mssql-sim: injected error 1205.");
    // The batch only has to contain "CREATE TABLE dbo.X", not equal it.
    const auto first = server.takeInjectedError("IF 1=1 CREATE TABLE dbo.X(a int)");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->number, 262);
    EXPECT_EQ(first->severity, 14);
    EXPECT_EQ(first->message, "CREATE TABLE permission denied in database 'D'.");
    EXPECT_FALSE(server.takeInjectedError("CREATE TABLE dbo.X(a int)"));  // once only
    // A backslash of the text is no separator, even before a "t".
    EXPECT_EQ(handler.execute("fail-next 50001 16 C:\\\\temp\\tBad path."), Lines{"ok"});
    // The command text is C:\\temp\tBad path., so the doubled backslash unescapes to one backslash
    // and the \t unescapes to the separator, which leaves C:\temp as the match text.
    const auto path = server.takeInjectedError("EXEC P N'C:\\temp'");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->message, "Bad path.");
    EXPECT_FALSE(server.takeInjectedError("UPDATE T SET a=1"));
    for (const char* bad : {"fail-next", "fail-next 262 14", "fail-next x 14 T", "fail-next 262 25 T", "fail-next 0 16 T"}) {
        const Lines r = handler.execute(bad);
        ASSERT_EQ(r.size(), 1u) << bad;
        EXPECT_EQ(r[0].rfind("error usage: fail-next", 0), 0u) << bad;
    }
}

TEST_F(ControlTest, LogEscapesTheBatchText) {
    server.recordBatch({51, "demo", "Korvitan", "SET NOCOUNT ON\rSET\tX\\"});
    EXPECT_EQ(handler.execute("log"), (Lines{"51\tdemo\tKorvitan\tSET NOCOUNT ON\\rSET\\tX\\\\", "ok"}));
    EXPECT_EQ(handler.execute("log clear"), Lines{"ok"});
    EXPECT_EQ(handler.execute("log"), Lines{"ok"});
}

TEST_F(ControlTest, SqlRunsAScriptAndReportsItsError) {
    // The "\\n" becomes a newline, so the script holds a login line and a GO line, and the fake
    // engine registers the login from it.
    EXPECT_EQ(handler.execute("sql CREATE LOGIN zz WITH PASSWORD = N'p'\\nGO"), Lines{"ok"});
    EXPECT_TRUE(engine->checkLogin("zz", "p"));
    const Lines failed = handler.execute("sql FAIL");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], "error Msg 102, line 1: FAIL requested");
}

TEST_F(ControlTest, UnknownAndMalformedCommands) {
    for (const char* bad :
         {"", "bogus", "hang maybe", "drop", "drop x", "log more", "sessions x", "clock warp"}) {
        const Lines r = handler.execute(bad);
        ASSERT_EQ(r.size(), 1u) << bad;
        EXPECT_EQ(r[0].rfind("error ", 0), 0u) << bad;
    }
}
