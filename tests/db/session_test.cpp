// SqlSession and TSQLQuery against the simulator through the real ODBC driver.
#include <QElapsedTimer>

#include <functional>
#include <thread>

#include "common/text.h"
#include "db/error_text.h"
#include "db/script.h"
#include "db_fixture.h"

using namespace korvitan;
using namespace korvitan::db;
using namespace korvitan::db::testing;

// Only the four target kinds compile.
static_assert(std::is_constructible_v<SelectTarget, Variant&>);
// A qint64 target is accepted while int& and bool& are refused, so integer columns go into qint64
// or a Variant. SelectTargetKinds below uses double and Currency as the other two kinds.
static_assert(std::is_constructible_v<SelectTarget, qint64&>);
static_assert(!std::is_constructible_v<SelectTarget, int&>);
static_assert(!std::is_constructible_v<SelectTarget, bool&>);
static_assert(!std::is_constructible_v<SelectTarget, QString&>);
// Targets must be writable lvalues: a const Variant cannot receive a column.
static_assert(!std::is_constructible_v<SelectTarget, const Variant&>);
// ProcArg takes no bare Currency (the render cases wrap it in a Variant), no char and no raw
// pointer. A string argument must come as a QString, as the execProc calls pass QStringLiteral.
static_assert(!std::is_constructible_v<ProcArg, Currency>);
static_assert(!std::is_constructible_v<ProcArg, char>);
static_assert(!std::is_constructible_v<ProcArg, const char*>);
static_assert(!std::is_constructible_v<ProcArg, int*>);

using Session = SimTest;

// Opening sends exactly one batch, the first batch of the session settings. The simulator records
// the program name and the login given at connect time.
TEST_F(Session, OpenSendsTheSettingsAndReportsTheApplication) {
    auto sql = open("Korvitan - morvadel v1.7");
    EXPECT_TRUE(sql->isOpen());
    const auto batches = sim->batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(Q(batches[0].text), splitScript(sessionSettingsBatch()).first());
    EXPECT_EQ(batches[0].program, "Korvitan - morvadel v1.7");
    EXPECT_EQ(batches[0].login, "demo");

    Variant dateFormat;
    // The query reads back the current database name, which must be the fixture's KorvitanDemo.
    sql->selectFirstRow("SELECT DB_NAME()", {dateFormat});
    EXPECT_EQ(dateFormat.toString(), "KorvitanDemo");
}

TEST_F(Session, ExecScriptSendsEachBatchAsWritten) {
    auto sql = open();
    // Received() is called once beforehand, so the comparisons in the loop leave out the settings
    // batch of the open.
    Received();
    struct Case {
        QString signature;
        QString script;
        QStringList sent;
    };
    const Case cases[] = {
        {"", "", {}},
        {"", "SELECT 1\rSELECT 2", {"SELECT 1\r\nSELECT 2\r\n"}},
        {"", "SELECT 1\ngo\nSELECT 2\nGO", {"SELECT 1\r\n", "SELECT 2\r\n"}},
        {"", "GO\nGO\nSELECT 3", {"SELECT 3\r\n"}},  // empty batches send nothing
        {"X1", "SELECT 4", {"/* X1 */\r\nSELECT 4\r\n"}},
    };
    for (const Case& c : cases) {
        // The signature stays set for later calls, so each case sets its own; the empty one adds
        // no comment line.
        sql->setSignature(c.signature);
        sql->execScript(c.script);
        EXPECT_EQ(Received(), c.sent) << c.script.toStdString();
    }
}

TEST_F(Session, ABatchThatFailsStopsTheScript) {
    auto sql = open();
    // #t is a temp table of this connection and outlives the batch, so the later batches see it.
    sql->execScript("CREATE TABLE #t (x int)");
    // The first insert runs and the SELECT from the missing table throws. The last insert is never
    // sent, hence the count of 1 below.
    EXPECT_THROW(
        sql->execScript("INSERT INTO #t VALUES (1)\nGO\nSELECT * FROM Nikde\nGO\nINSERT INTO #t VALUES (2)"),
        DatabaseError);
    Variant count;
    sql->selectFirstRow("SELECT COUNT(*) FROM #t", {count});
    EXPECT_EQ(count.toInt(), 1);
}

