// Error numbers, classes and lines, and how far each error reaches: the statement, the rest of
// the batch, or (compile errors) the whole batch before anything ran.
#include "recording_sink.h"

namespace simtest {
namespace {

// One parametrized case: the batch to run against a table T that SetUp has just created empty, and
// the single error it must raise, given by its number, its severity and the line it is reported on
// within the batch.
struct ErrorCase {
    const char* name;
    const char* batch;  // runs after: CREATE TABLE T (ID int PRIMARY KEY, S nvarchar(5) NOT NULL, D datetime NULL)
    int number;
    int severity;
    // Counted from 1 at the batch's first line, and blank lines count too. In "keyword" the
    // failing SELECT follows an empty line, so its line is 3.
    int line;
    const char* rowsAfter;  // SELECT COUNT(*) FROM T afterwards: shows what ran before and after the error
};

class Errors : public EngineFixture, public ::testing::WithParamInterface<ErrorCase> {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // T is freshly created for each case, so rowsAfter counts only the rows the case's own
        // batch left behind. If the CREATE reports any error, the case stops here.
        ASSERT_TRUE(run("CREATE TABLE T (ID int PRIMARY KEY, S nvarchar(5) NOT NULL, D datetime NULL)").errors().empty());
    }
};

TEST_P(Errors, NumberClassLineAndReach) {
    const ErrorCase& c = GetParam();
    RecordingSink r = run(c.batch);
    auto errs = r.errors();
    // Exactly one error is allowed. A compile error must not also report later statements, and an
    // error that ends the batch must keep the statements after it from running and failing.
    ASSERT_EQ(errs.size(), 1u) << c.batch;
    EXPECT_EQ(errs[0].number, c.number) << errs[0].text;
    EXPECT_EQ(errs[0].severity, c.severity) << errs[0].text;
    EXPECT_EQ(errs[0].line, c.line) << errs[0].text;
    ASSERT_FALSE(r.dones.empty());
    // Either the final DONE carries the error flag, or the batch went on past the failed statement
    // and produced further DONEs after it.
    EXPECT_TRUE(r.dones.back().error || r.dones.size() > 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM T"), c.rowsAfter) << c.batch;
}

INSTANTIATE_TEST_SUITE_P(
    All, Errors,
    ::testing::Values(
        // Compile errors: nothing of the batch runs.
        ErrorCase{"syntax", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT * FROM T WHERE", 102, 15, 2, "0"},
        ErrorCase{"keyword", "INSERT INTO T VALUES (1, N'a', NULL)\n\nSELECT FROM T", 156, 15, 3, "0"},
        ErrorCase{"unclosed", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT N'abc", 105, 15, 2, "0"},
        ErrorCase{"column", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT Nothing FROM T", 207, 16, 2, "0"},
        ErrorCase{"ambiguous", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT ID FROM T a, T b", 209, 16, 2, "0"},
        ErrorCase{"variable", "INSERT INTO T VALUES (1, N'a', NULL)\nSET @x = 1", 137, 15, 2, "0"},
        ErrorCase{"procedure_body", "CREATE PROCEDURE P @A int AS\nSELECT @A\nSELECT Nothing FROM T", 207, 16, 3, "0"},
        ErrorCase{"not_grouped", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT ID, S FROM T GROUP BY ID", 8120, 16, 2, "0"},
        ErrorCase{"not_aggregated", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT S, COUNT(*) FROM T", 8120, 16, 2, "0"},
        ErrorCase{"star_grouped", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT * FROM T GROUP BY ID, S", 8120, 16, 2, "0"},
        ErrorCase{"aggregate_in_where", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT ID FROM T WHERE COUNT(*) > 1", 147, 15, 2, "0"},
        // ntext (and text) can be neither sorted, grouped, compared nor made DISTINCT.
        ErrorCase{"ntext_sorted", "CREATE TABLE #n (X ntext)\nINSERT INTO T VALUES (1, N'a', NULL)\nSELECT X FROM #n ORDER BY X\nINSERT INTO T VALUES (2, N'c', NULL)",
                  306, 16, 3, "1"},
        ErrorCase{"ntext_grouped", "CREATE TABLE #n (X ntext)\nINSERT INTO T VALUES (1, N'a', NULL)\nSELECT COUNT(*) FROM #n GROUP BY X\nINSERT INTO T VALUES (2, N'c', NULL)",
                  306, 16, 3, "1"},
        ErrorCase{"ntext_compared", "CREATE TABLE #n (X ntext)\nINSERT INTO T VALUES (1, N'a', NULL)\nSELECT 1 FROM #n WHERE X = N'a'\nINSERT INTO T VALUES (2, N'c', NULL)",
                  402, 16, 3, "2"},
        ErrorCase{"ntext_distinct", "CREATE TABLE #n (X ntext)\nINSERT INTO T VALUES (1, N'a', NULL)\nSELECT DISTINCT X FROM #n\nINSERT INTO T VALUES (2, N'c', NULL)",
                  421, 16, 3, "1"},
        ErrorCase{"decimal_overflow", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT CAST(1000 AS decimal(5,2))\nINSERT INTO T VALUES (2, N'c', NULL)",
                  8115, 16, 2, "2"},
        ErrorCase{"decimal_from_text", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT CAST(N'1,5' AS decimal(5,2))\nINSERT INTO T VALUES (2, N'c', NULL)",
                  8114, 16, 2, "1"},
        ErrorCase{"decimal_precision", "INSERT INTO T VALUES (1, N'a', NULL)\nDECLARE @d decimal(39,2)", 2750, 16, 2, "0"},
        // A missing table is found when its statement runs: the batch stops there.
        ErrorCase{"object", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT * FROM Nowhere\nINSERT INTO T VALUES (2, N'b', NULL)",
                  208, 16, 2, "1"},
        // Run-time errors end the statement; the batch goes on.
        ErrorCase{"duplicate", "INSERT INTO T VALUES (1, N'a', NULL)\nINSERT INTO T VALUES (1, N'b', NULL)\nINSERT INTO T VALUES (2, N'c', NULL)",
                  2627, 14, 2, "2"},
        ErrorCase{"notnull", "INSERT INTO T VALUES (1, NULL, NULL)\nINSERT INTO T VALUES (2, N'c', NULL)", 515, 16, 1, "1"},
        ErrorCase{"truncation", "INSERT INTO T VALUES (1, N'abcdef', NULL)\nINSERT INTO T VALUES (2, N'c', NULL)", 8152, 16, 1, "1"},
        ErrorCase{"procedure", "EXEC NoSuchProc\nINSERT INTO T VALUES (2, N'c', NULL)", 2812, 16, 1, "1"},
        ErrorCase{"subquery_rows", "INSERT INTO T VALUES (1, N'a', NULL), (2, N'b', NULL)\nSELECT (SELECT ID FROM T)\nINSERT INTO T VALUES (3, N'c', NULL)",
                  512, 16, 2, "3"},
        ErrorCase{"overflow", "INSERT INTO T VALUES (3000000000, N'a', NULL)\nINSERT INTO T VALUES (2, N'c', NULL)", 8115, 16, 1, "1"},
        ErrorCase{"exists", "CREATE TABLE T (X int)\nINSERT INTO T VALUES (2, N'c', NULL)", 2714, 16, 1, "1"},
        ErrorCase{"statement_undone_in_transaction", "BEGIN TRAN\nINSERT INTO T VALUES (1, N'a', NULL), (2, N'abcdef', NULL)\nINSERT INTO T VALUES (3, N'c', NULL)\nCOMMIT",
                  8152, 16, 2, "1"},
        // Conversion failures and division by zero end the batch.
        ErrorCase{"toint", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT ID FROM T WHERE ID = N'x'\nINSERT INTO T VALUES (2, N'c', NULL)",
                  245, 16, 2, "1"},
        ErrorCase{"todate", "INSERT INTO T VALUES (1, N'a', NULL)\nINSERT INTO T VALUES (3, N'b', 'not a date')\nINSERT INTO T VALUES (2, N'c', NULL)",
                  241, 16, 2, "1"},
        ErrorCase{"date_out_of_range", "INSERT INTO T VALUES (1, N'a', NULL)\nSET DATEFORMAT dmy INSERT INTO T VALUES (3, N'b', N'31.02.2024')\nINSERT INTO T VALUES (2, N'c', NULL)",
                  242, 16, 2, "1"},
        ErrorCase{"divide", "INSERT INTO T VALUES (1, N'a', NULL)\nSELECT 1/0\nINSERT INTO T VALUES (2, N'c', NULL)", 8134, 16, 2, "1"},
        // With XACT_ABORT ON every run-time error ends the batch and rolls the transaction back.
        ErrorCase{"xact_abort", "SET XACT_ABORT ON\nBEGIN TRAN\nINSERT INTO T VALUES (1, N'a', NULL)\nINSERT INTO T VALUES (1, N'b', NULL)\nINSERT INTO T VALUES (2, N'c', NULL)\nCOMMIT",
                  2627, 14, 4, "0"},
        // Without it the transaction survives the failed statement.
        ErrorCase{"no_xact_abort", "BEGIN TRAN\nINSERT INTO T VALUES (1, N'a', NULL)\nINSERT INTO T VALUES (1, N'b', NULL)\nINSERT INTO T VALUES (2, N'c', NULL)\nCOMMIT",
                  2627, 14, 3, "2"}),
    [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// The line counts from the CREATE PROCEDURE line of the batch after GO: CREATE is 1, AS is 2, the
// first INSERT is 3 and the duplicate INSERT is 4. A duplicate key ends only that statement, so
// RETURN 5 still runs and its status is recorded.
TEST_F(EngineFixture, ErrorsInsideProceduresNameTheProcedureAndItsLine) {
    engine->runScript("CREATE TABLE T (ID int PRIMARY KEY)\nGO\nCREATE PROCEDURE Fail\nAS\nINSERT INTO T VALUES (1)\nINSERT INTO T VALUES (1)\nRETURN 5\n");
    auto r = run("EXEC Fail");
    ASSERT_EQ(r.errors().size(), 1u);
    EXPECT_EQ(r.errors()[0].number, 2627);
    EXPECT_EQ(r.errors()[0].procedure, "Fail");
    EXPECT_EQ(r.errors()[0].line, 4);
    EXPECT_EQ(r.statuses, std::vector<int32_t>{5});
}

// Counterpart to the 8120, 147 and ntext cases. Expressions over grouped columns, constants beside
// aggregates and aggregates inside subqueries must all pass. So must nvarchar(max) columns that
// are grouped, sorted, compared and made DISTINCT.
TEST_F(EngineFixture, GroupedQueriesSqlServerAccepts) {
    auto created = run("CREATE TABLE G (ID int, S nvarchar(5), D datetime, M nvarchar(max))");
    // The streamed message is evaluated only when the assertion fails, that is when errors() is
    // non-empty, so errors()[0] is read only then.
    ASSERT_TRUE(created.errors().empty()) << created.errors()[0].text;
    for (const char* batch : {"SELECT S, COUNT(*) FROM G GROUP BY S", "SELECT UPPER(S), MAX(ID) FROM G GROUP BY UPPER(S)",
                              "SELECT YEAR(D) + 1 FROM G GROUP BY YEAR(D)", "SELECT S + N'x' FROM G GROUP BY S",
                              "SELECT COUNT(*), 1 FROM G", "SELECT g.S, (SELECT MAX(ID) FROM G h WHERE h.S = g.S) FROM G g GROUP BY g.S",
                              "SELECT M FROM G GROUP BY M ORDER BY M", "SELECT DISTINCT M FROM G WHERE M = N'a'",
                              "SELECT ID FROM G WHERE ID > (SELECT AVG(ID) FROM G)"}) {
        auto r = run(batch);
        EXPECT_TRUE(r.errors().empty()) << batch << ": " << (r.errors().empty() ? "" : r.errors()[0].text);
    }
}

// Each shape must be rejected before anything runs: an error and no result set. Even the plain
// SELECT 1 inside them must not produce rows.
TEST_F(EngineFixture, UnsupportedSyntaxIsAnErrorNotIgnored) {
    for (const char* batch : {"CREATE VIEW V AS SELECT 1", "WITH c AS (SELECT 1 AS a) SELECT * FROM c",
                              "BEGIN TRY SELECT 1 END TRY BEGIN CATCH END CATCH", "SELECT NEWID()"}) {
        auto r = run(batch);
        EXPECT_FALSE(r.errors().empty()) << batch;
        EXPECT_TRUE(r.results.empty()) << batch;
    }
}

// runScript reports a failing batch by throwing std::runtime_error. Any other exception type
// escapes this catch and fails the test.
TEST_F(EngineFixture, ScriptFailureCarriesNumberAndLine) {
    try {
        engine->runScript("CREATE TABLE A (X int)\nGO\nSELECT 1\nSELECT Y FROM A\n");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("207"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Line 4"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

// Malformed input ends in an error and a DONE, never in a crash or silence.
class Malformed : public EngineFixture, public ::testing::WithParamInterface<const char*> {};

// The final DONE must carry the error flag, and a SELECT 1 afterwards must still return "1".
TEST_P(Malformed, IsAnErrorWithDone) {
    RecordingSink r = run(GetParam());
    EXPECT_FALSE(r.errors().empty()) << GetParam();
    ASSERT_FALSE(r.dones.empty()) << GetParam();
    EXPECT_TRUE(r.dones.back().error) << GetParam();
    EXPECT_EQ(value("SELECT 1"), "1");  // the session still works
}

// The inputs cover cut-off statements, unclosed comments, brackets and parentheses, and numbers
// and type lengths too large to hold. They also cover duplicate column names, unknown functions,
// global variables and date parts, and CREATE PROCEDURE sharing a batch with other statements.
INSTANTIATE_TEST_SUITE_P(
    All, Malformed,
    ::testing::Values("SELECT (", "))))", "/* open /* nested */", "SELECT 99999999999999999999999 + N'x'",
                      "DECLARE @s nvarchar(99999999999)", "SELECT * FROM", "EXEC", "IF", "BEGIN SELECT 1",
                      "DECLARE @x int = N'a'", "SELECT 1 ORDER BY 99999999999999999999", "SELECT [unclosed",
                      "CREATE TABLE X (A int, A int)", "INSERT INTO", "UPDATE SET x = 1", "SELECT @@NOSUCH",
                      "SELECT DATEDIFF(fortnight, GETDATE(), GETDATE())", "SELECT NoSuchFunction(1)",
                      "CREATE PROCEDURE P AS SELECT 1\nCREATE PROCEDURE Q AS SELECT 2", "SELECT 1 SELECT 2 CREATE PROCEDURE P AS SELECT 1"));

}  // namespace
}  // namespace simtest
