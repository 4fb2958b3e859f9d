/*
 * Wraps the unixODBC C API for tests. A Connection owns an environment and a connection handle,
 * and each exec() allocates a local Statement on it, runs the batch with SQLExecDirect, then walks
 * every result with SQLFetch and SQLMoreResults, turning each cell into an optional string through
 * get(). After each call, the statement's diagnostic records are appended to the ExecResult in
 * call order. A test can therefore find a SQLSTATE or native error even when later results
 * succeeded.
 */
#include "odbc_client.h"

#include <algorithm>

namespace korvitan::test::odbc {

namespace {
// SQL_NO_DATA counts as success here, so an empty fetch or the end of the results never clears
// ExecResult.ok.
bool failed(SQLRETURN rc) {
    return rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA;
}
}  // namespace

// Reads records 1, 2, ... until SQLGetDiagRec stops returning success. A null handle yields an
// empty list, so callers may pass a handle whose allocation failed.
std::vector<Diagnostic> diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<Diagnostic> out;
    if (handle == SQL_NULL_HANDLE)
        return out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {0};
        SQLINTEGER native = 0;
        // A longer message comes back cut, with SQL_SUCCESS_WITH_INFO, and is still kept.
        SQLCHAR text[4096] = {0};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(handleType, handle, i, state, &native, text, sizeof text, &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        out.push_back(Diagnostic{reinterpret_cast<char*>(state), static_cast<long>(native),
                                 reinterpret_cast<char*>(text)});
    }
    return out;
}

// Writes one record per line as "SQLSTATE (native) message", e.g. "42000 (102) text". An empty
// list gives an empty string.
std::string toString(const std::vector<Diagnostic>& diagnostics) {
    std::string s;
    for (const auto& d : diagnostics) {
        if (!s.empty())
            s += "\n";
        s += d.sqlstate + " (" + std::to_string(d.native) + ") " + d.message;
    }
    return s;
}

// Compares the whole SQLSTATE exactly, not its class prefix. A record from any call of the batch
// counts.
bool ExecResult::hasState(const std::string& sqlstate) const {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [&](const auto& d) { return d.sqlstate == sqlstate; });
}

bool ExecResult::hasNative(long native) const {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [&](const auto& d) { return d.native == native; });
}

// No statement handle exists when allocation fails, so the error records are read from the
// connection handle instead.
Statement::Statement(Connection& connection) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &handle_))) {
        handle_ = SQL_NULL_HSTMT;
        throw std::runtime_error("SQLAllocHandle(STMT) failed: " +
                                 toString(diagnosticsOf(SQL_HANDLE_DBC, connection.handle())));
    }
}

Statement::~Statement() {
    if (handle_ != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, handle_);
}

SQLRETURN Statement::execDirect(const std::string& sql) {
    return SQLExecDirect(handle_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                         static_cast<SQLINTEGER>(sql.size()));
}
SQLRETURN Statement::fetch() {
    return SQLFetch(handle_);
}
SQLRETURN Statement::moreResults() {
    return SQLMoreResults(handle_);
}
SQLRETURN Statement::cancel() {
    return SQLCancel(handle_);
}

// A failing SQLNumResultCols, as on a statement with no current result, is reported as 0, which
// exec() treats as a result without a result set.
int Statement::columnCount() {
    SQLSMALLINT n = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(handle_, &n)))
        return 0;
    return n;
}

// Columns are 1-based. A column whose description fails keeps the zero-filled buffer and so gets
// an empty name.
std::vector<std::string> Statement::columnNames() {
    std::vector<std::string> names;
    const int n = columnCount();
    for (int i = 1; i <= n; ++i) {
        SQLCHAR name[512] = {0};
        SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(handle_, static_cast<SQLUSMALLINT>(i), name, sizeof name, &len, &type, &size, &digits,
                       &nullable);
        names.emplace_back(reinterpret_cast<char*>(name));
    }
    return names;
}

// Fetches long values in pieces. Each SQL_SUCCESS_WITH_INFO piece fills the buffer minus its NUL,
// and the final SQL_SUCCESS piece's indicator gives the bytes left. E.g. a 5000-byte value arrives
// as 4095 bytes, then 905. SQL_NO_DATA, returned for a column already read, ends with what was
// collected.
Cell Statement::get(int col) {
    std::string value;
    char buf[4096];
    while (true) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(handle_, static_cast<SQLUSMALLINT>(col), SQL_C_CHAR, buf, sizeof buf, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            throw std::runtime_error("SQLGetData failed: " + toString(diagnostics()));
        if (indicator == SQL_NULL_DATA)
            return std::nullopt;
        if (rc == SQL_SUCCESS) {
            value.append(buf, static_cast<size_t>(indicator));
            break;
        }
        value.append(buf);  // truncated piece: NUL-terminated, buffer full
    }
    return value;
}