TEST_F(Session, SelectCopiesTheFirstRow) {
    auto sql = open();
    struct Case {
        QString select;
        int rows;
        QString first;  // first target as text, "<null>" for Null
    };
    // With no rows the call returns 0 and leaves every target Null. With several rows only the
    // first is copied, which is 5 for the descending order.
    const Case cases[] = {
        {"SELECT 7 WHERE 1=0", 0, "<null>"},
        {"SELECT 7", 1, "7"},
        {"SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 ORDER BY 1 DESC", 3, "5"},
        {"SELECT NULL", 1, "<null>"},
    };
    for (const Case& c : cases) {
        // Targets start non-null, so a reset to Null shows.
        Variant first(QStringLiteral("before")), second(QStringLiteral("before"));
        EXPECT_EQ(sql->selectFirstRow(c.select, {first, second}), c.rows) << c.select.toStdString();
        EXPECT_EQ(first.isNull() ? QStringLiteral("<null>") : first.toString(), c.first)
            << c.select.toStdString();
        EXPECT_TRUE(second.isNull());  // one column only: the second target is reset
    }
}

TEST_F(Session, SelectTargetKinds) {
    auto sql = open();
    double f = -1;
    Currency c{-1};
    Variant v;
    qint64 i = -1;
    // Each target converts its column: the float 1.25 lands in Currency as 12500 ten-thousandths,
    // and -7 lands in qint64. The fifth column, 99, has no target. The text carries a character
    // outside the basic plane.
    EXPECT_EQ(sql->selectFirstRow("SELECT 2.5E0, 1.25E0, N'Žluťoučký kůň 😀', -7, 99", {f, c, v, i}), 1);
    EXPECT_EQ(f, 2.5);
    EXPECT_EQ(c.tenThousandths, 12500);
    EXPECT_EQ(v.toString(), QStringLiteral("Žluťoučký kůň 😀"));
    EXPECT_EQ(i, -7);

    // NULL columns reset the typed targets to zero and the Variant to Null, overwriting the
    // previous row's values.
    EXPECT_EQ(sql->selectFirstRow("SELECT NULL, NULL, NULL, NULL", {f, c, v, i}), 1);
    EXPECT_EQ(f, 0.0);
    EXPECT_EQ(c.tenThousandths, 0);
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(i, 0);
}

// Runs the setup script, then opens select on a new query.
std::unique_ptr<SqlQuery> openAfter(SqlSession& sql, const QString& setup, const QString& select) {
    sql.execScript(setup);
    auto q = sql.createQuery();
    q->lines << select;
    q->open();
    return q;
}

TEST_F(Session, QueryReadsAllRowsAndTypes) {
    auto sql = open();
    auto q =
        openAfter(*sql,
                  "CREATE TABLE #r (id int, nazev nvarchar(20), pozn ntext, kdy datetime, ok bit, f float)\n"
                  "INSERT INTO #r VALUES (1, N'Čáp  ', N'dlouhý text', '20260302 08:05:09.123', 1, 0.5)\n"
                  "INSERT INTO #r VALUES (2, NULL, NULL, NULL, NULL, NULL)",
                  "SELECT id, nazev, pozn, kdy, ok, f FROM #r ORDER BY id");
    // The row count is known straight after open(), before any next().
    ASSERT_EQ(q->recordCount(), 2);
    ASSERT_EQ(q->fieldCount(), 6);
    EXPECT_EQ(q->columns()[1].name, "nazev");
    EXPECT_EQ(q->fields(0).asInteger(), 1);
    EXPECT_EQ(q->fields(1).asString(), "Čáp");  // trailing blanks of character columns go
    EXPECT_EQ(q->fields(2).asString(), "dlouhý text");
    // datetime keeps its milliseconds: .123 arrives as 123 ms.
    EXPECT_EQ(toQDateTime(q->fields(3).asVariant().toDateTime()),
              QDateTime(QDate(2026, 3, 2), QTime(8, 5, 9, 123)));
    EXPECT_TRUE(q->fields(4).asBoolean());
    EXPECT_EQ(q->fields(5).asFloat(), 0.5);
    // The second row has NULL in every column but id. A NULL string field reads as empty text.
    q->next();
    EXPECT_TRUE(q->fields(1).isNull());
    EXPECT_EQ(q->fields(1).asString(), "");
    EXPECT_EQ(q->fields(0).asInteger(), 2);
    // Moving past the last row sets eof. Fields then read as NULL instead of throwing.
    q->next();
    EXPECT_TRUE(q->eof());
    EXPECT_TRUE(q->fields(0).isNull());
    // takeRows hands the buffered rows to the caller and leaves the query inactive.
    const RowBuffer rows = q->takeRows();
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_FALSE(q->active());
}

