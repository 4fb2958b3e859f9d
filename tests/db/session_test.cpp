// TSQL and TSQLQuery against the simulator through the real ODBC driver.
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
static_assert(std::is_constructible_v<SelectTarget, qint64&>);
static_assert(!std::is_constructible_v<SelectTarget, int&>);
static_assert(!std::is_constructible_v<SelectTarget, bool&>);
static_assert(!std::is_constructible_v<SelectTarget, QString&>);
static_assert(!std::is_constructible_v<SelectTarget, const Variant&>);
static_assert(!std::is_constructible_v<ProcArg, Currency>);
static_assert(!std::is_constructible_v<ProcArg, char>);
static_assert(!std::is_constructible_v<ProcArg, const char*>);
static_assert(!std::is_constructible_v<ProcArg, int*>);

using Session = SimTest;

TEST_F(Session, OpenSendsTheSettingsAndReportsTheApplication) {
    auto sql = Open("Korvitan - morvadel v1.7");
    EXPECT_TRUE(sql->IsSQLOpen());
    const auto batches = sim->batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(Q(batches[0].text), SplitScript(SessionSettingsBatch()).first());
    EXPECT_EQ(batches[0].program, "Korvitan - morvadel v1.7");
    EXPECT_EQ(batches[0].login, "demo");

    Variant dateFormat;
    sql->SELECT("SELECT DB_NAME()", {dateFormat});
    EXPECT_EQ(dateFormat.ToString(), "KorvitanDemo");
}

TEST_F(Session, ExecSQLSendsEachBatchAsWritten) {
    auto sql = Open();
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
        sql->SetSignature(c.signature);
        sql->ExecSQL(c.script);
        EXPECT_EQ(Received(), c.sent) << c.script.toStdString();
    }
}

TEST_F(Session, ABatchThatFailsStopsTheScript) {
    auto sql = Open();
    sql->ExecSQL("CREATE TABLE #t (x int)");
    EXPECT_THROW(sql->ExecSQL("INSERT INTO #t VALUES (1)\nGO\nSELECT * FROM Nikde\nGO\nINSERT INTO #t VALUES (2)"),
                 DatabaseError);
    Variant count;
    sql->SELECT("SELECT COUNT(*) FROM #t", {count});
    EXPECT_EQ(count.ToInt(), 1);
}

TEST_F(Session, SelectCopiesTheFirstRow) {
    auto sql = Open();
    struct Case {
        QString select;
        int rows;
        QString first;  // first target as text, "<null>" for Null
    };
    const Case cases[] = {
        {"SELECT 7 WHERE 1=0", 0, "<null>"},
        {"SELECT 7", 1, "7"},
        {"SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 ORDER BY 1 DESC", 3, "5"},
        {"SELECT NULL", 1, "<null>"},
    };
    for (const Case& c : cases) {
        Variant first(QStringLiteral("before")), second(QStringLiteral("before"));
        EXPECT_EQ(sql->SELECT(c.select, {first, second}), c.rows) << c.select.toStdString();
        EXPECT_EQ(first.IsNull() ? QStringLiteral("<null>") : first.ToString(), c.first) << c.select.toStdString();
        EXPECT_TRUE(second.IsNull());  // one column only: the second target is reset
    }
}

TEST_F(Session, SelectTargetKinds) {
    auto sql = Open();
    double f = -1;
    Currency c{-1};
    Variant v;
    qint64 i = -1;
    EXPECT_EQ(sql->SELECT("SELECT 2.5E0, 1.25E0, N'Žluťoučký kůň 😀', -7, 99", {f, c, v, i}), 1);
    EXPECT_EQ(f, 2.5);
    EXPECT_EQ(c.tenThousandths, 12500);
    EXPECT_EQ(v.ToString(), QStringLiteral("Žluťoučký kůň 😀"));
    EXPECT_EQ(i, -7);

    EXPECT_EQ(sql->SELECT("SELECT NULL, NULL, NULL, NULL", {f, c, v, i}), 1);
    EXPECT_EQ(f, 0.0);
    EXPECT_EQ(c.tenThousandths, 0);
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(i, 0);
}

