// The statements the time tracker sends, run unchanged (lines joined by CR) on a small ERP.
#include "recording_sink.h"

namespace simtest {
namespace {

// Joins the pieces with sep between them and none after the last: {"a", "b"} gives "a\rb", and an
// empty list gives "".
std::string lines(std::initializer_list<const char*> ls, const char* sep = "\r") {
    std::string out;
    bool first = true;
    for (const char* l : ls) {
        if (!first) out += sep;
        out += l;
        first = false;
    }
    return out;
}

// Seed data for runScript; identity columns number rows in insert order. The TabZakazka rows P1,
// 12 and 123 get IDs 1, 2 and 3. Row 12 has NadrizenaZak P1, and 12 and 123 have Prijemce 100 and
// 200. Those TabCisOrg rows get IDs 1 and 2. TabStrom S1 gets ID 1, and TabStrom_ext marks it with
// _promorvadel 1.
const char* kErp = R"(
CREATE TABLE dbo.TabUserCfg (LoginName nvarchar(128) NOT NULL, FullName nvarchar(100) NULL)
CREATE TABLE dbo.TabCisZam (ID int NOT NULL PRIMARY KEY, LoginId nvarchar(128) NULL)
CREATE TABLE dbo.TabCisZam_Ext (ID int NOT NULL PRIMARY KEY, _KodCinnosti int NULL, _InfoPovolit bit NULL,
  _InfoZobrAutomaticky bit NULL, _InfoAlwaysOnTop bit NULL, _VarovaniProdleva int NULL, _VarovaniVyberZakazky int NULL)
CREATE TABLE dbo.TabZakazka (ID int IDENTITY(1,1) NOT NULL, CisloZakazky nvarchar(15) NOT NULL, Nazev nvarchar(100) NULL,
  Prijemce int NULL, JeProjekt bit NOT NULL DEFAULT 0, Ukonceno bit NOT NULL DEFAULT 0, NadrizenaZak nvarchar(15) NULL,
  CONSTRAINT PK__TabZakazka PRIMARY KEY (ID))
CREATE TABLE dbo.TabKmenZbozi (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, SkupZbo nvarchar(3) NULL, RegCis nvarchar(30) NULL,
  Nazev1 nvarchar(100) NULL, Dilec bit NOT NULL DEFAULT 1, Blokovano bit NOT NULL DEFAULT 0)
CREATE TABLE dbo.TabCisOrg (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, CisloOrg int NOT NULL, Firma nvarchar(100) NULL,
  Nazev nvarchar(100) NULL, Stav tinyint NOT NULL DEFAULT 0)
CREATE TABLE dbo.TabStrom (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, Cislo nvarchar(30) NOT NULL, Nazev nvarchar(100) NULL)
CREATE TABLE dbo.TabStrom_ext (ID int NOT NULL PRIMARY KEY, _promorvadel bit NULL)
INSERT INTO TabUserCfg VALUES (N'novak', N'Jan Novák')
INSERT INTO TabCisZam VALUES (7, N'novak')
INSERT INTO TabCisOrg (CisloOrg, Firma, Nazev) VALUES (100, N'Strojírny a.s.', N'Strojírny'), (200, N'Čistírna s.r.o.', N'Čistírna')
INSERT INTO TabZakazka (CisloZakazky, Nazev, Prijemce, JeProjekt) VALUES (N'P1', N'Projekt jedna', NULL, 1)
INSERT INTO TabZakazka (CisloZakazky, Nazev, Prijemce, NadrizenaZak) VALUES (N'12', N'Hřídel', 100, N'P1'), (N'123', N'Ložisko', 200, NULL)
INSERT INTO TabKmenZbozi (SkupZbo, RegCis, Nazev1) VALUES (N'100', N'R-1', N'Šroub')
INSERT INTO TabStrom (Cislo, Nazev) VALUES (N'S1', N'Sklad')
INSERT INTO TabStrom_ext VALUES (1, 1)
)";

// Each test starts from the seeded tables, a session logged in as the seeded login, and the
// connection settings sent as one CR-separated batch. DATEFORMAT dmy decides how the day-first
// literals in closeTask are read.
class ProductStatements : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine->runScript(kErp);
        // Later run() calls go through this session. SUSER_SNAME() returns its login, which is how
        // every Autor and LoginId filter below finds the seeded rows.
        session = open("novak", "Korvitan - morvadel v1.7");
        auto s = run(lines({"SET NOCOUNT ON", "SET ANSI_NULLS ON", "SET ANSI_NULL_DFLT_ON ON", "SET ANSI_PADDING ON",
                            "SET ANSI_WARNINGS ON", "SET QUOTED_IDENTIFIER ON", "SET CURSOR_CLOSE_ON_COMMIT OFF",
                            "SET CONCAT_NULL_YIELDS_NULL ON", "SET IMPLICIT_TRANSACTIONS OFF", "SET DATEFORMAT dmy",
                            "SET DATEFIRST 1", "SET XACT_ABORT ON", "SET ARITHABORT ON", "SET NUMERIC_ROUNDABORT OFF",
                            "SET LOCK_TIMEOUT -1"}));
        EXPECT_TRUE(s.errors().empty());
        // The time part counts three-hundredths of a second, so 300 * 3600 * 9 is nine hours.
        // GETDATE() in the tests below yields exactly 09:00:00.000 until the clock is fixed again.
        engine->clock().fix(sim::DateTime{45294, 300 * 3600 * 9});  // 2024-01-05 09:00:00
    }

    // Returns "1" or "0" from OBJECT_ID. The name is spliced into the N'' literal as it stands, so
    // plain, schema-qualified and tempdb..# names can all be checked.
    std::string existSqlObject(const std::string& name) {
        return value("IF (OBJECT_ID(N'" + name + "')IS NOT NULL) SELECT 1 ELSE SELECT 0");
    }

    // Creates the journal table the tests share. The ON [PRIMARY] clause on each index and the
    // NText column must be accepted as sent.
    void createJournal() {
        auto r = run(lines({"CREATE TABLE dbo.GTabExtEvidenceUkolu( ", "  ID int IDENTITY (1, 1) NOT NULL, ",
                            "  IDKolegy int NULL, ", "  Akce int NOT NULL, ", "  IDZakazka int NULL, ",
                            "  IDKmenZbozi int NULL, ", "  IDOrg int NULL, ", "  IDStredisko int NULL, ",
                            "  IDNO int NULL, ", "  TypCinnosti int NULL, ", "  Dokonceno bit NULL, ",
                            "  Poznamka NText NULL, ", "  CelkCasS int NULL, ", "  Autor nvarchar(128) NOT NULL, ",
                            "  DatumPor datetime NOT NULL, ",
                            "  CONSTRAINT PK__GTabExtEvidenceUkolu__ID PRIMARY KEY CLUSTERED (ID) ) ",
                            "CREATE INDEX IX__GTabExtEvidenceUkolu__Autor ON GTabExtEvidenceUkolu (Autor) ON [PRIMARY] ",
                            "CREATE INDEX IX__GTabExtEvidenceUkolu__IDKolegy ON GTabExtEvidenceUkolu (IDKolegy) ON [PRIMARY] ",
                            "CREATE INDEX IX__GTabExtEvidenceUkolu__IDZakazka__IDKmenZbozi__Autor ON GTabExtEvidenceUkolu (IDZakazka,IDKmenZbozi,Autor) ON [PRIMARY] "}));
        ASSERT_TRUE(r.errors().empty()) << r.errors()[0].text;
    }

    // values is the VALUES clause appended after a CR. Its last two entries are SUSER_SNAME() and
    // GETDATE() in every call, so the new row is open (IDKolegy NULL) and owned by the session's
    // login.
    void startTask(const char* values) {
        std::string sql = lines({"/*frMain003*/",
                                 "INSERT INTO GTabExtEvidenceUkolu(Akce, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, TypCinnosti, Dokonceno, Poznamka, Autor, DatumPor) "}) +
                          "\r" + values;
        auto r = run(sql);
        ASSERT_TRUE(r.errors().empty()) << r.errors()[0].text;
    }

    // Closes every open row of the login in one batch. The INSERT...SELECT copies each open row as
    // an Akce 11 row whose IDKolegy is the open row's ID. Its CelkCasS is the seconds from
    // DatumPor to @Ted, minus net, followed by the text in pause, which is empty or starts with a
    // minus. The UPDATE then joins each open row to its copy through that IDKolegy and points the
    // open row at the copy; with the steps reversed the join would find nothing. eventTime is SQL
    // text.
    void closeTask(int net, const std::string& pause, const std::string& eventTime, int completed) {
        std::string sql = lines({"/*frMain002*/", "DECLARE @Ted datetime "}) + "\rSET @Ted=" + eventTime + " \r" +
                          "INSERT INTO GTabExtEvidenceUkolu(IDKolegy, Akce, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, TypCinnosti, Dokonceno, Poznamka, CelkCasS, Autor, DatumPor) \r" +
                          "  SELECT ID, 11, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, TypCinnosti, " +
                          std::to_string(completed) + ", Poznamka, DATEDIFF(second, DatumPor, @Ted)-" + std::to_string(net) +
                          pause + ", SUSER_SNAME(), @Ted \r" + "    FROM GTabExtEvidenceUkolu \r" +
                          "    WHERE Autor=SUSER_SNAME() AND IDKolegy IS NULL \r" + "UPDATE G SET IDKolegy=GNew.ID \r" +
                          "  FROM GTabExtEvidenceUkolu G \r" +
                          "    INNER JOIN GTabExtEvidenceUkolu GNew ON (GNew.IDKolegy=G.ID) \r" +
                          "  WHERE G.Autor=SUSER_SNAME() AND G.IDKolegy IS NULL ";
        auto r = run(sql);
        ASSERT_TRUE(r.errors().empty()) << r.errors()[0].text << " line " << r.errors()[0].line;
    }

    // Returns the login's open row with its lookups, 19 columns. Column 1 is DatumPor, 4 and 5 are
    // the TabZakazka number and name, 10 is CisloOrg, 13 is the TabStrom Cislo, 16 is the IDNO
    // number and 18 is Poznamka. Every join is LEFT OUTER, so an ID with no match yields NULLs
    // rather than dropping the row.
    RecordingSink loadOpenTask() {
        return run(lines({"SELECT G.ID, G.DatumPor, G.TypCinnosti, ", "       Z.ID, Z.CisloZakazky, Z.Nazev, ",
                          "       KZ.ID, KZ.RegCis, KZ.Nazev1, ", "       CO.ID, CO.CisloOrg, CO.Firma, ",
                          "       S.ID, S.Cislo, S.Nazev, ", "       NO.ID, NO.CisloZakazky, NO.Nazev, G.Poznamka ",
                          "  FROM GTabExtEvidenceUkolu G ", "    LEFT OUTER JOIN TabZakazka Z ON (Z.ID=G.IDZakazka) ",
                          "    LEFT OUTER JOIN TabKmenZbozi KZ ON (KZ.ID=G.IDKmenZbozi) ",
                          "    LEFT OUTER JOIN TabCisOrg CO ON (CO.ID=G.IDOrg) ",
                          "    LEFT OUTER JOIN TabStrom S on (S.ID=G.IDStredisko) ",
                          "    left outer join TabZakazka NO on NO.ID=G.IDNO",
                          "  WHERE G.Autor=SUSER_SNAME() AND G.IDKolegy IS NULL"}));
    }
};

