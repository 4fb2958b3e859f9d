/*
 * Builds ODBC connection strings, reads result sets into RowBuffers, and runs SqlSession's
 * connection life cycle. open stores the parameters and calls connect, which connects, sends the
 * fixed session settings, and only then moves the state to Open. run sends each batch through
 * runOnce. When the link is lost it reconnects once and runs the batch again, and it tracks in
 * state_ whether a reconnect is owed. The helper statements all build a query with createQuery and
 * run it through open or execute, so each one goes through run and picks up the signature line.
 */
#include "sql_session.h"

#include <QDate>
#include <QTime>

#include <cmath>

#include "common/text.h"
#include "db/error_text.h"
#include "db/script.h"

namespace korvitan::db {

namespace {

const QString kUnsupportedTarget = QStringLiteral("Procedura TSQL.SELECT() - nepodporovaný typ!");
const QString kMissingDriver = QStringLiteral("Na lokálním počítači není nainstalován SQL Server Native Client.");
// Thrown by connectionValue when a FreeTDS value holds "};".
const QString kFreeTdsCannotPass =
    QStringLiteral("Ovladač FreeTDS neumí předat přihlašovací jméno, heslo ani jiný údaj obsahující znaky „};“.");

// Every integer width is read as a 64-bit integer, and DECIMAL and NUMERIC are read as double. Any
// type not listed, such as time or binary, is read as text.
Variant::Type variantTypeOf(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT: return Variant::Type::Integer;
        case SQL_BIT: return Variant::Type::Boolean;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_DECIMAL:
        case SQL_NUMERIC: return Variant::Type::Float;
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME:
        case SQL_TYPE_DATE: return Variant::Type::DateTime;
        default: return Variant::Type::Text;
    }
}

// Values of these types lose their trailing blanks in readCell: fixed-width CHAR pads with them,
// and VARCHAR and the wide types are treated the same way.
bool isFixedOrVarChar(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR: return true;
        default: return false;
    }
}

// Removes only U+0020 spaces from the end: "ab  " becomes "ab", "a\t" stays as it is, and a value
// of blanks alone becomes empty.
QString trimTrailingBlanks(QString s) {
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] == u' ') --end;
    s.truncate(end);
    return s;
}

// Reads one cell with SQLGetData; long text arrives in pieces.
Variant readCell(SQLHSTMT stmt, SQLUSMALLINT column, Variant::Type type, bool trimBlanks) {
    SQLLEN indicator = 0;
    // Turns a failed return code into the statement handle's diagnostics, through odbc::check.
    auto check = [&](SQLRETURN rc) { return odbc::check(rc, SQL_HANDLE_STMT, stmt); };
    switch (type) {
        case Variant::Type::Integer: {
            SQLBIGINT v = 0;
            check(SQLGetData(stmt, column, SQL_C_SBIGINT, &v, sizeof v, &indicator));
            return indicator == SQL_NULL_DATA ? Variant::Null() : Variant(static_cast<qint64>(v));
        }
        case Variant::Type::Boolean: {
            SQLCHAR v = 0;
            check(SQLGetData(stmt, column, SQL_C_BIT, &v, sizeof v, &indicator));
            // Any nonzero bit reads as true.
            return indicator == SQL_NULL_DATA ? Variant::Null() : Variant(v != 0);
        }
        case Variant::Type::Float: {
            SQLDOUBLE v = 0;
            check(SQLGetData(stmt, column, SQL_C_DOUBLE, &v, sizeof v, &indicator));
            return indicator == SQL_NULL_DATA ? Variant::Null() : Variant(static_cast<double>(v));
        }
        case Variant::Type::DateTime: {
            SQL_TIMESTAMP_STRUCT ts{};
            check(SQLGetData(stmt, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator));
            if (indicator == SQL_NULL_DATA) return Variant::Null();
            const QDateTime dt(QDate(ts.year, ts.month, ts.day),
                               QTime(ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction / 1'000'000)));
            return Variant(fromQDateTime(dt));
        }
        default: break;
    }
    QString text;
    SQLWCHAR buffer[2048];
    for (;;) {
        // The indicator counts bytes, two per wide unit. On the first call it gives the whole
        // value's length, and on each later call what is still left.
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;
        check(rc);
        if (indicator == SQL_NULL_DATA) return Variant::Null();
        const qsizetype capacity = static_cast<qsizetype>(std::size(buffer)) - 1;  // room for the NUL
        // Traced for a 5000-unit value with a capacity of 2047: the first call reports 10000
        // bytes, so 2047 units are appended; the second reports 5906, so 2047 more; the third
        // reports 1812, which is 906 units, the last piece. The total is 5000.
        const bool more = indicator == SQL_NO_TOTAL || indicator / 2 > capacity;
        const qsizetype chars = more ? capacity : indicator / 2;
        if (!more && text.isEmpty()) {  // the common case: the whole value in one piece
            text = odbc::fromWide(buffer, chars);
            break;
        }
        // Pieces are appended as UTF-16 units straight from the buffer; only the single-piece case
        // goes through odbc::fromWide.
        text.append(reinterpret_cast<const QChar*>(buffer), chars);
        if (!more) break;
    }
    return Variant(trimBlanks ? trimTrailingBlanks(text) : text);
}