TEST_F(Session, ColumnsReadByNameWithAFallbackForNull) {
    auto sql = open();
    auto q = openAfter(*sql,
                       "CREATE TABLE #r (i int, b bigint, f float, ok bit, t nvarchar(20), kdy datetime)\n"
                       "INSERT INTO #r VALUES (7, 5000000000, 0.5, 1, N'Čáp', '20260302 08:05:09')\n"
                       "INSERT INTO #r VALUES (NULL, NULL, NULL, NULL, NULL, NULL)",
                       "SELECT i, b, f, ok, t AS Text, kdy FROM #r ORDER BY i DESC");
    const DateTime when = fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 5, 9)));
    // The fallback date differs from the stored one, so the result shows which path get() took.
    const DateTime never(-1.0);

    EXPECT_EQ(q->get(u"I", -1), 7);  // names compare without regard to letter case
    // 5 000 000 000 is beyond the int range, so the bigint is read through the qint64 overload.
    EXPECT_EQ(q->get(u"b", qint64{-1}), 5'000'000'000);
    EXPECT_EQ(q->get(u"f", -1.0), 0.5);
    EXPECT_TRUE(q->get(u"ok", false));
    EXPECT_EQ(q->get(u"text", QStringLiteral("-")), "Čáp");  // an alias is the column's name
    EXPECT_EQ(q->get(u"kdy", never), when);
    // With a Variant fallback, the int column arrives as a Variant holding qint64 7.
    EXPECT_EQ(q->get(u"i", Variant::Null()), Variant(qint64{7}));

    q->next();  // every column NULL
    EXPECT_EQ(q->get(u"i", -1), -1);
    EXPECT_EQ(q->get(u"b", qint64{-1}), -1);
    EXPECT_EQ(q->get(u"f", -1.0), -1.0);
    // The fallback is true, so a true result for the NULL bit shows that the fallback came back
    // and not a stored false.
    EXPECT_TRUE(q->get(u"ok", true));
    EXPECT_EQ(q->get(u"text", QStringLiteral("-")), "-");
    EXPECT_EQ(q->get(u"kdy", never), never);
    // A non-null Variant fallback is returned as given.
    EXPECT_EQ(q->get(u"i", Variant(3)), Variant(3));

    q->next();  // past the last row: no current row reads as NULL
    ASSERT_TRUE(q->eof());
    EXPECT_EQ(q->get(u"i", -1), -1);
}

// Reading a column the statement does not give is a fault of the caller, rows or no rows.
TEST_F(Session, ReadingAnAbsentOrAmbiguousColumnThrows) {
    auto sql = open();
    // A fresh query has no result yet, so any column read throws.
    auto q = sql->createQuery();
    EXPECT_THROW(q->get(u"x", 0), DatabaseError);  // not open
    // Absent columns throw whether or not rows came back. Names differing only in letter case
    // count as one name, so x and X make x ambiguous.
    const struct {
        const char* select;
        const char16_t* column;
        const char* message;
    } cases[] = {
        {"SELECT 1 AS x", u"y", "The result has no column y."},
        {"SELECT 1 AS x WHERE 1=0", u"y", "The result has no column y."},
        {"SELECT 1 AS x, 2 AS X", u"x", "Column x occurs more than once in the result."},
    };
    for (const auto& c : cases) {
        // setText replaces the text, and the same query object is opened again for each case.
        q->setText(c.select);
        q->open();
        try {
            q->get(QStringView(c.column), 0);
            // Reaching this line means get() returned a value where it had to throw.
            ADD_FAILURE() << c.select << ": no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message(), c.message) << c.select;
        }
    }
    // After close() the query has no result again, so reading throws as before open.
    q->close();
    EXPECT_THROW(q->get(u"x", 0), DatabaseError);
}

TEST_F(Session, LongTextSurvivesTheRoundTrip) {
    auto sql = open();
    QString text;
    // 3000 lines of about 30 characters make roughly 90 000 characters. Every line holds CR LF and
    // a surrogate pair.
    for (int i = 0; i < 3000; ++i) text += QStringLiteral("Příliš žluťoučký kůň 😀 %1\r\n").arg(i);
    sql->execScript("CREATE TABLE #n (t ntext)");
    auto q = sql->createQuery();
    // nQuotedStr makes the whole text one N'...' literal, so it goes in a single INSERT.
    q->lines << "INSERT INTO #n VALUES (" + nQuotedStr(text) + ")";
    q->execute();
    q->setText("SELECT t FROM #n");
    q->open();
    // The read-back must match character for character, line ends included.
    EXPECT_EQ(q->fields(0).asString(), text);
}