// No TabCisZam_Ext row exists for ID 7 yet, so the LEFT JOIN yields NULL settings beside CZ.ID 7.
// The column types still come from the table definition, Bit for column 1.
TEST_F(ProductStatements, SignInReadsUserAndSettings) {
    EXPECT_EQ(value("SELECT FullName FROM TabUserCfg WHERE LoginName=SUSER_SNAME()"), "Jan Novák");
    auto r = run(lines({"SELECT E._KodCinnosti, E._InfoPovolit, E._InfoZobrAutomaticky, E._InfoAlwaysOnTop, E._VarovaniProdleva, E._VarovaniVyberZakazky, CZ.ID ",
                        "  FROM TabCisZam CZ ", "    LEFT OUTER JOIN TabCisZam_Ext E ON (E.ID=CZ.ID) ",
                        "  WHERE CZ.LoginId=SUSER_SNAME() "}));
    ASSERT_EQ(r.results.size(), 1u);
    ASSERT_EQ(r.results[0].rows.size(), 1u);
    EXPECT_EQ(text(r.results[0].rows[0][0]), "NULL");
    EXPECT_EQ(text(r.results[0].rows[0][6]), "7");
    EXPECT_EQ(r.results[0].columns[1].type, sim::Type::Bit);
}

// The first save finds no row for ID 7 and takes the INSERT branch; the second save takes the
// UPDATE branch. column() returning a single value shows no second row was added.
TEST_F(ProductStatements, SettingsAreInsertedThenUpdated) {
    auto save = [&](const char* povolit, int prodleva) {
        std::string sql = lines({"/*frMain001*/", "DECLARE @IDZam int", "SET @IDZam=7 ",
                                 "IF(NOT EXISTS(SELECT * FROM TabCisZam_Ext WHERE ID=@IDZam))"}) +
                          "\r\t  INSERT INTO TabCisZam_Ext (ID, _InfoPovolit, _InfoZobrAutomaticky, _InfoAlwaysOnTop, _VarovaniProdleva, _VarovaniVyberZakazky) VALUES (@IDZam, " +
                          povolit + ", 0, " + povolit + ", " + std::to_string(prodleva) + ", 0) \r ELSE \r" +
                          "   UPDATE TabCisZam_Ext SET _InfoPovolit=" + povolit + ", _InfoZobrAutomaticky=0, _InfoAlwaysOnTop=" +
                          povolit + ", _VarovaniProdleva=" + std::to_string(prodleva) +
                          ", _VarovaniVyberZakazky=0 WHERE ID=@IDZam ";
        auto r = run(sql);
        EXPECT_TRUE(r.errors().empty()) << r.errors()[0].text;
    };
    save("-1", 30);
    EXPECT_EQ(value("SELECT _InfoPovolit FROM TabCisZam_Ext WHERE ID=7"), "1");  // -1 into a bit reads 1
    save("0", 45);
    EXPECT_EQ(column("SELECT _VarovaniProdleva FROM TabCisZam_Ext"), std::vector<std::string>{"45"});
    EXPECT_EQ(value("SELECT _InfoPovolit FROM TabCisZam_Ext WHERE ID=7"), "0");
}

