// A small RAII ODBC client for tests (unixODBC): connect, run a batch, fetch every result set as
// strings and collect the diagnostics (SQLSTATE, native number, message). Plain C++, no Qt.
//
//   korvitan::test::odbc::Connection c;
//   if (!c.connect(sim.connectionString("demo", "demo"))) FAIL() << c.diagnosticsText();
//   auto r = c.exec("SELECT 42 AS x");
//   // r.ok, r.sets[0].columns == {"x"}, r.sets[0].rows[0][0] == "42", r.diagnostics
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

namespace korvitan::test::odbc {

struct Diagnostic {
    std::string sqlstate;
    long native = 0;
    std::string message;
};

// All records of a handle (SQLGetDiagRec 1..n).
std::vector<Diagnostic> diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle);
std::string toString(const std::vector<Diagnostic>& diagnostics);

using Cell = std::optional<std::string>;  // nullopt = NULL
using Row = std::vector<Cell>;

struct ResultSet {
    std::vector<std::string> columns;  // empty for a statement without a result (then only rowCount)
    std::vector<Row> rows;
    long rowCount = -1;  // SQLRowCount after the set
};

struct ExecResult {
    bool ok = false;                     // no call returned SQL_ERROR
    SQLRETURN firstError = SQL_SUCCESS;  // the return code of the first failing call
    std::string failedCall;              // "SQLExecDirect", "SQLFetch", "SQLMoreResults"...
    std::vector<ResultSet> sets;
    std::vector<Diagnostic> diagnostics;  // every record of every call, in order
    bool hasState(const std::string& sqlstate) const;
    bool hasNative(long native) const;
};

class Connection;

// One statement handle; freed in the destructor.
class Statement {
public:
    explicit Statement(Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    SQLRETURN execDirect(const std::string& sql);
    SQLRETURN fetch();
    SQLRETURN moreResults();
    SQLRETURN cancel();
    // Column count of the current result (0 when none).
    int columnCount();
    std::vector<std::string> columnNames();
    // The value of column `col` (1-based) of the current row as text (SQL_C_CHAR, UTF-8).
    Cell get(int col);
    std::vector<Diagnostic> diagnostics() const { return diagnosticsOf(SQL_HANDLE_STMT, handle_); }
    SQLHSTMT handle() const { return handle_; }

private:
    SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

class Connection {
public:
    Connection();  // allocates an ODBC 3 environment and a connection handle
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // SQLDriverConnect with SQL_ATTR_LOGIN_TIMEOUT set first. On failure returns false and
    // diagnostics() holds the records.
    bool connect(const std::string& connectionString, int loginTimeoutSeconds = 10);
    // Throws std::runtime_error with the diagnostics when connect() fails.
    void connectOrThrow(const std::string& connectionString, int loginTimeoutSeconds = 10);
    void disconnect();
    bool connected() const { return connected_; }
    // SQL_ATTR_CONNECTION_DEAD (true when the driver knows the link is lost).
    bool isDead();

    // SQLExecDirect, then every result set (SQLFetch until the end, SQLMoreResults) as strings.
    ExecResult exec(const std::string& sql);

    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
    std::string diagnosticsText() const { return toString(diagnostics_); }
    SQLHENV env() const { return env_; }
    SQLHDBC handle() const { return dbc_; }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    std::vector<Diagnostic> diagnostics_;
};

}  // namespace korvitan::test::odbc