TEST_F(Session, SmallTests) {
    auto sql = open();
    sql->execScript("CREATE TABLE #e (x int)\nINSERT INTO #e VALUES (1)");
    Received();
    // isTableEmpty is false when a row exists and true when the filter matches none.
    EXPECT_FALSE(sql->isTableEmpty("#e"));
    EXPECT_TRUE(sql->isTableEmpty("#e", "x=2"));
    EXPECT_FALSE(sql->isTableEmpty("#e", "  "));
    // The filter follows WHERE only when it has non-blank text. A blank filter is appended after a
    // space as it is, with no WHERE, so it tests the whole table.
    EXPECT_EQ(Received(), (QStringList{"IF EXISTS(SELECT * FROM #e ) SELECT 1 ELSE SELECT 0\r\n",
                                       "IF EXISTS(SELECT * FROM #e WHERE x=2) SELECT 1 ELSE SELECT 0\r\n",
                                       "IF EXISTS(SELECT * FROM #e   ) SELECT 1 ELSE SELECT 0\r\n"}));

    EXPECT_TRUE(sql->objectExists("TabZakazka"));
    EXPECT_FALSE(sql->objectExists("O'Neil"));
    // The apostrophe is doubled inside the N'' literal. [1] picks the second objectExists call.
    EXPECT_EQ(Received()[1], "IF (OBJECT_ID(N'O''Neil')IS NOT NULL) SELECT 1 ELSE SELECT 0\r\n");

    // dropTempTable looks the name up in tempdb first, so a missing table is no error, as the
    // second call shows.
    sql->dropTempTable("#e");
    EXPECT_EQ(Received(), (QStringList{"IF OBJECT_ID(N'tempdb..#e') IS NOT NULL BEGIN DROP TABLE #e END\r\n"}));
    EXPECT_FALSE(sql->objectExists("tempdb..#e"));
    sql->dropTempTable("#e");  // gone already: nothing happens
}

TEST_F(Session, SignatureLineGoesFirstAndIsRemovedAfterwards) {
    auto sql = open();
    // The signature becomes a comment line that the query puts first in its lines while it runs.
    sql->setSignature("X1");
    auto q = sql->createQuery();
    q->lines << "SELECT 1";
    Received();
    q->open();
    EXPECT_EQ(q->lines, (QStringList{"/* X1 */", "SELECT 1"}));  // still there while open
    q->close();
    EXPECT_EQ(q->lines, (QStringList{"SELECT 1"}));
    q->setText("SELECT * FROM Nikde");
    // A failing execute still removes the signature line before the error leaves, so lines stay as
    // set.
    EXPECT_THROW(q->execute(), DatabaseError);
    EXPECT_EQ(q->lines, (QStringList{"SELECT * FROM Nikde"}));
    // Both statements reach the server with the signature comment first.
    EXPECT_EQ(Received(), (QStringList{"/* X1 */\r\nSELECT 1\r\n", "/* X1 */\r\nSELECT * FROM Nikde\r\n"}));
}

TEST_F(Session, ServerErrorsCarryTheirFields) {
    auto sql = open();
    try {
        sql->execScript("SELECT 1\nSELECT * FROM Nikde");
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        // The number and the SQLSTATE come from the server's error record for the missing table.
        EXPECT_EQ(e.number(), 208);
        EXPECT_EQ(e.sqlState(), "42S02");
        // Class and line come only where the driver manager passes them on (unixODBC does not).
        EXPECT_TRUE(e.severity() == 16 || e.severity() == 0) << e.severity();
        EXPECT_TRUE(e.line() == 2 || e.line() == 0) << e.line();
        // The message holds only the server's text, with nothing put in front.
        EXPECT_EQ(e.message(), "Invalid object name 'Nikde'.");
    }
}