TEST_F(Session, QueryReadsAllRowsAndTypes) {
    auto sql = Open();
    sql->ExecSQL(
        "CREATE TABLE #r (id int, nazev nvarchar(20), pozn ntext, kdy datetime, ok bit, f float)\n"
        "INSERT INTO #r VALUES (1, N'Čáp  ', N'dlouhý text', '20260302 08:05:09.123', 1, 0.5)\n"
        "INSERT INTO #r VALUES (2, NULL, NULL, NULL, NULL, NULL)");
    auto q = sql->CreateQuery();
    q->SQL << "SELECT id, nazev, pozn, kdy, ok, f FROM #r ORDER BY id";
    q->Open();
    ASSERT_EQ(q->RecordCount(), 2);
    ASSERT_EQ(q->FieldCount(), 6);
    EXPECT_EQ(q->Columns()[1].name, "nazev");
    EXPECT_EQ(q->Fields(0).AsInteger(), 1);
    EXPECT_EQ(q->Fields(1).AsString(), "Čáp");  // trailing blanks of character columns go
    EXPECT_EQ(q->Fields(2).AsString(), "dlouhý text");
    EXPECT_EQ(ToQDateTime(q->Fields(3).AsVariant().ToDateTime()),
              QDateTime(QDate(2026, 3, 2), QTime(8, 5, 9, 123)));
    EXPECT_TRUE(q->Fields(4).AsBoolean());
    EXPECT_EQ(q->Fields(5).AsFloat(), 0.5);
    q->Next();
    EXPECT_TRUE(q->Fields(1).IsNull());
    EXPECT_EQ(q->Fields(1).AsString(), "");
    EXPECT_EQ(q->Fields(0).AsInteger(), 2);
    q->Next();
    EXPECT_TRUE(q->Eof());
    EXPECT_TRUE(q->Fields(0).IsNull());
    const RowBuffer rows = q->TakeRows();
    EXPECT_EQ(rows.RowCount(), 2);
    EXPECT_FALSE(q->Active());
}

TEST_F(Session, LongTextSurvivesTheRoundTrip) {
    auto sql = Open();
    QString text;
    for (int i = 0; i < 3000; ++i) text += QStringLiteral("Příliš žluťoučký kůň 😀 %1\r\n").arg(i);
    sql->ExecSQL("CREATE TABLE #n (t ntext)");
    auto q = sql->CreateQuery();
    q->SQL << "INSERT INTO #n VALUES (" + NQuotedStr(text) + ")";
    q->Execute();
    q->SetText("SELECT t FROM #n");
    q->Open();
    EXPECT_EQ(q->Fields(0).AsString(), text);
}

TEST_F(Session, SmallTests) {
    auto sql = Open();
    sql->ExecSQL("CREATE TABLE #e (x int)\nINSERT INTO #e VALUES (1)");
    Received();
    EXPECT_FALSE(sql->IsEmptyTab("#e"));
    EXPECT_TRUE(sql->IsEmptyTab("#e", "x=2"));
    EXPECT_FALSE(sql->IsEmptyTab("#e", "  "));
    EXPECT_EQ(Received(), (QStringList{"IF EXISTS(SELECT * FROM #e ) SELECT 1 ELSE SELECT 0\r\n",
                                       "IF EXISTS(SELECT * FROM #e WHERE x=2) SELECT 1 ELSE SELECT 0\r\n",
                                       "IF EXISTS(SELECT * FROM #e   ) SELECT 1 ELSE SELECT 0\r\n"}));

    EXPECT_TRUE(sql->ExistSQLObject("TabZakazka"));
    EXPECT_FALSE(sql->ExistSQLObject("O'Neil"));
    EXPECT_EQ(Received()[1], "IF (OBJECT_ID(N'O''Neil')IS NOT NULL) SELECT 1 ELSE SELECT 0\r\n");

    sql->DropTempTab("#e");
    EXPECT_EQ(Received(), (QStringList{"IF OBJECT_ID(N'tempdb..#e') IS NOT NULL BEGIN DROP TABLE #e END\r\n"}));
    EXPECT_FALSE(sql->ExistSQLObject("tempdb..#e"));
    sql->DropTempTab("#e");  // gone already: nothing happens
}

TEST_F(Session, SignatureLineGoesFirstAndIsRemovedAfterwards) {
    auto sql = Open();
    sql->SetSignature("X1");
    auto q = sql->CreateQuery();
    q->SQL << "SELECT 1";
    Received();
    q->Open();
    EXPECT_EQ(q->SQL, (QStringList{"/* X1 */", "SELECT 1"}));  // still there while open
    q->Close();
    EXPECT_EQ(q->SQL, (QStringList{"SELECT 1"}));
    q->SetText("SELECT * FROM Nikde");
    EXPECT_THROW(q->Execute(), DatabaseError);
    EXPECT_EQ(q->SQL, (QStringList{"SELECT * FROM Nikde"}));
    EXPECT_EQ(Received(), (QStringList{"/* X1 */\r\nSELECT 1\r\n", "/* X1 */\r\nSELECT * FROM Nikde\r\n"}));
}

