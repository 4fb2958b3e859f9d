// Where SQL Server and SQLite differ: text comparison and order, datetime reading and rounding,
// bit, integer arithmetic, truncation, NULL rules and result column types.
#include "recording_sink.h"

namespace simtest {
namespace {

class Semantics : public EngineFixture {};

struct ValueCase {
    const char* batch;
    const char* expected;
};

class ScalarValues : public EngineFixture, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ScalarValues, MatchSqlServer) { EXPECT_EQ(value(GetParam().batch), GetParam().expected) << GetParam().batch; }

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

TEST_F(Semantics, CzechOrderingOfTextColumns) {
    run("CREATE TABLE Slova (S nvarchar(20))\n"
        "INSERT INTO Slova VALUES (N'chata'), (N'hrad'), (N'cukr'), (N'čaj'), (N'Ivan'), (N'Cyril'), (N'řeka'), (N'rak')");
    EXPECT_EQ(column("SELECT S FROM Slova ORDER BY S"),
              (std::vector<std::string>{"cukr", "Cyril", "čaj", "hrad", "chata", "Ivan", "rak", "řeka"}));
    EXPECT_EQ(column("SELECT S AS x FROM Slova ORDER BY x DESC")[0], "řeka");
    EXPECT_EQ(column("SELECT UPPER(S) FROM Slova ORDER BY 1")[3], "HRAD");
    EXPECT_EQ(value("SELECT MAX(S) FROM Slova"), "řeka");
}

TEST_F(Semantics, TextEqualityUsesCollationInJoinsGroupsAndKeys) {
    run("CREATE TABLE A (K nvarchar(10) PRIMARY KEY, V int)\n"
        "INSERT INTO A VALUES (N'Abc', 1)");
    EXPECT_EQ(value("SELECT V FROM A WHERE K = N'ABC  '"), "1");
    auto dup = run("INSERT INTO A VALUES (N'aBC', 2)");
    ASSERT_EQ(dup.errors().size(), 1u);
    EXPECT_EQ(dup.errors()[0].number, 2627);
    EXPECT_EQ(value("SELECT COUNT(*) FROM (SELECT K FROM A UNION SELECT N'abc') x"), "1");
}

TEST_F(Semantics, DatetimeColumnsConvertTextAndRound) {
    run("SET DATEFORMAT dmy CREATE TABLE T (D datetime NULL)\n"
        "INSERT INTO T VALUES ('31.12.2023 23:59:59'), (N'20240101 00:00:00.005')");
    EXPECT_EQ(column("SELECT D FROM T ORDER BY D"),
              (std::vector<std::string>{"2023-12-31 23:59:59.000", "2024-01-01 00:00:00.007"}));
    EXPECT_EQ(value("SET DATEFORMAT dmy SELECT COUNT(*) FROM T WHERE D > '1.1.2024'"), "1");
    EXPECT_EQ(value("SET DATEFORMAT dmy SELECT COUNT(*) FROM T WHERE D BETWEEN '31.12.2023' AND '1.1.2024'"), "1");
    auto bad = run("SET DATEFORMAT mdy INSERT INTO T VALUES ('31.12.2023')");
    ASSERT_EQ(bad.errors().size(), 1u);
    EXPECT_EQ(bad.errors()[0].number, 242);  // month 31 under mdy: out of range
}

TEST_F(Semantics, ValuesStoredInTypedColumns) {
    run("CREATE TABLE T (B bit NULL, I int NULL, S nvarchar(5) NULL, N ntext NULL)\n"
        "INSERT INTO T VALUES (5, N'12', 123, N'long text')");
    auto r = run("SELECT B, I, S, N FROM T");
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(text(r.results[0].rows[0][0]), "1");
    EXPECT_EQ(text(r.results[0].rows[0][1]), "12");
    EXPECT_EQ(text(r.results[0].rows[0][2]), "123");
    auto trunc = run("INSERT INTO T (S) VALUES (N'123456')");
    ASSERT_EQ(trunc.errors().size(), 1u);
    EXPECT_EQ(trunc.errors()[0].number, 8152);
    EXPECT_EQ(trunc.errors()[0].severity, 16);
    EXPECT_TRUE(run("INSERT INTO T (S) VALUES (N'12345   ')").errors().empty());  // only blanks cut
    auto upd = run("UPDATE T SET S = S + N'xyz'");
    ASSERT_EQ(upd.errors().size(), 1u);
    EXPECT_EQ(upd.errors()[0].number, 8152);
}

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
    auto lit = run("SELECT 1 AS a, N'abc' AS b, GETDATE() AS c, SUSER_SNAME() AS d, COUNT(*) AS e FROM T");
    const auto& l = lit.results[0].columns;
    EXPECT_EQ(l[0].type, sim::Type::Int);
    EXPECT_EQ(l[1].type, sim::Type::NVarChar);
    EXPECT_EQ(l[1].maxChars, 3);
    EXPECT_EQ(l[2].type, sim::Type::DateTime);
    EXPECT_EQ(l[3].maxChars, 128);
    EXPECT_EQ(l[4].type, sim::Type::Int);
    EXPECT_EQ(l[4].name, "e");
    EXPECT_TRUE(run("SET NOCOUNT ON").results.empty());
}

}  // namespace
}  // namespace simtest
