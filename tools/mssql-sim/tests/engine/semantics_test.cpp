// Where SQL Server and SQLite differ: text comparison and order, datetime reading and rounding,
// bit, integer arithmetic, truncation, NULL rules and result column types.
#include "recording_sink.h"

#include <ostream>

namespace simtest {
namespace {

// A plain fixture for tests that need several steps on one session.
class Semantics : public EngineFixture {};

// A one-batch case: the first value of the batch's last result set, rendered by text(), must equal
// `expected`.
struct ValueCase {
    const char* batch;
    const char* expected;
};

class ScalarValues : public EngineFixture, public ::testing::WithParamInterface<ValueCase> {};

// value() fails the test on any error message and yields "<no row>" for an empty result, so a case
// fails on a wrong value, an error or a missing row. The batch is printed as context.
TEST_P(ScalarValues, MatchSqlServer) { EXPECT_EQ(value(GetParam().batch), GetParam().expected) << GetParam().batch; }

// Equality and LIKE ignore case but not accents, and trailing blanks are ignored by = and by LEN.
// For example, CASE N'b' matches WHEN N'B ' because both case and trailing blanks are ignored.
// NULL concatenated with text gives NULL.
INSTANTIATE_TEST_SUITE_P(
    Text, ScalarValues,
    ::testing::Values(
        ValueCase{"SELECT CASE WHEN N'abc' = N'ABC' THEN 1 ELSE 0 END", "1"},          // case-insensitive
        ValueCase{"SELECT CASE WHEN N'čaj' = N'CAJ' THEN 1 ELSE 0 END", "0"},          // accent-sensitive
        ValueCase{"SELECT CASE WHEN N'Čaj' = N'čAJ' THEN 1 ELSE 0 END", "1"},
        ValueCase{"SELECT CASE WHEN N'abc  ' = N'abc' THEN 1 ELSE 0 END", "1"},        // trailing blanks
        ValueCase{"SELECT CASE WHEN N'abc' < N'ABD' THEN 1 ELSE 0 END", "1"},
        ValueCase{"SELECT CASE WHEN N'Žluť' LIKE N'žl%' THEN 1 ELSE 0 END", "1"},
        ValueCase{"SELECT CASE WHEN N'Zluť' LIKE N'žl%' THEN 1 ELSE 0 END", "0"},
        ValueCase{"SELECT CASE WHEN N'a_c' LIKE N'A[_]C' THEN 1 ELSE 0 END", "1"},
        ValueCase{"SELECT CASE WHEN N'abc' LIKE N'a_c' THEN 1 ELSE 0 END", "1"},
        ValueCase{"SELECT CASE WHEN N'abc' LIKE N'[^a]%' THEN 1 ELSE 0 END", "0"},
        ValueCase{"SELECT UPPER(N'příliš žluťoučký')", "PŘÍLIŠ ŽLUŤOUČKÝ"},
        ValueCase{"SELECT LEN(N'kůň  ')", "3"},
        ValueCase{"SELECT LTRIM(RTRIM(N'  x  ')) + N'|'", "x|"},
        ValueCase{"SELECT N'a' + NULL", "NULL"},
        ValueCase{"SELECT CONVERT(NVARCHAR(3), N'abcdef')", "abc"},
        ValueCase{"SELECT CAST(42 AS nvarchar(10)) + N'x'", "42x"},
        ValueCase{"SELECT ISNULL(NULL, N'd')", "d"},
        ValueCase{"SELECT CASE N'b' WHEN N'A' THEN 1 WHEN N'B ' THEN 2 ELSE 3 END", "2"},
        ValueCase{"SELECT COALESCE(NULL, NULL, 3)", "3"}));

// Integer division truncates toward zero (-7/2 is -3). Text N'5' plus an int gives an int. A bit
// turns any nonzero value into 1. Assigning 2.9 to an int keeps 2. Any comparison with NULL is
// unknown, so neither the test nor its NOT takes the THEN branch.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ScalarValues,
    ::testing::Values(ValueCase{"SELECT 7/2", "3"}, ValueCase{"SELECT -7/2", "-3"}, ValueCase{"SELECT 7/2.0", "3.500000"},
                      ValueCase{"SELECT 7 % 3", "1"}, ValueCase{"SELECT N'5' + 1", "6"},
                      ValueCase{"DECLARE @b bit SET @b = -1 SELECT @b", "1"},
                      ValueCase{"DECLARE @b bit SET @b = 0 SELECT @b", "0"},
                      ValueCase{"DECLARE @i int SET @i = 2.9 SELECT @i", "2"},
                      ValueCase{"SELECT CASE WHEN NULL = NULL THEN 1 ELSE 0 END", "0"},
                      ValueCase{"SELECT CASE WHEN NULL <> 1 THEN 1 ELSE 0 END", "0"},
                      ValueCase{"SELECT CASE WHEN NOT (NULL = 1) THEN 1 ELSE 0 END", "0"}));

// text() prints every decimal of the result's scale, so the expected strings show the scale.
// 12.345 cast to scale 2 rounds half away from zero to 12.35, or -12.35 for the negative. ROUND
// keeps scale 3, giving 2.680. Division by 4.0 and AVG show six decimals. COALESCE(NULL, 2, 1.5)
// takes the decimal type, so 2 prints as "2.0".
INSTANTIATE_TEST_SUITE_P(
    Decimals, ScalarValues,
    ::testing::Values(ValueCase{"SELECT CAST(12.345 AS decimal(10,2))", "12.35"},
                      ValueCase{"SELECT CAST(-12.345 AS numeric(10,2))", "-12.35"},  // half away from zero
                      ValueCase{"SELECT ROUND(CAST(2.675 AS decimal(5,3)), 2)", "2.680"},
                      ValueCase{"SELECT ROUND(1250, -2)", "1300"},
                      ValueCase{"SELECT 0.1 + 0.2", "0.3"},
                      ValueCase{"SELECT 1.10 * 3", "3.30"},
                      ValueCase{"SELECT 10 / 4.0", "2.500000"},
                      ValueCase{"SELECT CAST(10 AS decimal(5,2)) / 3", "3.3333333333333"},
                      ValueCase{"SELECT CAST(7.5 AS decimal(4,1)) % 2", "1.5"},
                      ValueCase{"SELECT CAST(2.7 AS int)", "2"},  // truncated, not rounded
                      ValueCase{"SELECT CAST(CAST(1.5 AS decimal(4,2)) AS nvarchar(10)) + N'|'", "1.50|"},
                      ValueCase{"SELECT CAST(N' 12.5 ' AS decimal(5,1))", "12.5"},
                      ValueCase{"SELECT FLOOR(CAST(-1.5 AS decimal(3,1)))", "-2"},
                      ValueCase{"DECLARE @d decimal(9,2) = 1.005 SELECT @d", "1.01"},
                      ValueCase{"CREATE TABLE #m (x decimal(10,2)) INSERT #m VALUES (0.1), (0.2), (0.35) "
                                "SELECT SUM(x) FROM #m", "0.65"},
                      ValueCase{"CREATE TABLE #m (x decimal(10,2)) INSERT #m VALUES (1), (2) SELECT AVG(x) FROM #m",
                                "1.500000"},
                      ValueCase{"SELECT CASE WHEN 1.0 = 1 THEN 1 ELSE 0 END", "1"},
                      ValueCase{"SELECT COALESCE(NULL, 2, 1.5)", "2.0"}));

// Built-ins ERP statements use, beyond those the product sends itself.
INSTANTIATE_TEST_SUITE_P(
    Builtins, ScalarValues,
    ::testing::Values(ValueCase{"SELECT REPLICATE(N'ab', 3)", "ababab"},
                      ValueCase{"SELECT REPLICATE(N'ab', -1)", "NULL"},
                      ValueCase{"SELECT LEN(REPLICATE(N'x', 5000))", "4000"},  // non-max stops at 8000 bytes
                      ValueCase{"SELECT LEN(REPLICATE(CAST(N'x' AS nvarchar(max)), 5000))", "5000"},
                      ValueCase{"SELECT DATALENGTH(N'kůň ')", "8"},  // trailing blanks count, 2 bytes each
                      ValueCase{"SELECT DATALENGTH('abc')", "3"},
                      ValueCase{"SELECT DATALENGTH(CAST(1 AS bigint))", "8"},
                      ValueCase{"SELECT DATALENGTH(CAST(NULL AS int))", "NULL"},
                      ValueCase{"SELECT SPACE(2) + N'|'", "  |"},
                      ValueCase{"SELECT REVERSE(N'kůň')", "ňůk"},
                      ValueCase{"SELECT STUFF(N'abcdef', 2, 3, N'XY')", "aXYef"},
                      ValueCase{"SELECT STUFF(N'abc', 5, 1, N'X')", "NULL"},
                      ValueCase{"SELECT PATINDEX(N'%[0-9]%', N'ab12')", "3"},
                      ValueCase{"SELECT PATINDEX(N'b%', N'ab')", "0"},
                      ValueCase{"SELECT ASCII('A')", "65"},
                      ValueCase{"SELECT UNICODE(N'ž')", "382"},
                      ValueCase{"SELECT CHAR(65) + NCHAR(382)", "Až"},
                      ValueCase{"SELECT STR(123.456, 8, 2)", "  123.46"},
                      ValueCase{"SELECT STR(12345678, 5)", "*****"},
                      ValueCase{"SELECT QUOTENAME(N'a]b')", "[a]]b]"},
                      ValueCase{"SELECT QUOTENAME(N'it''s', N'''')", "'it''s'"},
                      ValueCase{"SELECT CONCAT_WS(N'-', N'a', NULL, N'b')", "a-b"},
                      ValueCase{"SELECT DATENAME(month, '20240105') + N' ' + DATENAME(weekday, '20240105')", "January Friday"},
                      ValueCase{"SELECT DATETIMEFROMPARTS(2024, 1, 5, 10, 15, 0, 500)", "2024-01-05 10:15:00.500"},
                      ValueCase{"SELECT ISDATE('20240231')", "0"},
                      ValueCase{"SELECT ISNUMERIC(N' -12.5 ') + ISNUMERIC(N'1e')", "1"},
                      ValueCase{"SELECT POWER(2, 10)", "1024"},
                      ValueCase{"SELECT POWER(2.5, 2)", "6.3"},  // decimal(38,1): the first argument's scale
                      ValueCase{"SELECT SQRT(16) + LOG10(1000) + EXP(0) + SQUARE(2)", "12"},
                      ValueCase{"SELECT USER_NAME()", "dbo"}));

INSTANTIATE_TEST_SUITE_P(
    Dates, ScalarValues,
    ::testing::Values(
        ValueCase{"SET DATEFORMAT dmy SELECT CAST('05.01.2024 10:15:00' AS datetime)", "2024-01-05 10:15:00.000"},
        ValueCase{"SET DATEFORMAT mdy SELECT CAST('05.01.2024 10:15:00' AS datetime)", "2024-05-01 10:15:00.000"},
        ValueCase{"SET DATEFORMAT ymd SELECT CAST('2024/01/05' AS datetime)", "2024-01-05 00:00:00.000"},
        ValueCase{"SET DATEFORMAT dmy SELECT CAST('2024-01-05' AS datetime)", "2024-05-01 00:00:00.000"},
        ValueCase{"SET DATEFORMAT dmy SELECT CAST('2024-01-05 10:15:00.000' AS datetime)", "2024-05-01 10:15:00.000"},
        ValueCase{"SET DATEFORMAT dmy DECLARE @d datetime SET @d = '20240105' SELECT DATEDIFF(day, @d, '20240107')", "2"},
        ValueCase{"SET DATEFORMAT dmy SELECT CAST('20240105 10:15:00.123' AS datetime)", "2024-01-05 10:15:00.123"},
        ValueCase{"SET DATEFORMAT mdy SELECT CAST('20240105' AS datetime)", "2024-01-05 00:00:00.000"},
        ValueCase{"SET DATEFORMAT dmy SELECT CAST('2024-01-05T10:15:00' AS datetime)", "2024-01-05 10:15:00.000"},
        ValueCase{"SELECT CAST('20240105 10:00:00.001' AS datetime)", "2024-01-05 10:00:00.000"},
        ValueCase{"SELECT CAST('20240105 10:00:00.002' AS datetime)", "2024-01-05 10:00:00.003"},
        ValueCase{"SELECT CAST('20240105 10:00:00.005' AS datetime)", "2024-01-05 10:00:00.007"},
        ValueCase{"SELECT CAST('20240105 23:59:59.999' AS datetime)", "2024-01-06 00:00:00.000"},
        ValueCase{"SELECT DATEDIFF(day, '20240105 23:59:59', '20240106 00:00:01')", "1"},
        ValueCase{"SELECT DATEDIFF(hour, '20240105 10:59:59', '20240105 11:00:00')", "1"},
        ValueCase{"SELECT DATEDIFF(minute, '20240105 10:00:59', '20240105 10:01:00')", "1"},
        ValueCase{"SELECT DATEDIFF(second, '20240105 10:00:00.997', '20240105 10:00:01.000')", "1"},
        ValueCase{"SELECT DATEDIFF(second, '20240105 10:00:01', '20240105 10:00:00')", "-1"},
        ValueCase{"SELECT DATEADD(day, 1, '20240131')", "2024-02-01 00:00:00.000"},
        ValueCase{"SELECT CONVERT(nvarchar(10), CAST('20240105 10:15' AS datetime), 104)", "05.01.2024"},
        ValueCase{"SELECT CONVERT(nvarchar(30), CAST('20240105 10:15' AS datetime), 120)", "2024-01-05 10:15:00"},
        ValueCase{"SELECT CONVERT(nvarchar(30), CAST('20240105 22:15' AS datetime))", "Jan  5 2024 10:15PM"},
        ValueCase{"SELECT DATEADD(month, 1, '20240131')", "2024-02-29 00:00:00.000"}));

// The expected order treats "ch" as one letter sorted after h, č after c and ř after r, and
// ignores case, so cukr sorts before Cyril.
TEST_F(Semantics, CzechOrderingOfTextColumns) {
    run("CREATE TABLE Slova (S nvarchar(20))\n"
        "INSERT INTO Slova VALUES (N'chata'), (N'hrad'), (N'cukr'), (N'čaj'), (N'Ivan'), (N'Cyril'), (N'řeka'), (N'rak')");
    EXPECT_EQ(column("SELECT S FROM Slova ORDER BY S"),
              (std::vector<std::string>{"cukr", "Cyril", "čaj", "hrad", "chata", "Ivan", "rak", "řeka"}));
    // Ordering by an alias uses the same rule, so řeka comes first in descending order.
    EXPECT_EQ(column("SELECT S AS x FROM Slova ORDER BY x DESC")[0], "řeka");
    // Ordering by position 1 over UPPER(S) keeps the same order, so the fourth row is HRAD.
    EXPECT_EQ(column("SELECT UPPER(S) FROM Slova ORDER BY 1")[3], "HRAD");
    // MAX follows the collation too, not code point order.
    EXPECT_EQ(value("SELECT MAX(S) FROM Slova"), "řeka");
}

// A key lookup, primary-key uniqueness and UNION's duplicate removal all use the same comparison,
// which ignores case and trailing blanks.
TEST_F(Semantics, TextEqualityUsesCollationInJoinsGroupsAndKeys) {
    run("CREATE TABLE A (K nvarchar(10) PRIMARY KEY, V int)\n"
        "INSERT INTO A VALUES (N'Abc', 1)");
    EXPECT_EQ(value("SELECT V FROM A WHERE K = N'ABC  '"), "1");
    // N'aBC' collides with the stored N'Abc' and raises 2627.
    auto dup = run("INSERT INTO A VALUES (N'aBC', 2)");
    ASSERT_EQ(dup.errors().size(), 1u);
    EXPECT_EQ(dup.errors()[0].number, 2627);
    // UNION keeps one row for N'Abc' and N'abc', so the count is 1.
    EXPECT_EQ(value("SELECT COUNT(*) FROM (SELECT K FROM A UNION SELECT N'abc') x"), "1");
}

// Inserted text is converted under dmy, and .005 is stored as .007, as the ordered column shows.
TEST_F(Semantics, DatetimeColumnsConvertTextAndRound) {
    run("SET DATEFORMAT dmy CREATE TABLE T (D datetime NULL)\n"
        "INSERT INTO T VALUES ('31.12.2023 23:59:59'), (N'20240101 00:00:00.005')");
    EXPECT_EQ(column("SELECT D FROM T ORDER BY D"),
              (std::vector<std::string>{"2023-12-31 23:59:59.000", "2024-01-01 00:00:00.007"}));
    // '1.1.2024' is read as midnight, so only the .007 row lies after it.
    EXPECT_EQ(value("SET DATEFORMAT dmy SELECT COUNT(*) FROM T WHERE D > '1.1.2024'"), "1");
    // The BETWEEN ends at midnight of 1.1.2024, so it holds only the 2023 row.
    EXPECT_EQ(value("SET DATEFORMAT dmy SELECT COUNT(*) FROM T WHERE D BETWEEN '31.12.2023' AND '1.1.2024'"), "1");
    auto bad = run("SET DATEFORMAT mdy INSERT INTO T VALUES ('31.12.2023')");
    ASSERT_EQ(bad.errors().size(), 1u);
    EXPECT_EQ(bad.errors()[0].number, 242);  // month 31 under mdy: out of range
}

// Each inserted value takes its column's type: 5 into bit reads back 1, N'12' into int reads back
// 12, and 123 into nvarchar reads back "123".
TEST_F(Semantics, ValuesStoredInTypedColumns) {
    run("CREATE TABLE T (B bit NULL, I int NULL, S nvarchar(5) NULL, N ntext NULL)\n"
        "INSERT INTO T VALUES (5, N'12', 123, N'long text')");
    auto r = run("SELECT B, I, S, N FROM T");
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(text(r.results[0].rows[0][0]), "1");
    EXPECT_EQ(text(r.results[0].rows[0][1]), "12");
    EXPECT_EQ(text(r.results[0].rows[0][2]), "123");
    // Six characters into nvarchar(5) raise 8152 at severity 16.
    auto trunc = run("INSERT INTO T (S) VALUES (N'123456')");
    ASSERT_EQ(trunc.errors().size(), 1u);
    EXPECT_EQ(trunc.errors()[0].number, 8152);
    EXPECT_EQ(trunc.errors()[0].severity, 16);
    EXPECT_TRUE(run("INSERT INTO T (S) VALUES (N'12345   ')").errors().empty());  // only blanks cut
    // At least one stored value grows past five characters (for example "123" becomes "123xyz"),
    // so the UPDATE raises a single 8152.
    auto upd = run("UPDATE T SET S = S + N'xyz'");
    ASSERT_EQ(upd.errors().size(), 1u);
    EXPECT_EQ(upd.errors()[0].number, 8152);
}

// Columns report their declared types, and nvarchar reports its length.
TEST_F(Semantics, ResultColumnTypes) {
    run("CREATE TABLE T (I int, B bit, F float, D datetime, S nvarchar(40), N ntext, BI bigint)");
    auto t = run("SELECT I, B, F, D, S, N, BI FROM T");
    ASSERT_EQ(t.results.size(), 1u);
    const auto& c = t.results[0].columns;
    EXPECT_EQ(c[0].type, sim::Type::Int);
    EXPECT_EQ(c[1].type, sim::Type::Bit);
    EXPECT_EQ(c[2].type, sim::Type::Float);
    EXPECT_EQ(c[3].type, sim::Type::DateTime);
    EXPECT_EQ(c[4].type, sim::Type::NVarChar);
    EXPECT_EQ(c[4].maxChars, 40);
    EXPECT_EQ(c[5].type, sim::Type::NText);
    EXPECT_EQ(c[6].type, sim::Type::BigInt);
    // Literals get derived types: N'abc' is nvarchar of length 3, and SUSER_SNAME() reports 128
    // characters. COUNT(*) over the empty table still returns one Int column named by its alias.
    auto lit = run("SELECT 1 AS a, N'abc' AS b, GETDATE() AS c, SUSER_SNAME() AS d, COUNT(*) AS e FROM T");
    const auto& l = lit.results[0].columns;
    EXPECT_EQ(l[0].type, sim::Type::Int);
    EXPECT_EQ(l[1].type, sim::Type::NVarChar);
    EXPECT_EQ(l[1].maxChars, 3);
    EXPECT_EQ(l[2].type, sim::Type::DateTime);
    EXPECT_EQ(l[3].maxChars, 128);
    EXPECT_EQ(l[4].type, sim::Type::Int);
    EXPECT_EQ(l[4].name, "e");
    // A SET statement produces no result set.
    EXPECT_TRUE(run("SET NOCOUNT ON").results.empty());
}

// IDENTITY(seed, increment): the first row gets the seed, each next one the last value plus the
// increment, whatever happened to the rows since. Every case works on
// T (ID int IDENTITY(...) PRIMARY KEY, N int): the IDs ordered by N, then SCOPE_IDENTITY() and
// IDENT_CURRENT('T') after the inserts.
struct IdentityCase {
    // Pasted into CREATE TABLE between the column type and PRIMARY KEY.
    const char* identity;  // the column's IDENTITY clause
    const char* batch;     // inserts and whatever else the case needs
    // The expected IDs in N order, as rendered by text().
    std::vector<std::string> ids;
    // Expected text of SCOPE_IDENTITY() after the batch; "NULL" when this session inserted
    // nothing.
    const char* scopeIdentity;
    const char* identCurrent;
    // Zero means the batch must raise no error.
    int error = 0;  // the error the batch gives, if any
};

// Shows the clause and the batch as the case's description in gtest output.
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.identity << ": " << c.batch; }