void fetchAll(SQLHSTMT stmt, SQLSMALLINT columnCount, RowBuffer& rows) {
    std::vector<ColumnInfo> columns;
    std::vector<bool> trim;
    // ODBC numbers columns from 1, hence i - 1 for columns and trim.
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columnCount); ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        odbc::check(SQLDescribeColW(stmt, i, name, 256, &nameLength, &sqlType, &size, &decimals, &nullable),
                    SQL_HANDLE_STMT, stmt);
        columns.push_back(
            {odbc::fromWide(name, std::min<SQLSMALLINT>(nameLength, 255)), variantTypeOf(sqlType)});
        trim.push_back(isFixedOrVarChar(sqlType));
    }
    // Replaces whatever rows held, columns included, before the first fetch.
    rows = RowBuffer(std::move(columns));
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) break;
        odbc::check(rc, SQL_HANDLE_STMT, stmt);
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columnCount); ++i)
            rows.append(readCell(stmt, i, rows.columns()[i - 1].type, trim[i - 1]));
    }
}

// Braces protect values with separators or outer blanks. ODBC doubles each '}' inside them;
// FreeTDS does not undo that: it ends a braced value at the first "};", so there a '}' goes in as
// it is and a value holding "};" cannot be passed at all (it would cut the value and let the rest
// pass for further keywords).
QString connectionValue(const QString& v, bool freeTds) {
    // A plain value goes in unbraced. An empty value passes too, so "PWD=" is sent with nothing
    // after it.
    if (!v.contains(u';') && !v.contains(u'{') && !v.contains(u'}') && v == v.trimmed()) return v;
    // For the Microsoft drivers, "a}b" becomes "{a}}b}".
    if (!freeTds) return u'{' + QString(v).replace(u'}', QStringLiteral("}}")) + u'}';
    if (v.contains(QStringLiteral("};"))) throw DatabaseError::ownError(kFreeTdsCannotPass);
    // For FreeTDS, "a}b" becomes "{a}b}", and " x" becomes "{ x}".
    return u'{' + v + u'}';
}

// One of the allowed words, in lower case; an empty setting stays empty.
QString checkedSetting(const QString& key, const QString& value, const QStringList& allowed) {
    // " Yes " becomes "yes"; "maybe" throws, naming the key and the allowed words.
    const QString word = value.trimmed().toLower();
    if (word.isEmpty() || allowed.contains(word)) return word;
    throw DatabaseError::ownError(QStringLiteral("Neplatná hodnota %1=%2 v Korvitan.ini; povolené jsou: %3.")
                                      .arg(key, value, allowed.join(QStringLiteral(", "))));
}