// What the user reads: the server's own messages as the server wrote them; the client library's
// with a Czech first line saying what failed and what to check, its own text as the detail.
TEST_F(Session, ErrorsReadAsTheUserReadsThem) {
    // The expected texts name this server as the session reports it.
    const QString here = Server();
    struct Case {
        const char* kind;
        std::function<QString()> fail;  // returns the text the user would see
        QString first;                  // the whole text for the server's messages, else its first line
        QString detail;                 // a part of the library's text below it
    };
    // openAs tries a login that must fail and returns the error text that open() fills in. The
    // session must stay closed.
    const auto openAs = [this](const QString& server, const QString& db, const QString& password) {
        SqlSession sql;
        QString error;
        EXPECT_FALSE(sql.open("t", error, server, db, "demo", password, false));
        EXPECT_FALSE(sql.isOpen());
        return error;
    };
    // working opens a good session with a one-second query time-out and breaks the simulator. It
    // returns the user text for the next statement's error, or an empty string and a test failure
    // if none comes.
    const auto working = [this](const std::function<void()>& breakIt) {
        auto sql = open();
        sql->setQueryTimeout(1);
        breakIt();
        try {
            sql->execScript("SELECT 1");
        } catch (...) {
            return userErrorText(std::current_exception(), *sql);
        }
        ADD_FAILURE() << "no error";
        return QString();
    };
    // Failures to connect end with this same advice sentence, appended to the first line.
    const QString check = " Zkontrolujte síť a název serveru v Korvitan.ini.";
    // The detail imeout matches both Timeout and timeout in the library's wording. Failed logins
    // and unknown databases are the server's messages and have no detail, so their whole text is
    // compared.
    const Case cases[] = {
        {"unknown host", [&] { return openAs("no-such-host.invalid\\ERP", "Vyroba", "demo"); },
         "Nelze se připojit k serveru no-such-host.invalid\\ERP (databáze Vyroba)." + check, "Unknown host"},
        {"refused port", [&] { return openAs("127.0.0.1,1", "Vyroba", "demo"); },
         "Nelze se připojit k serveru 127.0.0.1,1 (databáze Vyroba)." + check, "Unable to connect"},
        {"login failed", [&] { return openAs(here, "KorvitanDemo", "spatne"); }, "Login failed for user 'demo'.", ""},
        {"unknown database", [&] { return openAs(here, "Neexistuje", "demo"); },
         "Login failed for user 'demo'.\nCannot open database \"Neexistuje\" requested by the login. The login failed.",
         ""},
        {"login time-out",
         [&] {
             // With the simulator hanging, the login waits out its 5 s limit. The hang is switched
             // off before returning, so the later cases get answers.
             sim->setHang(true);
             const QString text = openAs(here, "KorvitanDemo", "demo");
             sim->setHang(false);
             return text;
         },
         "Server " + here + " (databáze KorvitanDemo) neodpověděl na přihlášení do 5 s." + check, "imeout"},
        {"query time-out",
         [&] {
             const QString text = working([&] { sim->setHang(true); });
             sim->setHang(false);
             return text;
         },
         "Server " + here + " (databáze KorvitanDemo) neodpověděl do 1 s, akce nebyla dokončena. Zkuste ji později "
                            "znovu; časový limit nastavuje klíč QueryTimeout v Korvitan.ini.",
         "imeout"},
        {"lost link",
         [&] {
             // dropAll cuts the link, and refused logins make the automatic reconnect fail. The
             // text therefore reports a lost link that could not be restored.
             const QString text = working([&] {
                 sim->dropAll();
                 sim->setRefuseLogins(true);  // the reconnect fails too
             });
             sim->setRefuseLogins(false);
             return text;
         },
         "Spojení se serverem " + here + " (databáze KorvitanDemo) se přerušilo a nepodařilo se ho obnovit. "
                                         "Zkontrolujte síť; program se znovu připojí při další akci.",
         "Login failed"},
        {"lost link, the server gone quiet",
         [&] {
             // Here the reconnect fails by timing out, yet the user reads the same lost-link text;
             // only the detail differs.
             const QString text = working([&] {
                 sim->dropAll();
                 sim->setHang(true);  // the reconnect's login times out
             });
             sim->setHang(false);
             return text;
         },
         "Spojení se serverem " + here + " (databáze KorvitanDemo) se přerušilo a nepodařilo se ho obnovit. "
                                         "Zkontrolujte síť; program se znovu připojí při další akci.",
         "imeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString text = c.fail();
        // An empty detail marks a server message, which is compared whole.
        if (c.detail.isEmpty()) {
            EXPECT_EQ(text, c.first);
            continue;
        }
        // Library errors carry the first line, a blank line, then the library's own text.
        const QStringList parts = text.split("\n\n");
        ASSERT_EQ(parts.size(), 2) << text.toStdString();
        EXPECT_EQ(parts[0], c.first);
        EXPECT_TRUE(parts[1].contains(c.detail)) << parts[1].toStdString();
    }
}

TEST_F(Session, AMissingDriverIsNamed) {
    SqlSession sql;
    QString error;
    // A driver name the driver manager cannot load makes open fail. The message tells that the
    // client library is missing and adds the manager's own text in parentheses after a CR.
    sql.setDriverName("NoSuchDriver");
    EXPECT_FALSE(sql.open("t", error, Server(), "KorvitanDemo", "demo", "demo", false));
    EXPECT_EQ(error, QStringLiteral("Na lokálním počítači není nainstalován SQL Server Native Client.\r("
                                    "Can't open lib 'NoSuchDriver' : file not found)"));
}

// A server that stops answering holds a statement only as long as the query time-out; the
// statement is not run again, and the session works as soon as the server answers again.
TEST_F(Session, AStatementGivesUpAtTheQueryTimeout) {
    auto sql = open();
    // With a one-second time-out, the hung INSERT gives up well inside the 4000 ms bound checked
    // below.
    sql->setQueryTimeout(1);
    sql->execScript("CREATE TABLE #t (x int)");
    sim->setHang(true);
    QElapsedTimer timer;
    timer.start();
    try {
        sql->execScript("INSERT INTO #t VALUES (1)");
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        // kindOf must classify the error, in the working phase, as a time-out.
        EXPECT_EQ(kindOf(e, ErrorPhase::Working), ErrorKind::TimedOut) << e.details().toStdString();
    }
    EXPECT_LT(timer.elapsed(), 4000);
    sim->setHang(false);
    Variant count;
    sql->selectFirstRow("SELECT COUNT(*) FROM #t", {count});
    // The count is 0: the timed-out insert was neither finished nor sent again once the hang
    // ended.
    EXPECT_EQ(count.toInt(), 0);
    sql->setQueryTimeout(0);  // no limit: waits for the server
    sim->setHang(true);
    // The helper thread ends the hang after 1.5 s. The select must wait for it instead of failing,
    // and join makes the thread end before the test goes on.
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        sim->setHang(false);
    });
    sql->selectFirstRow("SELECT COUNT(*) FROM #t", {count});
    release.join();
    EXPECT_EQ(count.toInt(), 0);
}

