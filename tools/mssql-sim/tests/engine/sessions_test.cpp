// Per-session state and what sessions share: logins, temp tables, transactions, the session
// list, procedures' result framing, row counts, cancellation and concurrent batches.
#include "recording_sink.h"

#include <thread>

namespace simtest {
namespace {

class Sessions : public EngineFixture {};

TEST_F(Sessions, LoginsAndSessionList) {
    // The second login is bracketed and its password literal doubles the quote, so the stored
    // password is x'y. The check further down confirms that.
    engine->runScript("CREATE LOGIN novak WITH PASSWORD = N'Heslo1'\nGO\nCREATE LOGIN [svoboda] WITH PASSWORD = N'x''y'\n");
    EXPECT_TRUE(engine->checkLogin("novak", "Heslo1"));
    // Login names match in any case, but passwords do not: NOVAK passes and heslo1 fails.
    EXPECT_TRUE(engine->checkLogin("NOVAK", "Heslo1"));
    EXPECT_FALSE(engine->checkLogin("novak", "heslo1"));
    EXPECT_TRUE(engine->checkLogin("svoboda", "x'y"));
    EXPECT_FALSE(engine->checkLogin("nobody", ""));
    // Database names also match in any case: korvitandemo finds the database that DB_NAME reports
    // as KorvitanDemo.
    EXPECT_TRUE(engine->databaseExists("korvitandemo"));
    EXPECT_FALSE(engine->databaseExists("master2"));
    sim::SessionInfo wrong;
    wrong.login = "novak";
    wrong.database = "Other";
    // openSession yields either a session or a Message. Naming a database that does not exist
    // yields the Message, number 4060, instead of a session.
    auto failed = engine->openSession(wrong);
    ASSERT_TRUE(std::holds_alternative<sim::Message>(failed));
    EXPECT_EQ(std::get<sim::Message>(failed).number, 4060);

    // Each session carries its own program name, and sys.dm_exec_sessions shows it to every other
    // session.
    auto a = open("novak", "Korvitan_1");
    auto b = open("svoboda", "Korvitan_2");
    EXPECT_EQ(value("SELECT SUSER_SNAME()", a.get()), "novak");
    EXPECT_EQ(value("SELECT SUSER_SNAME()", b.get()), "svoboda");
    EXPECT_EQ(value("SELECT DB_NAME()", a.get()), "KorvitanDemo");
    std::string spidA = value("SELECT @@SPID", a.get());
    // The two sessions get different @@SPID values, and that value is the session_id that session
    // b looks up next.
    EXPECT_NE(spidA, value("SELECT @@SPID", b.get()));
    EXPECT_EQ(value("SELECT program_name FROM sys.dm_exec_sessions WHERE session_id = " + spidA, b.get()), "Korvitan_1");
    // The [_] makes LIKE match a literal underscore. Both open sessions are listed, ordered by
    // login.
    EXPECT_EQ(column("SELECT login_name FROM sys.dm_exec_sessions WHERE program_name LIKE N'Korvitan[_]%' ORDER BY login_name"),
              (std::vector<std::string>{"novak", "svoboda"}));
    // Releasing the handle ends the session, and the very next query no longer finds it in the
    // session list.
    a.reset();
    EXPECT_EQ(value("SELECT COUNT(*) FROM sys.dm_exec_sessions WHERE login_name = N'novak'"), "0");
}

TEST_F(Sessions, TempTablesBelongToTheirSession) {
    auto other = open("other");
    EXPECT_TRUE(run("CREATE TABLE #t (X int)\nINSERT INTO #t VALUES (1)").errors().empty());
    // Both sessions create #t under the same name without a clash. Each table holds only its own
    // rows: 1 here, and 2 + 3 = 5 in the other session.
    EXPECT_TRUE(run("CREATE TABLE #t (X int)\nINSERT INTO #t VALUES (2), (3)", other.get()).errors().empty());
    EXPECT_EQ(value("SELECT SUM(X) FROM #t"), "1");
    // The tempdb.. prefix reaches the same session-private table as plain #t.
    EXPECT_EQ(value("SELECT SUM(X) FROM tempdb..#t", other.get()), "5");
    other.reset();
    // A new session under the same login starts without #t, because temp tables end with the
    // session, not the login. The lookup therefore fails with 208.
    other = open("other");
    auto gone = run("SELECT * FROM #t", other.get());
    ASSERT_EQ(gone.errors().size(), 1u);
    EXPECT_EQ(gone.errors()[0].number, 208);
    EXPECT_EQ(gone.errors()[0].text, "Invalid object name '#t'.");
}

TEST_F(Sessions, TransactionsCommitRollbackAndDieWithTheSession) {
    run("CREATE TABLE T (X int)");
    // BEGIN TRAN raises @@TRANCOUNT to 1 and the next BEGIN TRANSACTION raises it to 2. A COMMIT
    // lowers it by one level only.
    EXPECT_EQ(value("BEGIN TRAN INSERT INTO T VALUES (1) SELECT @@TRANCOUNT"), "1");
    EXPECT_EQ(value("BEGIN TRANSACTION SELECT @@TRANCOUNT"), "2");
    EXPECT_EQ(value("COMMIT SELECT @@TRANCOUNT"), "1");
    // ROLLBACK undoes every level at once. The row from the first batch is gone and @@TRANCOUNT is
    // 0, so the sum is 0.
    EXPECT_EQ(value("ROLLBACK TRANSACTION SELECT COUNT(*) + @@TRANCOUNT FROM T"), "0");
    EXPECT_EQ(value("BEGIN TRAN INSERT INTO T VALUES (2) COMMIT TRANSACTION SELECT COUNT(*) FROM T"), "1");
    // COMMIT with no open transaction is an error, number 3902.
    auto noTran = run("COMMIT");
    ASSERT_EQ(noTran.errors().size(), 1u);
    EXPECT_EQ(noTran.errors()[0].number, 3902);

    auto dying = open("dying");
    EXPECT_TRUE(run("BEGIN TRAN INSERT INTO T VALUES (3)", dying.get()).errors().empty());
    dying.reset();  // the connection died with its transaction open
    // Ending the session rolled back its open transaction, so only the row committed earlier
    // remains.
    EXPECT_EQ(value("SELECT COUNT(*) FROM T"), "1");
}

TEST_F(Sessions, ProcedureResultsAreFramed) {
    engine->runScript(
        "CREATE TABLE T (X int)\nGO\n"
        "CREATE PROCEDURE AddRow @X int, @Twice bit = 0, @Out int = NULL OUTPUT AS\n"
        "BEGIN\n  INSERT INTO T VALUES (@X)\n  IF @Twice = 1 INSERT INTO T VALUES (@X)\n"
        "  SET @Out = @X * 10\n  SELECT COUNT(*) FROM T\n  RETURN @X\nEND\n");
    // Arguments mix position and name. @Twice = 1 inserts the row twice, and @Out comes back
    // through OUTPUT as 4 * 10 = 40.
    auto r = run("DECLARE @o int\nEXEC AddRow 4, @Twice = 1, @Out = @o OUTPUT\nSELECT @o");
    ASSERT_TRUE(r.errors().empty()) << r.errors()[0].text;
    // Inside the procedure, each INSERT and the SELECT end with doneinproc, while DECLARE and SET
    // send nothing. RETURN 4 becomes the status, doneproc closes the call, and the batch's own
    // SELECT ends with done.
    EXPECT_EQ(r.events, (std::vector<std::string>{"doneinproc", "doneinproc", "columns", "row", "doneinproc",
                                                  "status 4", "doneproc", "columns", "row", "done"}));
    EXPECT_EQ(text(r.scalar()), "40");
    // The first DONE counts the single row of the first INSERT.
    EXPECT_EQ(r.dones[0].count, 1);

    auto named = run("EXECUTE dbo.AddRow @X = 1");
    // RETURN @X makes the status 1 when @X = 1. The dbo prefix and the EXECUTE spelling reach the
    // same procedure.
    EXPECT_EQ(named.statuses, std::vector<int32_t>{1});
    // Leaving out @X, which has no default, fails with 201. Naming a parameter the procedure lacks
    // fails with 8145.
    auto missing = run("EXEC AddRow");
    ASSERT_EQ(missing.errors().size(), 1u);
    EXPECT_EQ(missing.errors()[0].number, 201);
    auto unknown = run("EXEC AddRow 1, @Nope = 2");
    ASSERT_EQ(unknown.errors().size(), 1u);
    EXPECT_EQ(unknown.errors()[0].number, 8145);
}

TEST_F(Sessions, RowCountsFollowNocount) {
    run("CREATE TABLE T (X int)");
    // The rows are (1) and (2). The UPDATE touches only 2 and the DELETE only 1, so the counts are
    // 2, 1 and 1, and @@ROWCOUNT after the DELETE is 1. The fourth DONE belongs to the SELECT.
    auto counted = run("INSERT INTO T VALUES (1), (2)\nUPDATE T SET X = X + 1 WHERE X > 1\nDELETE FROM T WHERE X = 1\nSELECT @@ROWCOUNT");
    ASSERT_EQ(counted.dones.size(), 4u);
    EXPECT_EQ(counted.dones[0].count, 2);
    EXPECT_EQ(counted.dones[1].count, 1);
    EXPECT_EQ(counted.dones[2].count, 1);
    EXPECT_EQ(text(counted.scalar()), "1");
    // Under NOCOUNT ON the batch sends a single DONE, and that DONE carries no count. DECLARE and
    // SET add no DONE of their own.
    auto quiet = run("SET NOCOUNT ON\nINSERT INTO T VALUES (5)\nDECLARE @x int\nSET @x = 1");
    ASSERT_EQ(quiet.dones.size(), 1u);
    EXPECT_FALSE(quiet.dones[0].count.has_value());
    // A batch with nothing to report still ends with a DONE.
    auto nothing = run("DECLARE @y int");
    EXPECT_EQ(nothing.events, std::vector<std::string>{"done"});
}

TEST_F(Sessions, CancelStopsBetweenRows) {
    run("CREATE TABLE T (X int)\nINSERT INTO T VALUES (1), (2), (3), (4)");
    RecordingSink sink;
    // The sink cancels after two rows, so the SELECT stops after 2 of its 4 rows. The INSERT after
    // it never runs, and the table keeps 4 rows.
    sink.cancelAfterRows = 2;
    session->executeBatch("SELECT X FROM T\nINSERT INTO T VALUES (5)", sink);
    EXPECT_EQ(sink.rowsSeen, 2);
    EXPECT_EQ(value("SELECT COUNT(*) FROM T"), "4");
}

TEST_F(Sessions, CancelStopsALongStatement) {
    run("CREATE TABLE T (X int)\nDECLARE @i int SET @i = 0 WHILE @i < 300 BEGIN INSERT INTO T VALUES (@i) SET @i = @i + 1 END");
    // cancelled() is const, so the counter is mutable. It answers false three times and true from
    // the fourth call on, so the engine must poll it while the statement works, not only between
    // rows.
    struct CancelSoon : RecordingSink {
        mutable int asked = 0;
        bool cancelled() const override { return ++asked > 3; }
    } sink;
    session->executeBatch("SELECT COUNT(*) FROM T a, T b, T c", sink);  // 27 million rows unless stopped
    // No row arrived, so the COUNT was stopped before it finished. Cancelling also raised no error
    // message.
    EXPECT_EQ(sink.rowsSeen, 0);
    EXPECT_TRUE(sink.errors().empty());
    EXPECT_EQ(value("SELECT COUNT(*) FROM T"), "300");
}

TEST_F(Sessions, ConcurrentBatchesOnTwoSessions) {
    run("CREATE TABLE T (ID int IDENTITY(1,1) PRIMARY KEY, Who nvarchar(10) NOT NULL)");
    // Each thread opens its own session under its own login and runs 40 transactions, so batches
    // from the two sessions overlap on the shared table.
    auto work = [this](const std::string& who) {
        auto s = open(who);
        for (int i = 0; i < 40; ++i) {
            RecordingSink sink;
            s->executeBatch("BEGIN TRAN\nINSERT INTO T (Who) VALUES (SUSER_SNAME())\n"
                            "SELECT COUNT(*) FROM T WHERE Who = SUSER_SNAME()\nCOMMIT",
                            sink);
            if (!sink.errors().empty()) ADD_FAILURE() << sink.errors()[0].text;
        }
    };
    std::thread a(work, "a"), b(work, "b");
    a.join();
    b.join();
    // N'A' matches login a because text compares ignore case. 80 distinct IDs show that the
    // identity never handed out a value twice across the threads.
    EXPECT_EQ(value("SELECT COUNT(*) FROM T WHERE Who = N'A'"), "40");
    EXPECT_EQ(value("SELECT COUNT(DISTINCT ID) FROM T"), "80");
}

TEST_F(Sessions, ClockDrivesGetdate) {
    engine->clock().fix(sim::DateTime{45294, 300 * 60});  // 2024-01-05 00:01:00
    EXPECT_EQ(value("SELECT GETDATE()"), "2024-01-05 00:01:00.000");
    // Advancing the fixed clock by 1500 ms moves GETDATE forward by exactly that amount.
    engine->clock().advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(value("SELECT GETDATE()"), "2024-01-05 00:01:01.500");
    // release() puts GETDATE back on the real clock, whose year the check expects to differ from
    // the fixed one.
    engine->clock().release();
    EXPECT_NE(value("SELECT GETDATE()").substr(0, 4), "2024");
}

}  // namespace
}  // namespace simtest