// Microsoft's drivers take Encrypt and TrustServerCertificate as they are. FreeTDS has its own
// Encryption keyword (off: only the login is encrypted, as Encrypt=no; require; strict) and checks
// the server's certificate only against a CA file of its own configuration, so there the trust
// setting changes nothing.
QStringList encryptionKeywords(const Encryption& e, bool freeTds) {
    const QString encrypt =
        checkedSetting(QStringLiteral("Encrypt"), e.encrypt, {QStringLiteral("yes"), QStringLiteral("no"), QStringLiteral("strict")});
    // Checked even under FreeTDS, so an invalid value still throws there, although it is never
    // sent.
    const QString trust = checkedSetting(QStringLiteral("TrustServerCertificate"), e.trustServerCertificate,
                                         {QStringLiteral("yes"), QStringLiteral("no")});
    QStringList keywords;
    if (freeTds) {
        // Traced: encrypt "yes" gives Encryption=require; an empty encrypt adds nothing and leaves
        // it to the driver's default.
        if (encrypt == u"yes") keywords << QStringLiteral("Encryption=require");
        if (encrypt == u"no") keywords << QStringLiteral("Encryption=off");
        if (encrypt == u"strict") keywords << QStringLiteral("Encryption=strict");
        return keywords;
    }
    if (!encrypt.isEmpty()) keywords << QStringLiteral("Encrypt=") + encrypt;
    if (!trust.isEmpty()) keywords << QStringLiteral("TrustServerCertificate=") + trust;
    return keywords;
}

DatabaseError notOpenError() {
    // 08003 is the standard ODBC state for a connection that does not exist.
    return DatabaseError::ownError(QStringLiteral("Connection is not open."), QStringLiteral("08003"));
}

// The link is gone and connecting again failed: what the caller must hear is the loss; why the new
// connection failed comes along as the detail.
DatabaseError lostLinkError(const DatabaseError& reconnectError) {
    Diagnostic loss;
    loss.sqlState = QStringLiteral("08S01");
    loss.message = loss.rawMessage = QStringLiteral("Communication link failure");
    // The loss comes first, so the message reads as a communication failure; the reconnect's
    // records follow as detail.
    std::vector<Diagnostic> records{loss};
    records.insert(records.end(), reconnectError.records().begin(), reconnectError.records().end());
    return DatabaseError(std::move(records));
}

bool isMissingDriver(const DatabaseError& e) {
    for (const Diagnostic& d : e.records()) {
        // IM002 and IM003 are the ODBC driver manager's states for a driver it cannot find or
        // cannot load; the text match covers unixODBC's message for a library it cannot open.
        if (d.sqlState == u"IM002" || d.sqlState == u"IM003") return true;
        if (d.rawMessage.contains(QStringLiteral("[Driver Manager]")) && d.rawMessage.contains(QStringLiteral("Can't open lib")))
            return true;
    }
    return false;
}

}  // namespace

QString defaultDriverName() {
#ifdef _WIN32
    return QStringLiteral("ODBC Driver 18 for SQL Server");
#else
    return QStringLiteral("FreeTDS");
#endif
}

QString sessionSettingsBatch() {
    // Lines are separated by CR only. Among the settings: date strings are read day-month-year,
    // Monday is the first day of the week, a lock wait has no time limit, and XACT_ABORT rolls the
    // whole transaction back on a run-time error.
    return QStringLiteral(
        "SET NOCOUNT ON\rSET ANSI_NULLS ON\rSET ANSI_NULL_DFLT_ON ON\rSET ANSI_PADDING ON\rSET ANSI_WARNINGS ON\r"
        "SET QUOTED_IDENTIFIER ON\rSET CURSOR_CLOSE_ON_COMMIT OFF\rSET CONCAT_NULL_YIELDS_NULL ON\r"
        "SET IMPLICIT_TRANSACTIONS OFF\rSET DATEFORMAT dmy\rSET DATEFIRST 1\rSET XACT_ABORT ON\rSET ARITHABORT ON\r"
        "SET NUMERIC_ROUNDABORT OFF\rSET LOCK_TIMEOUT -1");
}

QString buildConnectionString(const ConnectionParams& p) {
    const QString driver = p.driver.isEmpty() ? defaultDriverName() : p.driver;
    const bool freeTds = driver.contains(QStringLiteral("FreeTDS"), Qt::CaseInsensitive);
    const auto value = [freeTds](const QString& v) { return connectionValue(v, freeTds); };
    QStringList parts;
    // The driver name is always braced, with each '}' doubled, and it does not go through
    // connectionValue. Traced: server "db1", user "u", password "p;w" on the default Windows
    // driver gives "DRIVER={ODBC Driver 18 for SQL Server};SERVER=db1;UID=u;PWD={p;w}".
    parts << QStringLiteral("DRIVER={%1}").arg(QString(driver).replace(u'}', QStringLiteral("}}")));
    parts << QStringLiteral("SERVER=") + value(p.server);
    if (!p.database.isEmpty()) parts << QStringLiteral("DATABASE=") + value(p.database);
    // Login and password go along under Windows authentication too; the driver decides.
    parts << QStringLiteral("UID=") + value(p.user);
    parts << QStringLiteral("PWD=") + value(p.password);
    if (p.windowsAuthentication) parts << QStringLiteral("Trusted_Connection=yes");
    if (!p.applicationName.isEmpty()) parts << QStringLiteral("APP=") + value(p.applicationName);
    parts << encryptionKeywords(p.encryption, freeTds);
    // Also keeps every braced value away from the end, where FreeTDS would take its closing brace
    // for part of the value.
    if (freeTds) parts << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
    return parts.join(u';');
}