class Identity : public EngineFixture, public ::testing::WithParamInterface<IdentityCase> {};

// Each case gets a new fixture, so SetUp builds a fresh engine and T never carries rows between
// cases.
TEST_P(Identity, SeedAndIncrement) {
    const IdentityCase& c = GetParam();
    const std::string table = std::string("CREATE TABLE T (ID int ") + c.identity + " PRIMARY KEY, N int NULL)";
    ASSERT_TRUE(run(table).errors().empty()) << table;
    const auto r = run(c.batch);
    // When an error is expected, the checks still go on, so the identity state after the failure
    // is verified too.
    ASSERT_EQ(r.errors().size(), c.error ? 1u : 0u) << c.batch;
    if (c.error) {
        EXPECT_EQ(r.errors()[0].number, c.error);
    }
    EXPECT_EQ(column("SELECT ID FROM T ORDER BY N"), c.ids) << c.batch;
    // In the last case nothing is inserted: SCOPE_IDENTITY() stays NULL while IDENT_CURRENT
    // already reports the seed 7.
    EXPECT_EQ(column("SELECT SCOPE_IDENTITY() UNION ALL SELECT IDENT_CURRENT('dbo.T')"),
              (std::vector<std::string>{c.scopeIdentity, c.identCurrent}))
        << c.batch;
}