// Login names and passwords reach the server exactly as typed: the connection string must neither
// cut nor trim nor double what separators, quotes, braces or blanks they hold.
TEST_F(Session, LoginsAndPasswordsAreSentAsTyped) {
    struct Case {
        QString login, password;
    };
    const Case cases[] = {
        {"a'b", "it's"},
        {"\"x y\"", "\"p q\""},
        {" okraje ", " heslo "},
        {"střed;ník", "a;b=c"},
        {"{a}b}", "{c}}d}"},
        {"Žluťoučký", "kůň úpěl"},
    };
    // All logins are created by one script run directly on the simulator, so the session layer
    // only takes part in the logins.
    QString script;
    for (const Case& c : cases)
        script += "CREATE LOGIN [" + c.login + "] WITH PASSWORD = " + nQuotedStr(c.password) + "\n";
    sim->runSql(script.toStdString());
    for (const Case& c : cases) {
        SqlSession sql;
        QString error;
        ASSERT_TRUE(sql.open("t", error, Server(), "KorvitanDemo", c.login, c.password, false))
            << '[' << c.login.toStdString() << "]: " << error.toStdString();
        Variant name;
        // The brackets around SUSER_SNAME() keep leading and trailing blanks visible in the
        // compared name.
        sql.selectFirstRow("SELECT N'[' + SUSER_SNAME() + N']'", {name});
        EXPECT_EQ(name.toString(), '[' + c.login + ']');
    }
    SqlSession sql;
    QString error;
    // This login exists but the password is wrong. The server's message names the user with its
    // non-ASCII letters intact.
    EXPECT_FALSE(sql.open("t", error, Server(), "KorvitanDemo", "Žluťoučký", "kůň", false));
    EXPECT_EQ(error, "Login failed for user 'Žluťoučký'.");
}

// A password reaches neither an error text nor the server's batch log nor its own log, not even one
// a client sends in a batch.
TEST_F(Session, PasswordsStayOutOfMessagesAndLogs) {
    // Each password is unlike any other text in the test, so finding one in the collected texts
    // can only mean it leaked.
    const QString right = "Tajne-Heslo-7319", wrong = "Spatne-Heslo-4420";
    open()->execScript("CREATE LOGIN tajny WITH PASSWORD = N'" + right + "'");
    SqlSession sql;
    QString texts, error;
    EXPECT_TRUE(sql.open("t", error, Server(), "KorvitanDemo", "tajny", right, false)) << error.toStdString();
    texts += error;
    EXPECT_FALSE(sql.open("t", error, Server(), "KorvitanDemo", "tajny", wrong, false));
    EXPECT_EQ(error, "Login failed for user 'tajny'.");
    // Collects both error texts, the simulator's own log and every batch it received.
    texts += error + Q(sim->stderrText());
    for (const auto& batch : sim->batches()) texts += Q(batch.text);
    // The batch log shows the CREATE LOGIN with its password replaced by asterisks.
    EXPECT_TRUE(texts.contains("CREATE LOGIN tajny WITH PASSWORD = N'******'")) << texts.toStdString();
    for (const QString& password : {right, wrong})
        EXPECT_FALSE(texts.contains(password)) << texts.toStdString();
}