TEST_F(Session, ServerErrorsCarryTheirFields) {
    auto sql = Open();
    try {
        sql->ExecSQL("SELECT 1\nSELECT * FROM Nikde");
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Number(), 208);
        EXPECT_EQ(e.SQLState(), "42S02");
        // Class and line come only where the driver manager passes them on (unixODBC does not).
        EXPECT_TRUE(e.Severity() == 16 || e.Severity() == 0) << e.Severity();
        EXPECT_TRUE(e.Line() == 2 || e.Line() == 0) << e.Line();
        EXPECT_EQ(e.Message(), "Invalid object name 'Nikde'.");
    }
}

// What the user reads: the server's own messages as the server wrote them; the client library's
// with a Czech first line saying what failed and what to check, its own text as the detail.
TEST_F(Session, ErrorsReadAsTheUserReadsThem) {
    const QString here = Server();
    struct Case {
        const char* kind;
        std::function<QString()> fail;  // returns the text the user would see
        QString first;                  // the whole text for the server's messages, else its first line
        QString detail;                 // a part of the library's text below it
    };
    const auto openAs = [this](const QString& server, const QString& db, const QString& password) {
        TSQL sql;
        QString error;
        EXPECT_FALSE(sql.OpenSQLServer("t", error, server, db, "demo", password, false));
        EXPECT_FALSE(sql.IsSQLOpen());
        return error;
    };
    const auto working = [this](const std::function<void()>& breakIt) {
        auto sql = Open();
        sql->SetQueryTimeout(1);
        breakIt();
        try {
            sql->ExecSQL("SELECT 1");
        } catch (...) {
            return UserErrorText(std::current_exception(), *sql);
        }
        ADD_FAILURE() << "no error";
        return QString();
    };
    const QString check = " Zkontrolujte síť a název serveru v Korvitan.ini.";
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
        if (c.detail.isEmpty()) {
            EXPECT_EQ(text, c.first);
            continue;
        }
        const QStringList parts = text.split("\n\n");
        ASSERT_EQ(parts.size(), 2) << text.toStdString();
        EXPECT_EQ(parts[0], c.first);
        EXPECT_TRUE(parts[1].contains(c.detail)) << parts[1].toStdString();
    }
}

TEST_F(Session, AMissingDriverIsNamed) {
    TSQL sql;
    QString error;
    sql.SetDriverName("NoSuchDriver");
    EXPECT_FALSE(sql.OpenSQLServer("t", error, Server(), "KorvitanDemo", "demo", "demo", false));
    EXPECT_EQ(error, QStringLiteral("Na lokálním počítači není nainstalován SQL Server Native Client.\r("
                                    "Can't open lib 'NoSuchDriver' : file not found)"));
}

// A server that stops answering holds a statement only as long as the query time-out; the
// statement is not run again, and the session works as soon as the server answers again.
TEST_F(Session, AStatementGivesUpAtTheQueryTimeout) {
    auto sql = Open();
    sql->SetQueryTimeout(1);
    sql->ExecSQL("CREATE TABLE #t (x int)");
    sim->setHang(true);
    QElapsedTimer timer;
    timer.start();
    try {
        sql->ExecSQL("INSERT INTO #t VALUES (1)");
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(KindOf(e, ErrorPhase::Working), ErrorKind::TimedOut) << e.Details().toStdString();
    }
    EXPECT_LT(timer.elapsed(), 4000);
    sim->setHang(false);
    Variant count;
    sql->SELECT("SELECT COUNT(*) FROM #t", {count});
    EXPECT_EQ(count.ToInt(), 0);
    sql->SetQueryTimeout(0);  // no limit: waits for the server
    sim->setHang(true);
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        sim->setHang(false);
    });
    sql->SELECT("SELECT COUNT(*) FROM #t", {count});
    release.join();
    EXPECT_EQ(count.ToInt(), 0);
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
    QString script;
    for (const Case& c : cases)
        script += "CREATE LOGIN [" + c.login + "] WITH PASSWORD = " + NQuotedStr(c.password) + "\n";
    sim->runSql(script.toStdString());
    for (const Case& c : cases) {
        TSQL sql;
        QString error;
        ASSERT_TRUE(sql.OpenSQLServer("t", error, Server(), "KorvitanDemo", c.login, c.password, false))
            << '[' << c.login.toStdString() << "]: " << error.toStdString();
        Variant name;
        sql.SELECT("SELECT N'[' + SUSER_SNAME() + N']'", {name});
        EXPECT_EQ(name.ToString(), '[' + c.login + ']');
    }
    TSQL sql;
    QString error;
    EXPECT_FALSE(sql.OpenSQLServer("t", error, Server(), "KorvitanDemo", "Žluťoučký", "kůň", false));
    EXPECT_EQ(error, "Login failed for user 'Žluťoučký'.");
}

