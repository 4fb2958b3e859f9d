// What the FreeTDS ODBC driver reads from the real mssql-sim: column types (SQLDescribeCol), values,
// and the errors SQL Server gives where it refuses a statement. tests/tedious checks the same
// classes through a second client. One simulator and one connection for the whole suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "odbc_client.h"
#include "sim_server.h"

using korvitan::test::SimServer;
using korvitan::test::odbc::Cell;
using korvitan::test::odbc::Connection;
using korvitan::test::odbc::Statement;

namespace {

// One simulator and one connection serve every test in the suite. They are held in static
// pointers, because gtest's suite hooks are static. No binary is set, so the default build is used
// rather than the fake one.
class SimOverOdbc : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        korvitan::test::SimServerOptions o;
        o.demoSeed = false;
        o.seeds = {SIM_TEST_SEED};
        sim_ = new SimServer(o);
        connection_ = new Connection;
        // connectOrThrow makes a failed login fail the suite's setup, instead of leaving a dead
        // connection for every test.
        connection_->connectOrThrow(sim_->connectionString("demo", "demo"), 5);
    }
    static void TearDownTestSuite() {
        // The connection is deleted before the simulator, so the client disconnects while the
        // server is still running.
        delete connection_;
        delete sim_;
        connection_ = nullptr;
        sim_ = nullptr;
    }
    static Connection& db() { return *connection_; }
    // Appended to failure messages, so a failing case also shows what the server wrote to stderr.
    static std::string serverLog() { return "\nserver stderr:\n" + sim_->stderrText(); }

    static SimServer* sim_;
    static Connection* connection_;
};
SimServer* SimOverOdbc::sim_ = nullptr;
Connection* SimOverOdbc::connection_ = nullptr;

// One parameter row per case. value is the cell read as SQL_C_CHAR, and std::nullopt stands for
// SQL NULL.
struct ColumnCase {
    const char* sql;        // one column, one row
    SQLSMALLINT sqlType;    // as SQLDescribeCol reports it
    SQLULEN size;           // column size (characters, precision)
    SQLSMALLINT digits;     // decimal digits (scale)
    Cell value;             // SQL_C_CHAR
};

// Each case reuses the suite's shared simulator and connection.
class ColumnTypes : public SimOverOdbc, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnTypes, AsSqlServerSendsThem) {
    const ColumnCase& c = GetParam();
    Statement st(db());
    ASSERT_TRUE(SQL_SUCCEEDED(st.execDirect(c.sql))) << toString(st.diagnostics()) << serverLog();
    SQLWCHAR name[64];
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    // Describes column 1 through the wide API. The name buffer holds 64 characters, and the name
    // itself is not checked.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDescribeColW(st.handle(), 1, name, 64, &nameLength, &type, &size, &digits, &nullable)));
    EXPECT_EQ(type, c.sqlType) << c.sql;
    EXPECT_EQ(size, c.size) << c.sql;
    EXPECT_EQ(digits, c.digits) << c.sql;
    ASSERT_TRUE(SQL_SUCCEEDED(st.fetch())) << c.sql << toString(st.diagnostics());
    EXPECT_EQ(st.get(1), c.value) << c.sql;
}

// Precision and scale follow the server's decimal arithmetic. 7 / 2.0 is int (precision 10, scale
// 0) over numeric(2,1), which gives precision 10 - 0 + 1 + 6 = 17 and scale 6, so 3.500000. 0.1 +
// 0.2 gives (2,1) and an exact 0.3. ROUND keeps scale 3, so 2.675 becomes 2.680.
INSTANTIATE_TEST_SUITE_P(
    Exact, ColumnTypes,
    ::testing::Values(
        ColumnCase{"SELECT CAST(12.345 AS decimal(10,2))", SQL_NUMERIC, 10, 2, "12.35"},
        ColumnCase{"SELECT CAST(-2.675 AS numeric(5,3))", SQL_NUMERIC, 5, 3, "-2.675"},
        ColumnCase{"SELECT ROUND(CAST(2.675 AS decimal(5,3)), 2)", SQL_NUMERIC, 5, 3, "2.680"},
        ColumnCase{"SELECT 7 / 2.0", SQL_NUMERIC, 17, 6, "3.500000"},
        ColumnCase{"SELECT 0.1 + 0.2", SQL_NUMERIC, 2, 1, "0.3"},
        ColumnCase{"SELECT CAST(1.5 AS decimal(4,2)) * 3", SQL_NUMERIC, 15, 2, "4.50"},
        ColumnCase{"SELECT CAST(123456789012345678 AS decimal(18,0))", SQL_NUMERIC, 18, 0, "123456789012345678"},
        ColumnCase{"SELECT CAST(N'-9999999999999.99' AS decimal(15,2))", SQL_NUMERIC, 15, 2, "-9999999999999.99"},
        ColumnCase{"SELECT CAST(NULL AS decimal(38,10))", SQL_NUMERIC, 38, 10, std::nullopt},
        ColumnCase{"SELECT CAST(CAST(1.5 AS decimal(4,2)) AS nvarchar(10))", SQL_WVARCHAR, 10, 0, "1.50"}));