TEST_F(ProductStatements, JournalLifecycle) {
    EXPECT_EQ(existSqlObject("GTabExtEvidenceUkolu"), "0");
    createJournal();
    EXPECT_EQ(existSqlObject("GTabExtEvidenceUkolu"), "1");
    EXPECT_EQ(existSqlObject("dbo.GTabExtEvidenceUkolu"), "1");

    // The doubled quotes inside the N'' literal store single quotes, read back at row[18].
    // IDZakazka 2, IDOrg 100, IDStredisko 1 and IDNO 1 give the lookups checked below.
    startTask("  VALUES(10, 2, 1, 100, 1, 1, 3, 0, N'první ''poznámka''', SUSER_SNAME(), GETDATE())");
    auto open = loadOpenTask();
    ASSERT_EQ(open.results.size(), 1u);
    ASSERT_EQ(open.results[0].rows.size(), 1u);
    const auto& row = open.results[0].rows[0];
    // DatumPor came from GETDATE() under the fixed clock.
    EXPECT_EQ(text(row[1]), "2024-01-05 09:00:00.000");
    EXPECT_EQ(open.results[0].columns[1].type, sim::Type::DateTime);
    EXPECT_EQ(text(row[4]), "12");
    EXPECT_EQ(text(row[5]), "Hřídel");
    EXPECT_EQ(text(row[10]), "NULL");  // IDOrg 100 matches no organisation ID
    EXPECT_EQ(text(row[13]), "S1");
    EXPECT_EQ(text(row[16]), "P1");
    EXPECT_EQ(text(row[18]), "první 'poznámka'");
    EXPECT_EQ(open.results[0].columns[18].type, sim::Type::NText);

    // 09:00 → 10:15:30 workstation literal under DATEFORMAT dmy, 60 s of earlier pauses, a running
    // pause since 10:00.
    engine->clock().fix(sim::DateTime{45294, 300 * (3600 * 10 + 60 * 20)});
    // @Ted is 10:15:30, read day-first, and DatumPor is 09:00:00, so the span is 4530 seconds.
    // Subtract net 60, then the running pause from 10:00:00 to @Ted, 930 seconds, for 3540 in all.
    // The clock now reads 10:20, but it plays no part because @Ted comes from the literal.
    closeTask(60, "-DATEDIFF(second, '05.01.2024 10:00:00', @Ted)", "N'5.1.2024 10:15:30'", 0);
    // Both rows now have IDKolegy set, the open one by the UPDATE and the new one by the INSERT,
    // so none is open.
    EXPECT_EQ(loadOpenTask().results[0].rows.size(), 0u);
    auto closed = run("SELECT Akce, CelkCasS, DatumPor, IDKolegy, Dokonceno FROM GTabExtEvidenceUkolu ORDER BY ID");
    ASSERT_EQ(closed.results[0].rows.size(), 2u);
    EXPECT_EQ(text(closed.results[0].rows[1][0]), "11");
    EXPECT_EQ(text(closed.results[0].rows[1][1]), std::to_string(4530 - 60 - 930));
    EXPECT_EQ(text(closed.results[0].rows[1][2]), "2024-01-05 10:15:30.000");
    EXPECT_EQ(text(closed.results[0].rows[0][3]), "2");  // the open row points to its closing row
    EXPECT_EQ(text(closed.results[0].rows[1][4]), "0");

    // Editing the open row (frMain004) after a new start, then closing with GETDATE().
    startTask("  VALUES(10, 3, NULL, NULL, NULL, NULL, NULL, 0, NULL, SUSER_SNAME(), GETDATE())");
    // The update reaches only the new open row, since the closed pair both have IDKolegy set.
    auto upd = run("UPDATE GTabExtEvidenceUkolu SET IDZakazka=2, IDKmenZbozi=NULL, IDOrg=NULL, IDStredisko=NULL, IDNO=NULL, TypCinnosti=5, Poznamka=N'x' \rWHERE Autor=SUSER_SNAME() AND IDKolegy IS NULL ");
    EXPECT_TRUE(upd.errors().empty());
    // With net 0 and an empty pause, CelkCasS is the plain DATEDIFF, and Dokonceno is 1.
    closeTask(0, "", "GETDATE()", 1);
    // All four journal rows are now linked.
    EXPECT_EQ(value("SELECT COUNT(*) FROM GTabExtEvidenceUkolu WHERE IDKolegy IS NULL"), "0");
}