TEST_F(Session, ReopenClosesTheOldConnection) {
    auto sql = open();
    QString error;
    // Reopening an open session replaces its connection: the simulator then holds a single
    // session, the new one.
    ASSERT_TRUE(sql->open("second", error, Server(), "KorvitanDemo", "demo", "demo", false));
    const auto sessions = sim->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].program, "second");
    // A failed reopen still drops the old connection and leaves the session closed.
    EXPECT_FALSE(sql->open("third", error, Server(), "KorvitanDemo", "demo", "spatne", false));
    EXPECT_FALSE(sql->isOpen());
}

TEST_F(Session, ConnectGivesUpAfterFiveSeconds) {
    // With the simulator hanging, the 5 s login time-out ends the attempt inside the 6000 ms
    // bound.
    sim->setHang(true);
    SqlSession sql;
    QString error;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(sql.open("t", error, Server(), "KorvitanDemo", "demo", "demo", false));
    EXPECT_LT(timer.elapsed(), 6000);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Session, ReconnectsOnceAfterALostLink) {
    auto sql = open();
    // The link is cut without the session knowing. The next call finds it gone and reconnects.
    sim->dropAll();
    Received();
    Variant v;
    EXPECT_EQ(sql->selectFirstRow("SELECT 5", {v}), 1);
    EXPECT_EQ(v.toInt(), 5);
    const QStringList sent = Received();
    ASSERT_EQ(sent.size(), 2);  // the settings on the new link, then the statement once more
    // The first batch on the new link is the settings batch, as at open.
    EXPECT_EQ(sent[0], splitScript(sessionSettingsBatch()).first());

    // Lost again, and the server refuses the new login: the error reaches the caller.
    sim->dropAll();
    sim->setRefuseLogins(true);
    EXPECT_THROW(sql->selectFirstRow("SELECT 6", {v}), DatabaseError);
    // Once the server takes logins again, the next operation connects anew.
    sim->setRefuseLogins(false);
    EXPECT_EQ(sql->selectFirstRow("SELECT 7", {v}), 1);
    EXPECT_EQ(v.toInt(), 7);
}

TEST_F(Session, ProcedureCalls) {
    auto sql = open();
    // Soucet returns @ID plus the length of @Text, so the return value shows which arguments
    // arrived.
    sql->execScript(
        "CREATE PROCEDURE dbo.Soucet @ID int, @Text nvarchar(50) = N'' AS\n"
        "BEGIN\n"
        "  RETURN @ID + LEN(@Text)\n"
        "END");
    Received();
    // Named call: 5 + LEN(N'it''s') = 5 + 4 = 9. The positional call passes only 40, and @Text
    // keeps its default N'', so the result is 40.
    EXPECT_EQ(sql->execProc("dbo.Soucet", {"@ID", "@Text"}, {5, QStringLiteral("it's")}), 9);
    EXPECT_EQ(sql->execProc("dbo.Soucet", {40}), 40);
    // Without a query, each call is wrapped to fetch the return code: DECLARE @ret, EXEC @ret=...,
    // SELECT @ret.
    EXPECT_EQ(Received(), (QStringList{"DECLARE @ret integer\r\nEXEC @ret=dbo.Soucet @ID=5, @Text=N'it''s'\r\nSELECT @ret\r\n",
                                       "DECLARE @ret integer\r\nEXEC @ret=dbo.Soucet 40\r\nSELECT @ret\r\n"}));

    auto q = sql->createQuery();
    // Given a query, execProc sends a bare EXEC with no @ret wrapper and returns -1000. The LF
    // inside the string becomes CR LF.
    EXPECT_EQ(sql->execProc("dbo.Soucet", {1, QStringLiteral("a\nb")}, q.get()), -1000);
    EXPECT_EQ(Received(), (QStringList{"EXEC dbo.Soucet 1, N'a\r\nb'\r\n"}));

    try {
        sql->execProc("dbo.Nic", {});
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        // 2812 is the number the server gives for a missing procedure.
        EXPECT_EQ(e.number(), 2812);
    }
}

// A unit of work in two batches: the first leaves its transaction open for the second to commit.
const QString kBegin = QStringLiteral("BEGIN TRANSACTION\r\nINSERT INTO #t VALUES (1)");
// kRollback rolls back only if a transaction is still open, so it is harmless after a completed
// commit.
const QString kCommit = QStringLiteral("COMMIT TRANSACTION");
const QString kRollback = QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");