// The 9000-character case goes past the 4000-character nvarchar limit, so only the max type
// carries it. The lambda builds the expected 9000 "ž" in UTF-8, which is 18000 bytes. An empty
// varchar(max) must come back as "", not NULL.
INSTANTIATE_TEST_SUITE_P(
    Text, ColumnTypes,
    // FreeTDS reports (max) types as SQL_WVARCHAR of size 0, ntext as SQL_WLONGVARCHAR.
    ::testing::Values(ColumnCase{"SELECT N'žluť'", SQL_WVARCHAR, 4, 0, "žluť"},
                      ColumnCase{"SELECT CAST(N'dlouhý' AS nvarchar(max))", SQL_WVARCHAR, 0, 0, "dlouhý"},
                      ColumnCase{"SELECT CAST('' AS varchar(max))", SQL_WVARCHAR, 0, 0, ""},
                      ColumnCase{"SELECT CAST(NULL AS nvarchar(max))", SQL_WVARCHAR, 0, 0, std::nullopt},
                      ColumnCase{"SELECT REPLICATE(CAST(N'ž' AS nvarchar(max)), 9000)", SQL_WVARCHAR, 0, 0,
                                 [] { std::string s; for (int i = 0; i < 9000; ++i) s += "ž"; return s; }()},
                      ColumnCase{"SELECT CAST(N'nt' AS ntext)", SQL_WLONGVARCHAR, 1073741823, 0, "nt"}));

// Bound parameters make FreeTDS send RPC requests: SQLExecDirect sends sp_executesql, SQLPrepare and
// SQLExecute the prepared-statement procedures. The values arrive as values, never as SQL text.
TEST_F(SimOverOdbc, BoundParametersTravelAsRpc) {
    // A value with a quote and a comment marker. It would change the statement if spliced into the
    // SQL text, so an intact echo shows it travelled as data.
    const std::string injection = "'; DROP TABLE t --";
    const std::string czech = "Příliš žluťoučký kůň";
    // Each pass runs one of the two request kinds the log checks below look for.
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "SQLPrepare + SQLExecute" : "SQLExecDirect");
        Statement st(db());
        SQLINTEGER number = 41;
        // SQL_NTS marks the strings as nul-terminated. SQL_NULL_DATA makes parameter 4 NULL, even
        // though it is bound to number.
        SQLLEN numberInd = 0, textInd = SQL_NTS, injectionInd = SQL_NTS, nullInd = SQL_NULL_DATA;
        SQLCHAR text[64], inj[64];
        // The UTF-8 phrase is copied into a fixed 64-byte buffer, which it fits with room to
        // spare.
        std::snprintf(reinterpret_cast<char*>(text), sizeof text, "%s", czech.c_str());
        std::snprintf(reinterpret_cast<char*>(inj), sizeof inj, "%s", injection.c_str());
        ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(st.handle(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                                   &number, 0, &numberInd)));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(st.handle(), 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR, 50, 0,
                                                   text, sizeof text, &textInd)));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(st.handle(), 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR, 50, 0,
                                                   inj, sizeof inj, &injectionInd)));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(st.handle(), 4, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                                   &number, 0, &nullInd)));
        const std::string sql = "SELECT ? + 1, ?, ?, ?";
        SQLRETURN rc;
        if (prepared) {
            rc = SQLPrepare(st.handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
            ASSERT_TRUE(SQL_SUCCEEDED(rc)) << toString(st.diagnostics()) << serverLog();
            rc = SQLExecute(st.handle());
        } else {
            rc = st.execDirect(sql);
        }
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << toString(st.diagnostics()) << serverLog();
        ASSERT_TRUE(SQL_SUCCEEDED(st.fetch())) << toString(st.diagnostics());
        // 41 + 1 = 42 shows that parameter 1 arrived typed as an integer, not as text.
        EXPECT_EQ(st.get(1), Cell("42"));
        EXPECT_EQ(st.get(2), Cell(czech));
        EXPECT_EQ(st.get(3), Cell(injection));
        EXPECT_EQ(st.get(4), Cell(std::nullopt));
    }
    std::vector<std::string> log;
    // Entries are cut at the first ';', so only the procedure name and the rewritten statement are
    // compared. The log is never cleared in this suite, so find is used instead of fixed
    // positions.
    for (const auto& b : sim_->batches()) log.push_back(b.text.substr(0, b.text.find(';')));
    // Markers arrive renamed @P1 to @P4. SQLExecDirect must show up as sp_executesql, and prepare
    // plus execute as sp_prepexec.
    EXPECT_NE(std::find(log.begin(), log.end(), "RPC sp_executesql: SELECT @P1 + 1, @P2, @P3, @P4"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "RPC sp_prepexec: SELECT @P1 + 1, @P2, @P3, @P4"), log.end());
}

}  // namespace
