/*
 * Each SessionImpl is one client connection on the shared engine. The constructor opens its own
 * SQLite connection on the core's database file, takes a session id from the core, installs the
 * SQL functions and creates the per-connection temp tables; the destructor rolls back and
 * unregisters. executeBatch and executeRpc both cut the frame stack back to the batch frame, clear
 * its variables and hand the work to an Executor, turning any exception that escapes into an error
 * message followed by a done message. While the executor runs, it calls back into findTable,
 * variable, systemValue and objectId, which resolve names through schemaFor and the catalog.
 */
#include "session.h"

#include "executor.h"
#include "parser.h"

namespace sim::tsql {

// db_ is built before catalog_ because members initialize in declaration order, and catalog_ takes
// db_'s raw handle.
SessionImpl::SessionImpl(EngineCore& core, const SessionInfo& info, bool listed)
    : core_(core), info_(info),
      db_(std::make_unique<SqliteDb>(core.dbPath(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX)),
      catalog_(db_->get()) {
    info_.spid = core_.registerSession(info, listed);
    database_ = core_.databaseName();
    registerFunctions(db_->get(), *this, collator_);
    // Concurrent sessions wait for each other's write locks instead of failing.
    sqlite3_busy_timeout(db_->get(), 30000);
    // NORMAL syncs less often than FULL, giving up some durability on power loss in exchange for
    // faster writes.
    db_->exec("PRAGMA synchronous=NORMAL");
    // TEMP tables are private to this connection, so each session keeps its own constraint and
    // identity bookkeeping; tbl and cols compare case-insensitively, like T-SQL names.
    db_->exec(std::string("CREATE TEMP TABLE ") + kConstraintTable +
              " (tbl TEXT COLLATE NOCASE, name TEXT, kind TEXT, cols TEXT COLLATE NOCASE)");
    db_->exec(std::string("CREATE TEMP TABLE ") + kIdentityTable + kIdentityTableColumns);
    // frames_ must hold the batch frame from here on, because executeBatch and executeRpc index
    // frames_[0] and variable reads frames_.back().
    frames_.emplace_back();
}

SessionImpl::~SessionImpl() {
    // A dead connection's open transaction is rolled back; its #tables go with the connection.
    if (tranCount > 0) sqlite3_exec(db_->get(), "ROLLBACK", nullptr, nullptr, nullptr);
    core_.unregisterSession(info_.spid);
}

void SessionImpl::executeBatch(const std::string& text, ResultSink& sink) {
    // Any procedure frames beyond the first are dropped, so every batch starts at the batch frame.
    frames_.resize(1);
    frames_[0].variables.clear();  // variables live for one batch
    Executor exec(*this, sink, text);
    Batch batch;
    try {
        batch = parseBatch(text);
    } catch (const SqlError& e) {
        exec.reportError(e, e.line > 0 ? e.line : 1);
        sink.done(DoneKind::Statement, true, std::nullopt);
        return;
    } catch (const std::exception& e) {
        exec.reportError(SqlError(102, 15, 1, std::string("Incorrect syntax: ") + e.what(), ErrorScope::Compile), 1);
        sink.done(DoneKind::Statement, true, std::nullopt);
        return;
    }
    try {
        exec.run(batch);
    } catch (const std::exception& e) {
        // Only a fault of the engine lands here; the session stays usable.
        exec.reportError(SqlError(50000, 16, 1, std::string("mssql-sim internal error: ") + e.what(), ErrorScope::Batch), 1);
        sink.done(DoneKind::Statement, true, std::nullopt);
    }
}

void SessionImpl::executeRpc(const RpcCall& call, ResultSink& sink) {
    frames_.resize(1);
    frames_[0].variables.clear();
    // A CREATE PROCEDURE inside sp_executesql keeps the statement as its source.
    std::string text;
    // sp_executesql carries the statement in parameter 0 and sp_prepexec in parameter 2; for any
    // other procedure text stays empty, because the condition below then requires sp_prepexec.
    const size_t statementAt = equalsNoCase(call.procedure, "sp_executesql") ? 0 : 2;
    if (statementAt < call.params.size() && (statementAt == 0 || equalsNoCase(call.procedure, "sp_prepexec")))
        if (const auto* s = std::get_if<std::string>(&call.params[statementAt].value)) text = *s;
    Executor exec(*this, sink, text);
    try {
        exec.runRpc(call);
    } catch (const std::exception& e) {
        exec.reportError(SqlError(50000, 16, 1, std::string("mssql-sim internal error: ") + e.what(), ErrorScope::Batch), 1);
        sink.done(DoneKind::Proc, true, std::nullopt);
    }
}

std::string SessionImpl::schemaFor(const TableName& name) const {
    const auto& p = name.parts;
    bool temp = name.isTemp();
    // [db].[schema].name: the database must be ours (or tempdb for #tables), the schema dbo.
    if (p.size() >= 3) {
        const std::string& db = p[p.size() - 3];
        bool ok = temp ? (equalsNoCase(db, "tempdb") || equalsNoCase(db, core_.databaseName()))
                       : equalsNoCase(db, core_.databaseName());
        if (!ok || p.size() > 3) throw err::invalidObject(displayName(name));
    }
    if (p.size() >= 2) {
        const std::string& schema = p[p.size() - 2];
        if (!schema.empty() && !equalsNoCase(schema, "dbo")) throw err::invalidObject(displayName(name));
    }
    return temp ? "temp" : "main";
}

std::optional<TableMeta> SessionImpl::findTable(const TableName& name) {
    const auto& p = name.parts;
    // Only the exact two-part sys.dm_exec_sessions is served, from a per-connection temp snapshot
    // rebuilt on every lookup; any other name goes through schemaFor and may throw.
    if (p.size() == 2 && equalsNoCase(p[0], "sys") && equalsNoCase(p[1], "dm_exec_sessions")) {
        refreshSessionsTable();
        TableMeta t;
        t.name = kSessionsTable;
        t.schema = "temp";
        auto text = [](int n) { return SqlType{SqlType::NVarChar, n}; };
        t.columns = {ColumnMeta{"session_id", SqlType{SqlType::SmallInt, 0}, true, false, false},
                     ColumnMeta{"login_name", text(128), true, false, false},
                     ColumnMeta{"program_name", text(128), false, false, false},
                     ColumnMeta{"host_name", text(128), false, false, false},
                     ColumnMeta{"is_user_process", SqlType{SqlType::Bit, 0}, true, false, false}};
        return t;
    }
    return catalog_.table(schemaFor(name), name.name());
}

void SessionImpl::refreshSessionsTable() {
    db_->exec(std::string("CREATE TEMP TABLE IF NOT EXISTS ") + kSessionsTable +
              " (session_id INTEGER, login_name TEXT COLLATE \"TSQL\", program_name TEXT COLLATE \"TSQL\","
              " host_name TEXT COLLATE \"TSQL\", is_user_process INTEGER)");
    // Emptying first makes each refresh a new snapshot of core_.sessions(); the single prepared
    // insert is reset after each row so it can run again.
    db_->exec(std::string("DELETE FROM temp.") + kSessionsTable);
    SqliteStmt ins(db_->get(), std::string("INSERT INTO temp.") + kSessionsTable + " VALUES (?1, ?2, ?3, ?4, 1)");
    for (const SessionRow& r : core_.sessions()) {
        ins.bind(1, int64_t{r.spid});
        ins.bind(2, r.login);
        ins.bind(3, r.program);
        ins.bind(4, r.host);
        ins.step();
        ins.reset();
    }
}

const Variable* SessionImpl::variable(const std::string& name) const {
    // Only the innermost frame is searched, so a procedure does not see its caller's variables;
    // the name is upper-cased to match the map keys.
    const auto& vars = frames_.back().variables;
    auto it = vars.find(upperAscii(name));
    return it == vars.end() ? nullptr : &it->second;
}

SqlValue SessionImpl::systemValue(const std::string& n, SqlType& type) {
    // Int is the default type; the identity and text branches below overwrite it before they
    // return.
    type = SqlType{SqlType::Int, 0};
    if (n == "@@SPID") return int64_t{info_.spid};
    if (n == "@@ROWCOUNT") return rowCount;
    if (n == "@@TRANCOUNT") return int64_t{tranCount};
    if (n == "@@ERROR") return int64_t{lastError};
    if (n == "@@DATEFIRST") return int64_t{dateFirst_};
    if (n == "@@IDENTITY" || n == "SCOPE_IDENTITY") {
        type = SqlType{SqlType::BigInt, 0};
        // @@IDENTITY and SCOPE_IDENTITY read the same value, which is NULL until identity is set.
        return identity ? SqlValue{*identity} : SqlValue{};
    }
    type = SqlType{SqlType::NVarChar, 128};
    if (n == "@@SERVERNAME") return std::string("MSSQLSIM");
    if (n == "@@SERVICENAME") return std::string("MSSQLSERVER");
    if (n == "@@LANGUAGE") return std::string("us_english");
    if (n == "@@VERSION") return std::string("mssql-sim (T-SQL on SQLite)");
    if (n == "HOST_NAME") return info_.host;
    if (n == "APP_NAME") return info_.program;
    // Any other name ends in error 137, as an undeclared variable.
    throw SqlError(137, 15, 2, "Must declare the scalar variable \"" + n + "\".", ErrorScope::Compile);
}

std::optional<int64_t> SessionImpl::objectId(const std::string& text) {
    const TableName name = objectNameFromText(text);
    std::string schema;
    try {
        // A name in another database or schema gives NULL here instead of the error that schemaFor
        // throws.
        schema = schemaFor(name);
    } catch (const SqlError&) {
        return std::nullopt;
    }
    if (auto id = catalog_.objectId(schema, name.name())) return id;
    // A name that is not a table is then looked up as a procedure, only in main; its id is a fixed
    // offset added to the procedure row's rowid.
    if (schema == "main") {
        SqliteStmt q(db_->get(), std::string("SELECT rowid FROM main.") + kProcTable + " WHERE name = ?1");
        q.bind(1, name.name());
        if (q.step()) return 500000 + std::get<int64_t>(q.column(0));
    }
    return std::nullopt;
}

}  // namespace sim::tsql