// Example: IDENTITY(100, 10) with three rows gives 100, 110 and 120. After DELETE the next value
// is 120, because 100 and 110 were used, and after TRUNCATE the count restarts at the seed. An
// explicit 500 moves the next value to 510, and with a negative increment an explicit 50 leads to
// 49. The failed CAST raises 245 and keeps 10 as the last value. Bare IDENTITY counts from 1 by 1.
INSTANTIATE_TEST_SUITE_P(
    Tables, Identity,
    ::testing::Values(
        IdentityCase{"IDENTITY(1, 1)", "INSERT INTO T (N) VALUES (1), (2)", {"1", "2"}, "2", "2"},
        IdentityCase{"IDENTITY", "INSERT INTO T (N) VALUES (1)", {"1"}, "1", "1"},
        IdentityCase{"IDENTITY(100, 10)", "INSERT INTO T (N) VALUES (1), (2), (3)", {"100", "110", "120"}, "120", "120"},
        IdentityCase{"IDENTITY(5, -1)", "INSERT INTO T (N) VALUES (1) INSERT INTO T (N) VALUES (2) INSERT T VALUES (3)",
                     {"5", "4", "3"}, "3", "3"},
        IdentityCase{"IDENTITY(-10, -5)", "INSERT INTO T (N) SELECT 1 UNION ALL SELECT 2", {"-10", "-15"}, "-15", "-15"},
        IdentityCase{"IDENTITY(0, 1)", "INSERT INTO T (N) VALUES (1), (2)", {"0", "1"}, "1", "1"},
        IdentityCase{"IDENTITY(+1000, 7)", "INSERT INTO T DEFAULT VALUES INSERT INTO T DEFAULT VALUES",
                     {"1000", "1007"}, "1007", "1007"},
        // Deleted values are not given out again; TRUNCATE starts at the seed.
        IdentityCase{"IDENTITY(100, 10)", "INSERT INTO T (N) VALUES (1), (2) DELETE FROM T INSERT INTO T (N) VALUES (3)",
                     {"120"}, "120", "120"},
        IdentityCase{"IDENTITY(100, -10)", "INSERT INTO T (N) VALUES (1), (2) TRUNCATE TABLE T INSERT INTO T (N) VALUES (3)",
                     {"100"}, "100", "100"},
        // An explicit value beyond the last one moves the sequence on.
        IdentityCase{"IDENTITY(100, 10)",
                     "SET IDENTITY_INSERT T ON INSERT INTO T (ID, N) VALUES (500, 1) SET IDENTITY_INSERT T OFF "
                     "INSERT INTO T (N) VALUES (2)",
                     {"500", "510"}, "510", "510"},
        IdentityCase{"IDENTITY(100, -1)",
                     "SET IDENTITY_INSERT T ON INSERT INTO T (ID, N) VALUES (50, 1) SET IDENTITY_INSERT T OFF "
                     "INSERT INTO T (N) VALUES (2)",
                     {"50", "49"}, "49", "49"},
        // A failed insert leaves the sequence where it was.
        IdentityCase{"IDENTITY(10, 10)", "INSERT INTO T (N) VALUES (1) INSERT INTO T (N) VALUES (CAST(N'x' AS int))",
                     {"10"}, "10", "10", 245},
        IdentityCase{"IDENTITY(7, 3)", "", {}, "NULL", "7"}));

