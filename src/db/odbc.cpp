#include "odbc.h"

#include <QRegularExpression>

#include <mutex>

namespace korvitan::db::odbc {

namespace {

// SQL Server's own diagnostic fields. Their numbers are shared by the SQL Server ODBC drivers;
// a driver that does not know them answers with an error, and the field stays empty.
constexpr SQLSMALLINT kDiagMsgState = -1150;
constexpr SQLSMALLINT kDiagSeverity = -1151;
constexpr SQLSMALLINT kDiagServerName = -1152;
constexpr SQLSMALLINT kDiagProcName = -1153;
constexpr SQLSMALLINT kDiagLine = -1154;

int intField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field) {
    SQLINTEGER value = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagFieldW(type, handle, record, field, &value, SQL_IS_INTEGER, nullptr))) return 0;
    return value;
}

QString textField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field) {
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagFieldW(type, handle, record, field, buffer, sizeof(buffer), &bytes))) return {};
    const qsizetype chars = std::min<qsizetype>(bytes / 2, 511);
    return fromWide(buffer, chars);
}

// "[FreeTDS][SQL Server]Invalid object name 'x'." -> "Invalid object name 'x'."
QString withoutVendorPrefixes(const QString& message) {
    static const QRegularExpression prefixes(QStringLiteral("^(\\[[^\\]]*\\])+"));
    return QString(message).remove(prefixes);
}

}  // namespace

SQLHENV environment() {
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
            throw DatabaseError::ownError(QStringLiteral("Cannot allocate the ODBC environment"));
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;  // lives as long as the process; drivers may still use it from atexit handlers
    }();
    return env;
}

std::vector<Diagnostic> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<Diagnostic> records;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLWCHAR small[1024];
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, i, state, &native, small, 1024, &length))) break;
        Diagnostic d;
        d.sqlState = fromWide(state, 5);
        d.nativeError = native;
        if (length >= 1024) {  // the message did not fit: ask again with room for all of it
            std::vector<SQLWCHAR> big(static_cast<size_t>(length) + 1);
            SQLGetDiagRecW(handleType, handle, i, state, &native, big.data(), length + 1, &length);
            d.rawMessage = fromWide(big.data(), length);
        } else {
            d.rawMessage = fromWide(small, length);
        }
        d.message = withoutVendorPrefixes(d.rawMessage);
        d.state = intField(handleType, handle, i, kDiagMsgState);
        d.severity = intField(handleType, handle, i, kDiagSeverity);
        d.line = intField(handleType, handle, i, kDiagLine);
        d.server = textField(handleType, handle, i, kDiagServerName);
        d.procedure = textField(handleType, handle, i, kDiagProcName);
        records.push_back(std::move(d));
    }
    return records;
}

SQLRETURN check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return rc;
    if (rc == SQL_INVALID_HANDLE)
        throw DatabaseError::ownError(QStringLiteral("Invalid ODBC handle"), QStringLiteral("HY000"));
    throw DatabaseError(diagnostics(handleType, handle));
}

}  // namespace korvitan::db::odbc