// Journal rows by ID: 1 starts TabZakazka 2 type 3, 2 closes it, 3 starts TabZakazka 3 type 4, 4
// closes it, and 5 starts TabZakazka 2 type 3 again, left open. Akce=10 keeps rows 1, 3 and 5.
// Rows 1 and 5 share a group whose max(G.ID) is 5, so that group's Poznamka comes from row 5.
// Ordering by ID desc puts 12 (ID 5) before 123 (ID 3).
TEST_F(ProductStatements, RecentTasksGroupsNewestFirst) {
    createJournal();
    startTask("  VALUES(10, 2, NULL, NULL, NULL, NULL, 3, 0, N'stará', SUSER_SNAME(), GETDATE())");
    closeTask(0, "", "GETDATE()", 0);
    startTask("  VALUES(10, 3, NULL, NULL, NULL, NULL, 4, 0, N'jiná', SUSER_SNAME(), GETDATE())");
    closeTask(0, "", "GETDATE()", 0);
    startTask("  VALUES(10, 2, NULL, NULL, NULL, NULL, 3, 0, N'nová', SUSER_SNAME(), GETDATE())");
    auto r = run(lines({"select top 10 w.* ", "  from ", "  (SELECT Z.CisloZakazky, Znazev=Z.nazev, ",
                        "          KZ.RegCis, KZ.nazev1, ", "          CO.CisloOrg, CONazev=CO.nazev, ",
                        "          S.Cislo, S.nazev, ", "          NOCislo=NO.CisloZakazky, NONazev=NO.nazev, ",
                        "          G.TypCinnosti, ID=max(G.ID), Poznamka=(select CONVERT(NVARCHAR(2000),Poznamka) from GTabExtEvidenceUkolu where id=max(G.ID)), KZID=KZ.ID /*MAX(CONVERT(NVARCHAR(2000),G.Poznamka))*/ ",
                        "     FROM GTabExtEvidenceUkolu G ", "     LEFT OUTER JOIN TabZakazka Z ON (Z.ID=G.IDZakazka) ",
                        "     LEFT OUTER JOIN TabKmenZbozi KZ ON (KZ.ID=G.IDKmenZbozi) ",
                        "     LEFT OUTER JOIN TabCisOrg CO ON (CO.ID=G.IDOrg) ",
                        "     LEFT OUTER JOIN TabStrom S on (S.ID=G.IDStredisko) ",
                        "     left outer join TabZakazka NO on NO.ID=G.IDNO", "     WHERE G.Akce=10 and G.Autor=SUSER_SNAME()",
                        "     group by Z.CisloZakazky, Z.nazev, ", "              KZ.RegCis, KZ.nazev1, KZ.ID, ",
                        "              CO.CisloOrg, CO.nazev, ", "              S.Cislo, S.nazev, ",
                        "              NO.CisloZakazky, NO.nazev, ", "              G.TypCinnosti) w ",
                        "  order by w.ID desc "}));
    ASSERT_TRUE(r.errors().empty()) << r.errors()[0].text;
    ASSERT_EQ(r.results.size(), 1u);
    const auto& rs = r.results[0];
    // Columns aliased with = keep their alias names. CONVERT gives Poznamka the type
    // nvarchar(2000), although the stored column is NText.
    ASSERT_EQ(rs.columns.size(), 14u);
    EXPECT_EQ(rs.columns[1].name, "Znazev");
    EXPECT_EQ(rs.columns[12].name, "Poznamka");
    EXPECT_EQ(rs.columns[12].type, sim::Type::NVarChar);
    EXPECT_EQ(rs.columns[12].maxChars, 2000);
    ASSERT_EQ(rs.rows.size(), 2u);
    EXPECT_EQ(text(rs.rows[0][0]), "12");
    EXPECT_EQ(text(rs.rows[0][12]), "nová");
    EXPECT_EQ(text(rs.rows[1][0]), "123");
    EXPECT_EQ(text(rs.rows[1][12]), "jiná");
}