// Each session has its own #t with its own sequence: IDs 10 and 20 here, and -1 in the other
// session.
TEST_F(Semantics, IdentityOfTempTablesAndOtherSessions) {
    auto other = open("other");
    run("CREATE TABLE #t (ID bigint IDENTITY(10, 10), N int) INSERT INTO #t (N) VALUES (1), (2)");
    run("CREATE TABLE #t (ID int IDENTITY(-1, -1), N int) INSERT INTO #t (N) VALUES (1)", other.get());
    EXPECT_EQ(column("SELECT ID FROM #t ORDER BY N"), (std::vector<std::string>{"10", "20"}));
    EXPECT_EQ(value("SELECT ID FROM #t", other.get()), "-1");
    // IDENT_CURRENT sees what any session gave out; SCOPE_IDENTITY only the session's own.
    run("CREATE TABLE S (ID int IDENTITY(100, 5), N int)");
    run("INSERT INTO S (N) VALUES (1), (2)", other.get());
    // The other session's inserts into S (100 and 105) show up in IDENT_CURRENT here.
    EXPECT_EQ(value("SELECT IDENT_CURRENT('S')"), "105");
    // SCOPE_IDENTITY() still reports 20 from this session's own #t insert.
    EXPECT_EQ(value("SELECT SCOPE_IDENTITY()"), "20");
    EXPECT_EQ(value("SELECT IDENT_CURRENT('NoSuchTable')"), "NULL");
    // A new table of the same name starts again.
    run("DROP TABLE S CREATE TABLE S (ID int IDENTITY(1, 2), N int) INSERT INTO S (N) VALUES (1)");
    // Dropping and recreating S restarts at the new seed 1.
    EXPECT_EQ(value("SELECT IDENT_CURRENT('S')"), "1");
}

}  // namespace
}  // namespace simtest