// ---- SelectTarget ----

void SelectTarget::assign(const Field& field) const {
    struct Visitor {
        const Field& f;
        void operator()(double* t) const { *t = f.asFloat(); }
        void operator()(Currency* t) const { *t = f.asCurrency(); }
        // An empty value counts as NULL in Field::isNull, so empty text also becomes Null.
        void operator()(Variant* t) const { *t = f.isNull() ? Variant::Null() : f.asVariant(); }
        // asInteger reads 32 bits, so the 64-bit target only ever receives values in the 32-bit
        // range.
        void operator()(qint64* t) const { *t = f.asInteger(); }
    };
    // Reports a valueless variant with its own message instead of letting std::visit throw.
    if (target_.valueless_by_exception()) throw DatabaseError::ownError(kUnsupportedTarget);
    std::visit(Visitor{field}, target_);
}

void SelectTarget::reset() const {
    struct Visitor {
        // Used for targets beyond the result's columns: each is set to the value a NULL would
        // give.
        void operator()(double* t) const { *t = 0; }
        void operator()(Currency* t) const { *t = Currency{}; }
        void operator()(Variant* t) const { *t = Variant::Null(); }
        void operator()(qint64* t) const { *t = 0; }
    };
    if (target_.valueless_by_exception()) throw DatabaseError::ownError(kUnsupportedTarget);
    std::visit(Visitor{}, target_);
}

// ---- SqlSession ----

SqlSession::SqlSession(SessionPool* pool) : pool_(pool) {}

SqlSession::~SqlSession() { close(); }