// Reads the first column of the first row as an int.
int selectInt(SqlSession& sql, const QString& select) {
    Variant n;
    sql.selectFirstRow(select, {n});
    return n.toInt();
}

TEST_F(Session, AFailedTransactionIsRolledBackUnlessTheLinkIsGone) {
    using korvitan::test::SimServer;
    struct Case {
        const char* name;
        std::function<void(SimServer&)> fault;
        bool lost;           // the caller hears of a lost link, else of the commit's error
        QStringList sent;    // what reaches the server
        int openAfterwards;  // transactions still open on the connection
    };
    const auto lines = [](const QStringList& batches) {
        QStringList sent;
        for (const QString& b : batches) sent << b + "\r\n";
        return sent;
    };
    // When the commit fails, the rollback goes out and closes the transaction. If the rollback
    // fails as well, one transaction stays open. When the link is lost, only kBegin was sent and
    // no rollback follows.
    const Case cases[] = {
        {"commit fails", [](SimServer& sim) { sim.failNextBatch("COMMIT", 50001, 16); }, false,
         lines({kBegin, kCommit, kRollback}), 0},
        // The rollback's own error is dropped: the commit's is the one to report.
        {"rollback fails too",
         [](SimServer& sim) {
             sim.failNextBatch("COMMIT", 50001, 16);
             sim.failNextBatch("ROLLBACK", 50002, 16);
         },
         false, lines({kBegin, kCommit, kRollback}), 1},
        // The link took the transaction with it; no new connection just to roll back.
        {"link lost",
         [](SimServer& sim) {
             sim.dropAfterReplyAll(1);
             sim.setRefuseLogins(true);
         },
         true, lines({kBegin}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sql = open();
        sql->execScript("CREATE TABLE #t (x int)");
        c.fault(*sim);
        Received();
        try {
            // withRollbackOnError runs the work. On a database error other than a lost link, it
            // sends kRollback and then rethrows the first error.
            sql->withRollbackOnError([&] {
                sql->execBatch(kBegin);
                sql->execBatch(kCommit);
            });
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.isConnectionLoss(), c.lost);
            if (!c.lost) {
                EXPECT_EQ(e.number(), 50001);
            }
        }
        EXPECT_EQ(Received(), c.sent);
        // Logins are allowed again so the checks below can reconnect after the lost-link case.
        sim->setRefuseLogins(false);
        // After a lost link this count comes from a new connection, where no transaction is open.
        EXPECT_EQ(selectInt(*sql, "SELECT @@TRANCOUNT"), c.openAfterwards);
        // The row count is checked only where the work's connection and table survive and no
        // transaction is open. After a lost link, #t went with the dropped session.
        if (!c.lost && c.openAfterwards == 0) {
            EXPECT_EQ(selectInt(*sql, "SELECT COUNT(*) FROM #t"), 0);  // the insert went with it
        }
    }
}

TEST_F(Session, WorkThatSucceedsOrFailsOutsideTheDatabaseSendsNoRollback) {
    auto sql = open();
    sql->execScript("CREATE TABLE #t (x int)");
    Received();
    // On success no rollback follows: only the two batches of the work reach the server.
    sql->withRollbackOnError([&] {
        sql->execBatch(kBegin);
        sql->execBatch(kCommit);
    });
    EXPECT_EQ(Received().size(), 2);
    EXPECT_EQ(selectInt(*sql, "SELECT COUNT(*) FROM #t"), 1);
    Received();
    // An exception that is not a DatabaseError passes through unchanged, and nothing is sent.
    EXPECT_THROW(sql->withRollbackOnError([] { throw std::runtime_error("not the database's"); }),
                 std::runtime_error);
    EXPECT_TRUE(Received().isEmpty());
}

TEST_F(Session, AClosedSessionRefusesWithoutConnecting) {
    SqlSession never;
    Variant v;
    // A session that was never opened refuses at once.
    EXPECT_THROW(never.selectFirstRow("SELECT 1", {v}), DatabaseError);
    auto sql = open();
    sql->close();
    EXPECT_FALSE(sql->isOpen());
    Received();
    try {
        sql->selectFirstRow("SELECT 1", {v});
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        // 08003 is the ODBC state for a connection that is not open. After close() the session
        // does not reconnect on its own.
        EXPECT_EQ(e.sqlState(), "08003");
    }
    EXPECT_TRUE(Received().isEmpty());  // no new connection, so no settings batch
}