// The ODBC version must be set on the environment before a connection handle can be allocated from
// it. On failure the environment is freed here, because a throwing constructor runs no destructor.
Connection::Connection() {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
        throw std::runtime_error("SQLAllocHandle(ENV) failed");
    }
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        throw std::runtime_error("SQLAllocHandle(DBC) failed");
    }
}

Connection::~Connection() {
    disconnect();
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

// Closes any previous session first, so a Connection can be reconnected. The login timeout only
// applies if it is set before SQLDriverConnect. Diagnostics are stored on success too, because
// SQL_SUCCESS_WITH_INFO carries records.
bool Connection::connect(const std::string& connectionString, int loginTimeoutSeconds) {
    disconnect();
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnect(
        dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())), SQL_NTS, out,
        sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    diagnostics_ = diagnosticsOf(SQL_HANDLE_DBC, dbc_);
    connected_ = SQL_SUCCEEDED(rc);
    return connected_;
}

void Connection::connectOrThrow(const std::string& connectionString, int loginTimeoutSeconds) {
    if (!connect(connectionString, loginTimeoutSeconds)) {
        throw std::runtime_error("ODBC connect failed: " + diagnosticsText());
    }
}

void Connection::disconnect() {
    if (connected_)
        SQLDisconnect(dbc_);
    connected_ = false;
}

// Returns false when the attribute cannot be read, since dead keeps SQL_CD_FALSE.
bool Connection::isDead() {
    SQLUINTEGER dead = SQL_CD_FALSE;
    SQLGetConnectAttr(dbc_, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return dead == SQL_CD_TRUE;
}

// ok starts true. note() clears it on the first failing call and records firstError and
// failedCall, while every call's diagnostics are appended regardless.
ExecResult Connection::exec(const std::string& sql) {
    ExecResult result;
    result.ok = true;
    Statement st(*this);
    auto note = [&](SQLRETURN rc, const char* call) {
        auto d = st.diagnostics();
        result.diagnostics.insert(result.diagnostics.end(), d.begin(), d.end());
        if (failed(rc) && result.ok) {
            result.ok = false;
            result.firstError = rc;
            result.failedCall = call;
        }
        return !failed(rc);
    };
    SQLRETURN rc = st.execDirect(sql);
    const bool started = note(rc, "SQLExecDirect");
    // SQLExecDirect returns SQL_NO_DATA when, e.g., a searched UPDATE or DELETE touched no row.
    // The result then has no sets.
    if (rc == SQL_NO_DATA)
        return result;
    // After an error, SQLMoreResults still returns the following results (rows, then the error).
    if (!started && (rc != SQL_ERROR || isDead()))
        return result;
    // Counts consecutive SQL_ERROR returns of SQLMoreResults. After 1000 in a row the loop stops,
    // so a driver that keeps reporting errors cannot loop forever.
    int errorsInARow = 0;
    while (true) {
        ResultSet set;
        set.columns = st.columnNames();
        if (!set.columns.empty()) {
            while (true) {
                rc = st.fetch();
                if (rc == SQL_NO_DATA)
                    break;
                if (!note(rc, "SQLFetch"))
                    break;
                Row row;
                for (int i = 1; i <= static_cast<int>(set.columns.size()); ++i) row.push_back(st.get(i));
                set.rows.push_back(std::move(row));
            }
        }
        SQLLEN count = -1;
        if (SQL_SUCCEEDED(SQLRowCount(st.handle(), &count)))
            set.rowCount = static_cast<long>(count);
        // After a failed start, only sets with columns are kept, so the failed statement leaves no
        // empty set behind. After a successful start, every result becomes a set, including those
        // that carry only a row count.
        if (started || !set.columns.empty())
            result.sets.push_back(std::move(set));
        // SQL_NO_DATA means no further result. A success positions on the next result, which the
        // next pass reads.
        rc = st.moreResults();
        if (rc == SQL_NO_DATA)
            break;
        note(rc, "SQLMoreResults");
        if (rc == SQL_ERROR) {
            // An error statement in the middle of a batch: carry on with the next result if any;
            // a dead connection ends it.
            if (isDead() || ++errorsInARow > 1000)
                break;
            continue;
        }
        errorsInARow = 0;
        if (rc == SQL_INVALID_HANDLE)
            break;
    }
    return result;
}

}  // namespace korvitan::test::odbc