bool SqlSession::open(const QString& applicationName, QString& error, const QString& server,
                      const QString& database, const QString& user, const QString& password,
                      bool windowsAuthentication) {
    error.clear();
    // Drops any earlier connection and sets state Closed, so connect's failure path restores
    // Closed.
    close();
    // Stored before connecting, so params() reports a failed attempt as well.
    params_ = ConnectionParams{driver_,  applicationName,       server,     database, user,
                               password, windowsAuthentication, encryption_};
    try {
        connect();
        return true;
    } catch (const DatabaseError& e) {
        close();
        error = isMissingDriver(e)
                    ? kMissingDriver + u'\r' + u'(' + e.message() + u')'
                    : userErrorText(e, ErrorPhase::Connecting, params_, kConnectTimeoutSeconds);
        return false;
    } catch (const std::exception& e) {
        close();
        // Covers failures that are not DatabaseError, such as std::bad_alloc.
        error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

void SqlSession::connect() {
    odbc::Connection dbc(odbc::environment());
    // A server that accepts and never answers must not hang the sign-in.
    SQLSetConnectAttrW(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kConnectTimeoutSeconds), 0);
    const QString connectionString = buildConnectionString(params_);
    odbc::check(SQLDriverConnectW(dbc.get(), nullptr, odbc::wide(connectionString),
                                  static_cast<SQLSMALLINT>(connectionString.size()), nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT),
                SQL_HANDLE_DBC, dbc.get());
    // The handle becomes the session's only after a successful connect; a failed one is released
    // with dbc.
    connection_ = std::move(dbc);
    // A loss while the settings go out fails this connect; it must not start another one.
    const State before = state_;
    state_ = State::Connecting;
    try {
        // With state Connecting, run calls runOnce directly, so a loss here makes connect fail
        // instead of reconnecting from inside itself.
        execScript(sessionSettingsBatch());
    } catch (...) {
        dropConnection();
        // Restores Closed when called from open, or LinkLost when called from reconnect.
        state_ = before;
        throw;
    }
    state_ = State::Open;
}

void SqlSession::close() {
    state_ = State::Closed;
    dropConnection();
}

void SqlSession::dropConnection() {
    if (!connection_) return;
    SQLDisconnect(connection_.get());
    connection_.reset();
}

bool SqlSession::linkIsDead(const DatabaseError& error) const {
    if (error.isConnectionLoss()) return true;
    if (!connection_) return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    // If the attribute cannot be read, the link is taken as alive and the error goes to the
    // caller.
    if (!SQL_SUCCEEDED(SQLGetConnectAttrW(connection_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)))
        return false;
    return dead == SQL_CD_TRUE;
}

void SqlSession::runOnce(const QString& text, RowBuffer* rows) {
    if (!connection_)
        throw notOpenError();
    // A new statement handle for each batch, so nothing is left over from the batch before.
    odbc::Statement stmt(connection_.get());
    SQLHSTMT h = stmt.get();
    // A server that stops answering must not hold the program; the driver cancels the statement.
    if (queryTimeout_ > 0)
        SQLSetStmtAttrW(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout_)), 0);
    odbc::check(SQLExecDirectW(h, odbc::wide(text), static_cast<SQLINTEGER>(text.size())), SQL_HANDLE_STMT,
                h);
    // Without a buffer nothing is fetched, but the loop still walks every result so that errors in
    // later statements come up here.
    bool fetched = rows == nullptr;
    for (;;) {
        SQLSMALLINT columns = 0;
        odbc::check(SQLNumResultCols(h, &columns), SQL_HANDLE_STMT, h);
        // Only the first result with columns is fetched. For "UPDATE t ...; SELECT a FROM t" the
        // update's result has no columns and is skipped, and the SELECT fills rows.
        if (!fetched && columns > 0) {
            fetchAll(h, columns, *rows);
            fetched = true;
        }
        // Moves on to the next result and discards any rows of the current one that were not
        // fetched.
        const SQLRETURN rc = SQLMoreResults(h);
        if (rc == SQL_NO_DATA) break;
        odbc::check(rc, SQL_HANDLE_STMT, h);
    }
}

void SqlSession::run(const QString& text, RowBuffer* rows) {
    switch (state_) {
        // A settings batch during connect: no reconnect, so a failure reaches connect unchanged.
        case State::Connecting: return runOnce(text, rows);
        case State::Closed: throw notOpenError();
        // If this reconnect fails, lostLinkError is thrown before the statement is sent.
        case State::LinkLost: reconnect(); break;  // an earlier reconnect failed: the server may be back
        case State::Open: break;
    }
    try {
        runOnce(text, rows);
        return;
    } catch (const DatabaseError& e) {
        if (kindOf(e, ErrorPhase::Working) == ErrorKind::TimedOut) {
            // Not run again: the server is slow or stuck, and a second wait would only double the
            // user's. A link the cancel left dead is connected again at the next statement.
            if (linkIsDead(e)) {
                dropConnection();
                state_ = State::LinkLost;
            }
            throw;
        }
        // Any error that is neither a timeout nor a lost link goes to the caller without another
        // attempt.
        if (!linkIsDead(e)) throw;
    }
    // The link broke: connect again with the same parameters (which sends the settings) and run
    // the statement once more. A second loss goes to the caller.
    reconnect();
    // Clears rows from the failed attempt; a second run whose results have no columns would
    // otherwise leave them in place.
    if (rows != nullptr) *rows = RowBuffer();
    runOnce(text, rows);
}

void SqlSession::reconnect() {
    dropConnection();
    // Set before connect so that a failed connect falls back to LinkLost, and the next run tries
    // again.
    state_ = State::LinkLost;
    try {
        connect();
    } catch (const DatabaseError& e) {
        throw lostLinkError(e);
    }
}