// A password reaches neither an error text nor the server's batch log nor its own log, not even one
// a client sends in a batch.
TEST_F(Session, PasswordsStayOutOfMessagesAndLogs) {
    const QString right = "Tajne-Heslo-7319", wrong = "Spatne-Heslo-4420";
    Open()->ExecSQL("CREATE LOGIN tajny WITH PASSWORD = N'" + right + "'");
    TSQL sql;
    QString texts, error;
    EXPECT_TRUE(sql.OpenSQLServer("t", error, Server(), "KorvitanDemo", "tajny", right, false))
        << error.toStdString();
    texts += error;
    EXPECT_FALSE(sql.OpenSQLServer("t", error, Server(), "KorvitanDemo", "tajny", wrong, false));
    EXPECT_EQ(error, "Login failed for user 'tajny'.");
    texts += error + Q(sim->stderrText());
    for (const auto& batch : sim->batches()) texts += Q(batch.text);
    EXPECT_TRUE(texts.contains("CREATE LOGIN tajny WITH PASSWORD = N'******'")) << texts.toStdString();
    for (const QString& password : {right, wrong})
        EXPECT_FALSE(texts.contains(password)) << texts.toStdString();
}

TEST_F(Session, ReopenClosesTheOldConnection) {
    auto sql = Open();
    QString error;
    ASSERT_TRUE(sql->OpenSQLServer("second", error, Server(), "KorvitanDemo", "demo", "demo", false));
    const auto sessions = sim->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].program, "second");
    EXPECT_FALSE(sql->OpenSQLServer("third", error, Server(), "KorvitanDemo", "demo", "spatne", false));
    EXPECT_FALSE(sql->IsSQLOpen());
}

TEST_F(Session, ConnectGivesUpAfterFiveSeconds) {
    sim->setHang(true);
    TSQL sql;
    QString error;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(sql.OpenSQLServer("t", error, Server(), "KorvitanDemo", "demo", "demo", false));
    EXPECT_LT(timer.elapsed(), 6000);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Session, ReconnectsOnceAfterALostLink) {
    auto sql = Open();
    sim->dropAll();
    Received();
    Variant v;
    EXPECT_EQ(sql->SELECT("SELECT 5", {v}), 1);
    EXPECT_EQ(v.ToInt(), 5);
    const QStringList sent = Received();
    ASSERT_EQ(sent.size(), 2);  // the settings on the new link, then the statement once more
    EXPECT_EQ(sent[0], SplitScript(SessionSettingsBatch()).first());

    // Lost again, and the server refuses the new login: the error reaches the caller.
    sim->dropAll();
    sim->setRefuseLogins(true);
    EXPECT_THROW(sql->SELECT("SELECT 6", {v}), DatabaseError);
    // Once the server takes logins again, the next operation connects anew.
    sim->setRefuseLogins(false);
    EXPECT_EQ(sql->SELECT("SELECT 7", {v}), 1);
    EXPECT_EQ(v.ToInt(), 7);
}

TEST_F(Session, ProcedureCalls) {
    auto sql = Open();
    sql->ExecSQL(
        "CREATE PROCEDURE dbo.Soucet @ID int, @Text nvarchar(50) = N'' AS\n"
        "BEGIN\n"
        "  RETURN @ID + LEN(@Text)\n"
        "END");
    Received();
    EXPECT_EQ(sql->ExecProcSQL2("dbo.Soucet", {"@ID", "@Text"}, {5, QStringLiteral("it's")}), 9);
    EXPECT_EQ(sql->ExecProcSQL("dbo.Soucet", {40}), 40);
    EXPECT_EQ(Received(), (QStringList{"DECLARE @ret integer\r\nEXEC @ret=dbo.Soucet @ID=5, @Text=N'it''s'\r\nSELECT @ret\r\n",
                                       "DECLARE @ret integer\r\nEXEC @ret=dbo.Soucet 40\r\nSELECT @ret\r\n"}));

    auto q = sql->CreateQuery();
    EXPECT_EQ(sql->ExecProcSQL("dbo.Soucet", {1, QStringLiteral("a\nb")}, q.get()), -1000);
    EXPECT_EQ(Received(), (QStringList{"EXEC dbo.Soucet 1, N'a\r\nb'\r\n"}));

    try {
        sql->ExecProcSQL("dbo.Nic", {});
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Number(), 2812);
    }
}

TEST_F(Session, AClosedSessionRefusesWithoutConnecting) {
    TSQL never;
    Variant v;
    EXPECT_THROW(never.SELECT("SELECT 1", {v}), DatabaseError);
    auto sql = Open();
    sql->CloseSQLServer();
    EXPECT_FALSE(sql->IsSQLOpen());
    Received();
    try {
        sql->SELECT("SELECT 1", {v});
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.SQLState(), "08003");
    }
    EXPECT_TRUE(Received().isEmpty());  // no new connection, so no settings batch
}