TEST_F(ProductStatements, SelectionDialogAndLookups) {
    auto dialog = column("SELECT Z.ID, Z.CisloZakazky, Z.Nazev, CO.Firma FROM TabZakazka Z LEFT OUTER JOIN TabCisOrg CO ON (CO.CisloOrg=Z.Prijemce)  WHERE (Z.JeProjekt=0 AND Z.Ukonceno=0) AND CisloZakazky LIKE N'12%' ORDER BY CisloZakazky");
    // P1 is a project and is filtered out. LIKE N'12%' matches both 12 and 123, IDs 2 and 3. The
    // organisation join is on CisloOrg = Prijemce, not on ID.
    EXPECT_EQ(dialog, (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(column("SELECT ID FROM TabZakazka WHERE (JeProjekt=0 AND Ukonceno=0) AND CisloZakazky=N'12'"),
              std::vector<std::string>{"2"});
    // The subquery yields P1, and only row 12 has P1 as its NadrizenaZak.
    EXPECT_EQ(column("SELECT ID FROM TabZakazka WHERE (JeProjekt=0 AND Ukonceno=0 AND NadrizenaZak=(select CisloZakazky from TabZakazka where ID=1)) AND CisloZakazky LIKE N'1%'"),
              std::vector<std::string>{"2"});
    // LIKE N'SKLAD%' matches Sklad, so the comparison ignores case.
    EXPECT_EQ(column("SELECT ID, Cislo, Nazev FROM TabStrom WHERE ID in (select ID from TabStrom_ext where _promorvadel=1) AND Nazev LIKE N'SKLAD%' ORDER BY Nazev"),
              std::vector<std::string>{"1"});
    auto refill = run("SELECT Z.CisloZakazky, Z.Nazev, CO.ID   FROM TabZakazka Z     LEFT OUTER JOIN TabCisOrg CO ON (CO.CisloOrg=Z.Prijemce)   WHERE Z.ID=3 AND Z.JeProjekt=0");
    ASSERT_EQ(refill.results[0].rows.size(), 1u);
    // Row 3 has Prijemce 200, the CisloOrg of the TabCisOrg row with ID 2.
    EXPECT_EQ(text(refill.results[0].rows[0][2]), "2");
    // The order-name lookup's filter names a column both tables have.
    auto amb = run("SELECT Z.ID, Z.Nazev, Z.CisloZakazky, CO.Firma FROM TabZakazka Z LEFT OUTER JOIN TabCisOrg CO ON (CO.CisloOrg=Z.Prijemce)  WHERE (Z.JeProjekt=0 AND Z.Ukonceno=0) AND nazev LIKE N'H%' ORDER BY nazev");
    ASSERT_EQ(amb.errors().size(), 1u);
    // Nazev exists in both TabZakazka and TabCisOrg, so the unqualified name raises 209.
    EXPECT_EQ(amb.errors()[0].number, 209);
}

TEST_F(ProductStatements, SessionHelpers) {
    EXPECT_EQ(value("IF EXISTS(SELECT * FROM TabStrom ) SELECT 1 ELSE SELECT 0"), "1");
    EXPECT_EQ(value("IF EXISTS(SELECT * FROM TabStrom WHERE Cislo=N'nic') SELECT 1 ELSE SELECT 0"), "0");
    auto create = run("CREATE TABLE #Vyber (ID int)\rINSERT INTO #Vyber VALUES (1)");
    EXPECT_TRUE(create.errors().empty());
    // The temp table is found under its tempdb.. name from the same session that created it.
    EXPECT_EQ(existSqlObject("tempdb..#Vyber"), "1");
    auto drop = run("IF OBJECT_ID(N'tempdb..#Vyber') IS NOT NULL BEGIN DROP TABLE #Vyber END");
    EXPECT_TRUE(drop.errors().empty());
    EXPECT_EQ(existSqlObject("tempdb..#Vyber"), "0");
    // Dropping again is a no-op.
    EXPECT_TRUE(run("IF OBJECT_ID(N'tempdb..#Vyber') IS NOT NULL BEGIN DROP TABLE #Vyber END").errors().empty());
}

// runScript creates the procedure, with @Text defaulting to N'x'. Called with @Text it's, P
// returns @ID + 1 = 6, which lands in both @ret and statuses. Called with only 7, positionally,
// @Text keeps its default and P returns 0.
TEST_F(ProductStatements, ProcedureCallWithReturnStatus) {
    engine->runScript("CREATE PROCEDURE dbo.P @ID int, @Text nvarchar(50) = N'x'\nAS\nIF @Text = N'it''s' RETURN @ID + 1\nRETURN 0\n");
    auto r = run("DECLARE @ret integer\r\nEXEC @ret=P @ID=5, @Text=N'it''s'\r\nSELECT @ret");
    ASSERT_TRUE(r.errors().empty()) << r.errors()[0].text;
    EXPECT_EQ(text(r.scalar()), "6");
    EXPECT_EQ(r.statuses, std::vector<int32_t>{6});
    EXPECT_EQ(value("DECLARE @ret integer\r\nEXEC @ret=P 7\r\nSELECT @ret"), "0");
}

}  // namespace
}  // namespace simtest