void SqlSession::rollBackAfter(const DatabaseError& error) {
    // With no handle, or after a loss that ended the transaction anyway, nothing is sent.
    if (!isConnected() || error.isConnectionLoss()) return;
    try {
        // The TRANCOUNT test keeps this from failing when work left no transaction open.
        execBatch(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"));
    } catch (const DatabaseError&) {
    }
}

// SqlQuery's constructor is private and SqlSession is its friend, so std::make_unique cannot be
// used.
std::unique_ptr<SqlQuery> SqlSession::createQuery() { return std::unique_ptr<SqlQuery>(new SqlQuery(this)); }

void SqlSession::execScript(const QString& script, SqlQuery* callerQuery) {
    std::unique_ptr<SqlQuery> own;
    SqlQuery* query = callerQuery;
    if (query == nullptr) {
        own = createQuery();
        query = own.get();
    }
    // The same query runs each batch in turn; setText replaces the previous batch's lines.
    for (const QString& batch : splitScript(script)) {
        if (batch.isEmpty()) continue;  // nothing to send between two separators
        query->setText(batch);
        query->execute();
    }
}

void SqlSession::execBatch(const QString& text) {
    const std::unique_ptr<SqlQuery> query = createQuery();
    query->lines << text;
    query->execute();
}

int SqlSession::selectFirstRow(const QString& select, std::initializer_list<SelectTarget> targets) {
    const std::unique_ptr<SqlQuery> query = createQuery();
    query->lines << select;
    query->open();
    // Counts every row of the result, although only the first is copied.
    const int count = static_cast<int>(query->recordCount());
    // Traced: 3 columns and 5 targets give n = 3, so targets 0 to 2 get assign and 3 and 4 get
    // reset. With no rows at all, fields returns NULL, so every target receives its NULL value.
    const qsizetype n = std::min<qsizetype>(query->fieldCount(), static_cast<qsizetype>(targets.size()));
    qsizetype i = 0;
    for (const SelectTarget& target : targets) {
        if (i < n)
            target.assign(query->fields(i));
        else
            target.reset();
        ++i;
    }
    return count;
}

bool SqlSession::isTableEmpty(const QString& table, const QString& where) {
    // A blank where is used as it is, so no WHERE keyword is added; table and where go into the
    // text without quoting.
    const QString condition = trim(where).isEmpty() ? where : QStringLiteral("WHERE ") + where;
    const std::unique_ptr<SqlQuery> query = createQuery();
    query->lines << QStringLiteral("IF EXISTS(SELECT * FROM ") + table + u' ' + condition +
                        QStringLiteral(") SELECT 1 ELSE SELECT 0");
    query->open();
    // A NULL or missing first cell reads as 0, so it counts as empty.
    const bool empty = query->fields(0).asInteger() == 0;
    query->close();
    return empty;
}

bool SqlSession::objectExists(const QString& name) {
    const std::unique_ptr<SqlQuery> query = createQuery();
    query->setText(
        QStringLiteral("IF (OBJECT_ID(%1)IS NOT NULL) SELECT 1 ELSE SELECT 0").arg(nQuotedStr(name)));
    query->open();
    // Only exactly 1 counts; a NULL reads as 0 and yields false.
    const bool exists = query->fields(0).asInteger() == 1;
    query->close();
    return exists;
}

void SqlSession::dropTempTable(const QString& table) {
    // The name goes into both places; the OBJECT_ID test looks it up in tempdb, so a table that
    // does not exist is skipped without an error.
    execScript(QStringLiteral("IF OBJECT_ID(N'tempdb..%1') IS NOT NULL BEGIN DROP TABLE %1 END").arg(table));
}

int SqlSession::execProc(const QString& procName, const ProcArgs& values, SqlQuery* query) {
    // Passes no argument names.
    return execProc(procName, {}, values, query);
}

int SqlSession::execProc(const QString& procName, const QStringList& argNames, const ProcArgs& values,
                         SqlQuery* callerQuery) {
    if (callerQuery != nullptr) {
        execScript(buildProcCall(procName, argNames, values, false), callerQuery);
        // The status is not read when the caller's query runs the call, hence the fixed -1000.
        return -1000;
    }
    const std::unique_ptr<SqlQuery> query = createQuery();
    // The declaration, the call and the SELECT go together as one batch, so @ret exists when the
    // last line reads it.
    query->lines << QStringLiteral("DECLARE @ret integer") << buildProcCall(procName, argNames, values, true)
                 << QStringLiteral("SELECT @ret");
    query->open();
    // A NULL status reads as 0.
    const int result = query->fields(0).asInteger();
    query->close();
    return result;
}

}  // namespace korvitan::db
