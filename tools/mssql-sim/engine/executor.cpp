/*
 * Runs parsed T-SQL on the session's SQLite connection and reports everything to a ResultSink. A
 * batch is compiled first, each statement rendered without running so that compile-scope errors
 * stop it early, then run statement by statement; each finished statement sends a DONE, and a
 * failure's scope, or XACT_ABORT, decides whether an Abort exception ends the batch. EXEC, RPC
 * calls and sp_executesql with the prepared-statement procedures build a Frame of variables from
 * arguments and defaults and run the body through runBody, which saves SET options and pushes the
 * frame; RETURNSTATUS, OUTPUT values and DONEPROC follow. ATTENTION reaches running SQL through a
 * progress handler and is checked between statements and rows.
 */
#include "executor.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "catalog.h"
#include "parser.h"
#include "renderer.h"

namespace sim::tsql {

namespace {

// Every text type goes out as nvarchar; a length of 1..4000 is kept and anything else that is not
// max becomes 4000 (varchar(8000) is sent as nvarchar(4000)). Types not listed, such as smallint
// and tinyint, go out as Int; maxChars stays 0 for non-text results.
Type wireType(const SqlType& t, int& maxChars) {
    maxChars = 0;
    switch (t.base) {
    case SqlType::BigInt: return Type::BigInt;
    case SqlType::Bit: return Type::Bit;
    case SqlType::Float: return Type::Float;
    case SqlType::DateTime: return Type::DateTime;
    case SqlType::Decimal: return Type::Decimal;
    case SqlType::NText:
    case SqlType::Text: return Type::NText;
    case SqlType::NVarChar:
    case SqlType::VarChar:
    case SqlType::NChar:
    case SqlType::Char:
        if (t.isMax()) return Type::NVarCharMax;
        maxChars = t.length > 0 && t.length <= 4000 ? t.length : 4000;
        return Type::NVarChar;
    default: return Type::Int;
    }
}

// Names the source type in conversion error messages: the char family counts as varchar, every
// other type as nvarchar.
const char* textSourceName(const SqlType& t) {
    return (t.base == SqlType::VarChar || t.base == SqlType::Char || t.base == SqlType::Text) ? "varchar" : "nvarchar";
}

// A column's T-SQL type as SQLite declares it (the catalog reads it back); SQLite takes a number
// in parentheses only, so "nvarchar(max)" goes quoted.
std::string declaredType(const SqlType& t) { return t.isMax() ? quoteIdent(typeName(t)) : typeName(t); }

// The part of a SQLite message after `prefix`, or empty when the message does not start with it.
std::string sqlitePart(const std::string& msg, const std::string& prefix) {
    return msg.rfind(prefix, 0) == 0 ? msg.substr(prefix.size()) : std::string();
}

}  // namespace

// NULL converts to NULL for any target. Integer and decimal targets refuse a datetime source with
// error 257; smallint and tinyint targets are named "int" in errors. Text targets get the value as
// text, a non-text decimal formatted with its source scale, then cut to the target length when one
// is positive, so a max type (negative length) keeps it whole.
SqlValue convertValue(const SqlValue& v, const SqlType& from, const SqlType& to, DateFormat fmt) {
    if (std::holds_alternative<std::monostate>(v)) return v;
    switch (to.base) {
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::SmallInt:
    case SqlType::TinyInt:
        if (from.base == SqlType::DateTime)
            throw SqlError(257, 16, 3, "Implicit conversion from data type datetime to " + typeName(to) +
                                           " is not allowed. Use the CONVERT function to run this query.",
                           ErrorScope::Statement);
        return toInteger(v, to.base == SqlType::BigInt ? "bigint" : "int", textSourceName(from));
    case SqlType::Bit: return toBit(v);
    case SqlType::Float: return toFloat(v);
    case SqlType::Decimal:
        if (from.base == SqlType::DateTime)
            throw SqlError(257, 16, 3, "Implicit conversion from data type datetime to " + typeName(to) +
                                           " is not allowed. Use the CONVERT function to run this query.",
                           ErrorScope::Statement);
        return toDecimal(v, to.precision, to.scale, numberSourceName(from));
    case SqlType::DateTime: return toDateTime(v, fmt, textSourceName(from));
    case SqlType::Null: return v;
    default: {
        SqlValue t = from.base == SqlType::Decimal && !std::holds_alternative<std::string>(v)
                         ? SqlValue{decimalText(v, from.scale)}
                         : toText(v, from.base == SqlType::DateTime);
        if (to.length > 0) t = utf8Prefix(std::get<std::string>(t), static_cast<size_t>(to.length));
        return t;
    }
    }
}

// ---- batch and statements ----

namespace {
// Lets ATTENTION stop a statement that runs long inside SQLite.
int progress(void* sink) { return static_cast<ResultSink*>(sink)->cancelled() ? 1 : 0; }

// Installs the handler, called every 20000 virtual machine steps, for the guard's lifetime;
// removing it afterwards keeps later work on the connection from polling a sink that may be gone.
class ProgressGuard {
public:
    ProgressGuard(sqlite3* db, ResultSink& sink) : db_(db) { sqlite3_progress_handler(db_, 20000, progress, &sink); }
    ~ProgressGuard() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    ProgressGuard(const ProgressGuard&) = delete;
    ProgressGuard& operator=(const ProgressGuard&) = delete;

private:
    sqlite3* db_;
};

// A call frame on the session's stack for the guard's lifetime: no way out of a body, an
// exception included, leaves the frame behind.
class FrameGuard {
public:
    FrameGuard(std::vector<Frame>& frames, Frame frame) : frames_(frames) { frames_.push_back(std::move(frame)); }
    ~FrameGuard() { frames_.pop_back(); }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;

    // Valid only while this guard's frame is the top one, that is once every nested guard has
    // popped.
    Frame& frame() { return frames_.back(); }

private:
    std::vector<Frame>& frames_;
};
}  // namespace

// The progress handler covers compile and run. A failed compile has already reported its error and
// DONE; Abort means the failing statement sent its DONE and the batch just stops; Cancelled
// returns without any further DONE. A batch in which nothing sent a DONE, such as one holding only
// DECLAREs, gets one without a count.
void Executor::run(const Batch& batch) {
    ProgressGuard guard(s_.db(), sink_);
    if (!compile(batch)) return;
    try {
        runList(batch.statements);
    } catch (const Abort&) {
    } catch (const Cancelled&) {
        return;
    }
    if (!anyDone_) done(false, std::nullopt);
}

// SQL Server compiles a whole batch before running it: a statement on existing tables that names
// a missing column or variable fails the batch before anything ran. Statements on tables that do
// not exist yet are left to run time (deferred name resolution).
bool Executor::compile(const Batch& batch, Frame scope, DoneKind failKind) {
    // The scope frame receives the variables DECLAREd while compiling, so later statements of the
    // batch resolve them; it is discarded afterwards and run time declares them again in the real
    // frame.
    std::optional<std::pair<SqlError, int>> failure;
    {
        FrameGuard guard(s_.frames(), std::move(scope));
        try {
            compileList(batch.statements);
        } catch (const std::pair<SqlError, int>& f) {
            failure = f;
        }
    }
    if (!failure) return true;
    // Reported from the caller's frame: the message names the caller's procedure.
    reportError(failure->first, failure->second);
    anyDone_ = true;
    sink_.done(failKind, true, std::nullopt);
    return false;
}

void Executor::compileList(const std::vector<StmtPtr>& list) {
    for (const auto& st : list) compileGuarded(*st);
}

// Errors of statement scope and 208 (a missing table) are left for run time, and SQLite failures
// while rendering are ignored; any other error leaves as a pair with the statement's line, which
// passes through enclosing compileGuarded calls (they catch SqlError only) up to compile.
void Executor::compileGuarded(const Statement& st) {
    try {
        compileOne(st);
    } catch (const SqlError& e) {
        if (e.number == 208 || e.scope == ErrorScope::Statement) return;
        throw std::make_pair(e, st.line);
    } catch (const SqliteFailure&) {
    }
}

// The Renderer only produces SQL text here, which is discarded; what matters is whether rendering
// throws. INSERT, UPDATE and DELETE on a table that cannot be found are skipped.
void Executor::compileOne(const Statement& st) {
    Renderer r(s_);
    switch (st.kind) {
    case Statement::SelectStmt: r.select(*st.select); break;
    case Statement::Insert: {
        auto t = s_.findTable(st.table);
        // IDENTITY_INSERT may be switched on by this batch: an explicit identity column is checked
        // when the statement runs. Without a column list the identity column is never a target.
        if (t) r.insert(st, *t, !st.columns.empty());
        break;
    }
    case Statement::Update:
    case Statement::Delete: {
        auto t = s_.findTable(updateTarget(st));
        if (t) (void)(st.kind == Statement::Delete ? r.remove(st, *t) : r.update(st, *t));
        break;
    }
    // The initializer is rendered before the variable exists, so DECLARE @a int = @a fails with
    // 137 unless @a was declared earlier. Names are compared upper-cased, so @x and @X collide
    // with 134.
    case Statement::Declare: {
        auto& vars = s_.frames().back().variables;
        for (size_t i = 0; i < st.vars.size(); ++i) {
            if (st.varInits[i]) r.scalar(*st.varInits[i]);
            std::string key = upperAscii(st.vars[i].first);
            if (vars.count(key))
                throw SqlError(134, 15, 1, "The variable name '" + st.vars[i].first +
                                               "' has already been declared. Variable names must be unique within a query batch or stored procedure.",
                               ErrorScope::Compile);
            vars[key] = Variable{st.vars[i].second, std::monostate{}};
        }
        break;
    }
    case Statement::SetVar:
        variableRef(st.name);
        r.scalar(*st.expr);
        break;
    // Both branches are compiled, whatever the condition will be at run time.
    case Statement::If:
    case Statement::While:
        r.condition(*st.expr);
        if (st.thenStmt) compileGuarded(*st.thenStmt);
        if (st.elseStmt) compileGuarded(*st.elseStmt);
        break;
    case Statement::Block: compileList(st.body); break;
    case Statement::Return:
    case Statement::Print:
        if (st.expr) r.scalar(*st.expr);
        break;
    case Statement::Exec:
        for (const auto& a : st.args)
            if (a.value) r.scalar(*a.value);
        break;
    // The frame is popped after the body, so variables declared in the body do not leak into the
    // rest of the batch being compiled.
    case Statement::CreateProc: {
        // The body is bound when the procedure is created, with its parameters as variables.
        Frame frame;
        frame.procedure = st.name;
        for (const auto& p : st.params) frame.variables[upperAscii(p.name)] = Variable{p.type, std::monostate{}};
        FrameGuard guard(s_.frames(), std::move(frame));
        compileList(st.body);
        break;
    }
    default: break;
    }
}

// With NOCOUNT ON the DONE is still sent, only without a count; inside a procedure frame it is a
// DONEINPROC.
void Executor::done(bool error, std::optional<int64_t> count) {
    anyDone_ = true;
    sink_.done(inProc() ? DoneKind::InProc : DoneKind::Statement, error, s_.nocount ? std::nullopt : count);
}

// A line carried by the error wins over the statement's; the procedure named is the one on top of
// the frame stack. lastError feeds the session's last error number.
void Executor::reportError(const SqlError& e, int line) {
    Message m;
    m.number = e.number;
    m.state = static_cast<uint8_t>(e.state);
    m.severity = static_cast<uint8_t>(e.severity);
    m.line = e.line > 0 ? e.line : line;
    m.text = e.what();
    m.procedure = s_.frames().empty() ? "" : s_.frames().back().procedure;
    s_.lastError = e.number;
    sink_.message(m);
}

// Break, Continue and Return stop the list and travel up to the enclosing WHILE or body.
Executor::Flow Executor::runList(const std::vector<StmtPtr>& list) {
    for (const auto& st : list) {
        Flow f = run(*st);
        if (f != Flow::Next) return f;
    }
    return Flow::Next;
}

// ATTENTION is checked before each statement. A successful statement clears the last error number,
// except IF, WHILE, blocks and EXEC, which keep the value their inner statements left.
Executor::Flow Executor::run(const Statement& st) {
    if (sink_.cancelled()) throw Cancelled{};
    try {
        Flow f = dispatch(st);
        if (st.kind != Statement::If && st.kind != Statement::While && st.kind != Statement::Block &&
            st.kind != Statement::Exec)
            s_.lastError = 0;
        return f;
    } catch (const SqliteFailure& f) {
        return failed(mapFailure(f, ""), st);
    } catch (const SqlError& e) {
        return failed(e, st);
    } catch (const std::exception& e) {
        // A fault of the engine itself must not take the connection down: report it and stop.
        s_.pendingError.reset();
        reportError(SqlError(50000, 16, 1, std::string("mssql-sim internal error: ") + e.what(), ErrorScope::Batch),
                    st.line);
        done(true, std::nullopt);
        throw Abort{};
    }
}

// Reports a failed statement; the error's reach (or XACT_ABORT) decides whether the batch goes on.
Executor::Flow Executor::failed(const SqlError& e, const Statement& st) {
    // A pending error is dropped so a later mapFailure cannot pick it up. With XACT_ABORT off, a
    // statement-scope error returns Next and the batch goes on; with it on, every error rolls back
    // all transaction levels and ends the batch.
    s_.pendingError.reset();
    reportError(e, st.line);
    done(true, std::nullopt);
    if (s_.xactAbort || e.scope != ErrorScope::Statement) {
        if (s_.xactAbort) rollbackAll();
        throw Abort{};
    }
    return Flow::Next;
}

// Branches and loop bodies go through run so their own errors are handled there.
Executor::Flow Executor::dispatch(const Statement& st) {
    switch (st.kind) {
    case Statement::SelectStmt: select(st); break;
    case Statement::Insert: insert(st); break;
    case Statement::Update: update(st, false); break;
    case Statement::Delete: update(st, true); break;
    case Statement::Declare: declare(st); break;
    case Statement::SetVar: setVariable(st); break;
    case Statement::SetOption: setOption(st); break;
    case Statement::If:
        if (condition(*st.expr)) return run(*st.thenStmt);
        if (st.elseStmt) return run(*st.elseStmt);
        break;
    case Statement::While:
        // The condition is evaluated before each pass; Break leaves only this loop (the WHILE
        // itself then yields Next), Continue just starts the next pass, and Return propagates to
        // the procedure body.
        while (condition(*st.expr)) {
            if (sink_.cancelled()) throw Cancelled{};
            Flow f = run(*st.thenStmt);
            if (f == Flow::Break) break;
            if (f == Flow::Return) return f;
        }
        break;
    case Statement::Block: return runList(st.body);
    case Statement::Break: return Flow::Break;
    case Statement::Continue: return Flow::Continue;
    // The value is converted to int, and a NULL or non-integer result stores 0; RETURN with a
    // value outside a procedure frame is error 178.
    case Statement::Return:
        if (st.expr) {
            if (!inProc())
                throw SqlError(178, 15, 1, "A RETURN statement with a return value cannot be used in this context.",
                               ErrorScope::Compile);
            SqlType t;
            SqlValue v = scalar(*st.expr, t);
            SqlValue i = convertValue(v, t, SqlType{SqlType::Int, 0}, s_.dateFormat_);
            returnStatus_ = std::holds_alternative<int64_t>(i) ? static_cast<int>(std::get<int64_t>(i)) : 0;
        }
        return Flow::Return;
    case Statement::CreateTable: createTable(st); break;
    case Statement::CreateIndex: createIndex(st); break;
    case Statement::DropTable: dropTable(st); break;
    case Statement::CreateProc: createProcedure(st); break;
    case Statement::DropProc: dropProcedure(st); break;
    case Statement::Exec: exec(st); break;
    case Statement::CreateLogin: createLogin(st); break;
    case Statement::BeginTran:
    case Statement::CommitTran:
    case Statement::RollbackTran: transaction(st); break;
    case Statement::Print: print(st); break;
    case Statement::Use: use(st); break;
    case Statement::Truncate: truncate(st); break;
    case Statement::RaiseError: raiseError(st); break;
    case Statement::AlterTableAdd:
    case Statement::AlterTableDropColumn: alterTable(st); break;
    }
    return Flow::Next;
}

// ---- helpers ----

int64_t Executor::runSql(const std::string& sql, const std::vector<SqlValue>& binds) {
    // Steps to completion and discards any rows. sqlite3_changes reports the rows of the most
    // recently completed INSERT, UPDATE or DELETE on the connection, so callers use the result
    // only after DML.
    SqliteStmt stmt(s_.db(), sql);
    for (size_t i = 0; i < binds.size(); ++i) stmt.bind(static_cast<int>(i + 1), binds[i]);
    while (stmt.step()) {}
    return sqlite3_changes(s_.db());
}

SqlError Executor::mapFailure(const SqliteFailure& f, const char* verb) {
    // The low byte of an extended result code is its primary code. If the interrupt left SQLite in
    // autocommit mode, the open transaction is gone, and tranCount is zeroed to match.
    if ((f.code & 0xFF) == SQLITE_INTERRUPT) {
        // ATTENTION stopped a long statement; SQLite may have ended the transaction with it.
        if (sqlite3_get_autocommit(s_.db())) s_.tranCount = 0;
        throw Cancelled{};
    }
    // An error already recorded on the session as pendingError takes precedence over SQLite's own
    // message.
    if (s_.pendingError) {
        SqlError e = *s_.pendingError;
        s_.pendingError.reset();
        return e;
    }
    int primary = f.code & 0xFF;
    // SQLite reports "table.column"; a table starting with # is shown under tempdb.dbo, others
    // under the user database. "NOT NULL constraint failed: Orders.Qty" with verb "UPDATE" gives
    // column 'Qty', table '<database>.dbo.Orders' and "UPDATE fails."; an empty verb reads INSERT.
    if (f.code == SQLITE_CONSTRAINT_NOTNULL) {
        std::string what = sqlitePart(f.message, "NOT NULL constraint failed: ");
        auto dot = what.find('.');
        std::string table = what.substr(0, dot), col = dot == std::string::npos ? what : what.substr(dot + 1);
        std::string owner = table.rfind("#", 0) == 0 ? "tempdb.dbo." : s_.databaseName() + ".dbo.";
        return SqlError(515, 16, 2, "Cannot insert the value NULL into column '" + col + "', table '" + owner + table +
                                        "'; column does not allow nulls. " + (*verb ? verb : "INSERT") + " fails.",
                        ErrorScope::Statement);
    }
    // "UNIQUE constraint failed: Orders.Id, Orders.Line" becomes table Orders and cols "Id,Line",
    // joined without spaces as createTable and createIndex store them, so the lookup below can
    // find the constraint's name and kind.
    if (f.code == SQLITE_CONSTRAINT_PRIMARYKEY || f.code == SQLITE_CONSTRAINT_UNIQUE) {
        std::string what = sqlitePart(f.message, "UNIQUE constraint failed: ");
        std::string table, cols;
        size_t start = 0;
        while (start < what.size()) {
            size_t comma = what.find(", ", start);
            std::string part = what.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            auto dot = part.find('.');
            table = part.substr(0, dot);
            cols += (cols.empty() ? "" : ",") + part.substr(dot + 1);
            if (comma == std::string::npos) break;
            start = comma + 2;
        }
        std::string schema = table.rfind("#", 0) == 0 ? "temp" : "main";
        std::string name, kind;
        try {
            SqliteStmt q(s_.db(), "SELECT name, kind FROM " + schema + "." + kConstraintTable + " WHERE tbl = ?1 AND cols = ?2");
            q.bind(1, table);
            q.bind(2, cols);
            if (q.step()) {
                name = std::get<std::string>(q.column(0));
                kind = std::get<std::string>(q.column(1));
            }
        } catch (const SqliteFailure&) {
        }
        // A unique index gives 2601; a UNIQUE constraint gives 2627 as UNIQUE KEY; anything else,
        // including no recorded row, gives 2627 as PRIMARY KEY, named PK__table when no name was
        // found.
        if (kind == "INDEX")
            return SqlError(2601, 14, 1, "Cannot insert duplicate key row in object 'dbo." + table +
                                             "' with unique index '" + name + "'.",
                            ErrorScope::Statement);
        std::string ckind = kind == "UNIQUE" ? "UNIQUE KEY" : "PRIMARY KEY";
        if (name.empty()) name = "PK__" + table;
        return SqlError(2627, 14, 1, "Violation of " + ckind + " constraint '" + name +
                                         "'. Cannot insert duplicate key in object 'dbo." + table + "'.",
                        ErrorScope::Statement);
    }
    // Reached once the connection's busy timeout has run out.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return SqlError(1222, 16, 45, "Lock request time out period exceeded.", ErrorScope::Statement);
    return SqlError(50000, 16, 1, "mssql-sim: SQLite reported: " + f.message, ErrorScope::Statement);
}

// Only the top frame is searched: a procedure body sees its parameters and its own variables, not
// the caller's.
Variable& Executor::variableRef(const std::string& name) {
    auto& vars = s_.frames().back().variables;
    auto it = vars.find(upperAscii(name));
    if (it == vars.end()) throw err::mustDeclare(name);
    return it->second;
}

// The value takes the variable's declared type, so text assigned to an nvarchar(3) variable is cut
// to its first 3 characters.
void Executor::assignVariable(const std::string& name, const SqlValue& v, const SqlType& from) {
    Variable& var = variableRef(name);
    var.value = convertValue(v, from, var.type, s_.dateFormat_);
}

TableMeta Executor::requireTable(const TableName& t) {
    auto meta = s_.findTable(t);
    if (!meta) throw err::invalidObject(displayName(t));
    return *meta;
}

// Only the outermost BEGIN opened a SQLite transaction, so one ROLLBACK undoes every nesting
// level; its result is ignored.
void Executor::rollbackAll() {
    if (s_.tranCount > 0) {
        sqlite3_exec(s_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        s_.tranCount = 0;
    }
}

// Only the first row is read; no row gives NULL. `type` receives the type the renderer worked out
// for the expression.
SqlValue Executor::scalar(const Expr& e, SqlType& type) {
    Renderer r(s_);
    RenderedQuery q = r.scalar(e);
    type = q.columns[0].type;
    SqliteStmt stmt(s_.db(), q.sql);
    for (size_t i = 0; i < r.binds().size(); ++i) stmt.bind(static_cast<int>(i + 1), r.binds()[i]);
    if (!stmt.step()) return std::monostate{};
    return stmt.column(0);
}

// True only when a row comes back and its first column is a nonzero integer.
bool Executor::condition(const Expr& e) {
    Renderer r(s_);
    RenderedQuery q = r.condition(e);
    SqliteStmt stmt(s_.db(), q.sql);
    for (size_t i = 0; i < r.binds().size(); ++i) stmt.bind(static_cast<int>(i + 1), r.binds()[i]);
    return stmt.step() && std::get<int64_t>(stmt.column(0)) != 0;
}

// ---- queries ----

// SELECT ... INTO t creates t with the query's column types and fills it.
void Executor::selectInto(const Statement& st) {
    // The target must not exist (2714). Every output column needs a name (1038) and names must
    // differ case-insensitively (2705); a column of NULL type, as in SELECT NULL AS x, is declared
    // int. The table is created first, then filled by INSERT ... SELECT with the query's own
    // binds.
    const TableName& target = *st.select->into;
    std::string schema = s_.schemaFor(target);
    if (s_.catalog().table(schema, target.name()))
        throw SqlError(2714, 16, 6, "There is already an object named '" + target.name() + "' in the database.",
                       ErrorScope::Statement);
    Renderer r(s_);
    RenderedQuery q = r.select(*st.select);
    std::string create = "CREATE TABLE " + schema + "." + quoteIdent(target.name()) + " (";
    std::string names;
    std::set<std::string> seen;
    for (size_t i = 0; i < q.columns.size(); ++i) {
        const OutColumn& c = q.columns[i];
        if (c.name.empty())
            throw SqlError(1038, 15, 5, "An object or column name is missing or empty. For SELECT INTO statements, verify each column has a name. For other statements, look for empty alias names. Aliases defined as \"\" or [] are not allowed. Change the alias to a valid name.",
                           ErrorScope::Compile);
        if (!seen.insert(upperAscii(c.name)).second)
            throw SqlError(2705, 16, 3, "Column names in each table must be unique. Column name '" + c.name +
                                            "' in table '" + target.name() + "' is specified more than once.",
                           ErrorScope::Statement);
        SqlType t = c.type.base == SqlType::Null ? SqlType{SqlType::Int, 0} : c.type;
        create += (i ? ", " : "") + quoteIdent(c.name) + " " + declaredType(t) + (t.isText() ? " COLLATE \"TSQL\"" : "");
        names += (i ? ", " : "") + quoteIdent(c.name);
    }
    runSql(create + ")", {});
    int64_t n = runSql("INSERT INTO " + schema + "." + quoteIdent(target.name()) + " (" + names + ") " + q.sql, r.binds());
    s_.rowCount = n;
    done(false, n);
}

// A SELECT either assigns for every item or for none (141), and each target must be declared
// before anything runs.
void Executor::select(const Statement& st) {
    if (st.select->into) return selectInto(st);
    Renderer r(s_);
    RenderedQuery q = r.select(*st.select);
    size_t assigns = 0;
    for (const auto& it : st.select->items)
        if (!it.assignVar.empty()) ++assigns;
    if (assigns != 0 && assigns != st.select->items.size())
        throw SqlError(141, 15, 1, "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations.",
                       ErrorScope::Compile);
    for (const auto& it : st.select->items)
        if (!it.assignVar.empty()) variableRef(it.assignVar);
    SqliteStmt stmt(s_.db(), q.sql);
    for (size_t i = 0; i < r.binds().size(); ++i) stmt.bind(static_cast<int>(i + 1), r.binds()[i]);
    int64_t count = 0;
    // Every row assigns in turn, so the last row's values remain: over rows with id 1, 2, 3,
    // SELECT @x = id leaves @x = 3 and a count of 3; no rows leave the variables unchanged.
    if (assigns) {
        while (stmt.step()) {
            for (size_t i = 0; i < st.select->items.size(); ++i)
                assignVariable(st.select->items[i].assignVar, stmt.column(static_cast<int>(i)), q.columns[i].type);
            ++count;
        }
    } else {
        // Column metadata goes out before any row, so an empty result still describes its columns;
        // every column is reported nullable.
        std::vector<ColumnInfo> cols;
        for (const auto& c : q.columns) {
            ColumnInfo info;
            info.name = c.name;
            info.type = wireType(c.type, info.maxChars);
            info.precision = static_cast<uint8_t>(c.type.precision);
            info.scale = static_cast<uint8_t>(c.type.scale);
            info.nullable = true;
            cols.push_back(info);
        }
        sink_.columns(cols);
        std::vector<Value> row(q.columns.size());
        while (stmt.step()) {
            if (sink_.cancelled()) throw Cancelled{};
            for (size_t i = 0; i < q.columns.size(); ++i)
                row[i] = toWireValue(stmt.column(static_cast<int>(i)), q.columns[i].type);
            sink_.row(row);
            ++count;
        }
    }
    s_.rowCount = count;
    done(false, count);
}

void Executor::insert(const Statement& st) {
    TableMeta t = requireTable(st.table);
    Renderer r(s_);
    // Whether IDENTITY_INSERT is on for this table in this session, keyed by the upper-cased table
    // name.
    const bool explicitIdentity = s_.identityInsert.count(upperAscii(t.name)) != 0;
    std::string sql = r.insert(st, t, explicitIdentity);
    const ColumnMeta* id = t.identity();
    const bool ownSequence = id && id->ownSequence();
    // The rows and the table's last identity value change together (the insert reads it).
    if (ownSequence) runSql("SAVEPOINT __sim_identity", {});
    int64_t n;
    try {
        n = runSql(sql, r.binds());
        if (ownSequence && n > 0) {
            // Explicit values (IDENTITY_INSERT) move the last value on when they lie beyond it.
            const std::string next =
                explicitIdentity ? "CASE WHEN inc > 0 THEN max(coalesce(last, seed - inc), (SELECT max(" + quoteIdent(id->name) +
                                       ") FROM " + t.sqlRef() + ")) ELSE min(coalesce(last, seed - inc), (SELECT min(" +
                                       quoteIdent(id->name) + ") FROM " + t.sqlRef() + ")) END"
                                 : "coalesce(last, seed - inc) + ?1 * inc";
            runSql("UPDATE " + identityTableOf(t.schema) + " SET last = " + next + " WHERE tbl = " + quoteText(t.name),
                   explicitIdentity ? std::vector<SqlValue>{} : std::vector<SqlValue>{n});
        }
        if (ownSequence) runSql("RELEASE __sim_identity", {});
    } catch (const SqliteFailure& f) {
        if (ownSequence) rollbackIdentitySavepoint();
        throw mapFailure(f, "INSERT");
    } catch (...) {
        if (ownSequence) rollbackIdentitySavepoint();
        throw;
    }
    // The identity column is declared INTEGER PRIMARY KEY, so SQLite's last rowid is the last
    // identity value; it changes only when rows were inserted.
    if (id && n > 0) s_.identity = sqlite3_last_insert_rowid(s_.db());
    s_.rowCount = n;
    done(false, n);
}

// The target of UPDATE/DELETE may be an alias of the FROM clause: its table is found there.
TableName Executor::updateTarget(const Statement& st) const {
    // A single-part target is compared case-insensitively with the aliases of the FROM tables and
    // joins, the last match winning: UPDATE o ... FROM Orders o updates Orders. Multi-part names
    // are used as written.
    TableName target = st.table;
    if (!st.from.empty() && st.table.parts.size() == 1) {
        for (const auto& term : st.from) {
            auto check = [&](const TableRef& ref) {
                if (ref.kind == TableRef::Table && equalsNoCase(ref.alias, st.table.name())) target = ref.table;
            };
            check(term.first);
            for (const auto& j : term.joins) check(j.ref);
        }
    }
    return target;
}

void Executor::update(const Statement& st, bool isDelete) {
    TableMeta t = requireTable(updateTarget(st));
    Renderer r(s_);
    std::string sql = isDelete ? r.remove(st, t) : r.update(st, t);
    int64_t n;
    try {
        n = runSql(sql, r.binds());
    } catch (const SqliteFailure& f) {
        // The verb makes a NOT NULL violation read "UPDATE fails." or "DELETE fails.".
        throw mapFailure(f, isDelete ? "DELETE" : "UPDATE");
    }
    s_.rowCount = n;
    done(false, n);
}

// ---- variables and options ----

void Executor::declare(const Statement& st) {
    auto& vars = s_.frames().back().variables;
    for (size_t i = 0; i < st.vars.size(); ++i) {
        const auto& [name, type] = st.vars[i];
        // A second declaration is refused when the batch compiles; running the same DECLARE
        // again (in a loop) keeps the variable.
        std::string key = upperAscii(name);
        // Without an initializer, a DECLARE run again keeps the old value instead of resetting it
        // to NULL, so a variable declared in a loop carries its value from the previous pass.
        if (!vars.count(key)) vars[key] = Variable{type, std::monostate{}};
        if (st.varInits[i]) {
            SqlType t;
            SqlValue v = scalar(*st.varInits[i], t);
            assignVariable(name, v, t);
        }
    }
}

void Executor::setVariable(const Statement& st) {
    variableRef(st.name);
    SqlType t;
    SqlValue v = scalar(*st.expr, t);
    assignVariable(st.name, v, t);
}

void Executor::setOption(const Statement& st) {
    const std::string& v = st.optionValue;
    // Only the exact strings ON and OFF are accepted; any other value is error 102.
    auto onOff = [&]() {
        if (v != "ON" && v != "OFF") throw err::syntaxNear(v);
        return v == "ON";
    };
    if (st.option == "NOCOUNT") {
        s_.nocount = onOff();
    } else if (st.option == "XACT_ABORT") {
        s_.xactAbort = onOff();
    } else if (st.option == "DATEFORMAT") {
        auto f = dateFormatFromName(upperAscii(v));
        if (!f) throw SqlError(2741, 16, 1, "SET DATEFORMAT date order '" + v + "' is invalid.", ErrorScope::Statement);
        s_.dateFormat_ = *f;
    } else if (st.option == "DATEFIRST") {
        // DATEFIRST takes 1 to 7; any other number is error 1005.
        int d = std::stoi(v);
        if (d < 1 || d > 7)
            throw SqlError(1005, 15, 1, "Line 1: Invalid parameter 1 specified for datefirst.", ErrorScope::Statement);
        s_.dateFirst_ = d;
    } else if (st.option == "IDENTITY_INSERT") {
        // The table must exist; the flag is stored upper-cased and applies to this session only.
        TableMeta t = requireTable(st.table);
        if (onOff()) s_.identityInsert.insert(upperAscii(t.name));
        else s_.identityInsert.erase(upperAscii(t.name));
    } else if (st.option == "IMPLICIT_TRANSACTIONS" || st.option == "CURSOR_CLOSE_ON_COMMIT" ||
               st.option == "NUMERIC_ROUNDABORT") {
        // These options are accepted when OFF and refused when ON.
        if (onOff()) throw err::unsupported("SET " + st.option + " ON");
    } else if (st.option == "LOCK_TIMEOUT" || st.option == "TEXTSIZE" || st.option == "TRANSACTION" ||
               st.option == "LANGUAGE" || st.option == "ROWCOUNT" || st.option == "DEADLOCK_PRIORITY" ||
               st.option == "ARITHABORT" || st.option == "ARITHIGNORE" || st.option == "STATISTICS") {
        // Accepted and ignored, except a non-zero ROWCOUNT.
        if (st.option == "ROWCOUNT" && v != "0") throw err::unsupported("SET ROWCOUNT");
    } else {
        // ANSI options (one or several): this engine always behaves as with them ON.
        static const std::set<std::string> ansi = {"ANSI_NULLS", "ANSI_NULL_DFLT_ON", "ANSI_PADDING", "ANSI_WARNINGS",
                                                   "QUOTED_IDENTIFIER", "CONCAT_NULL_YIELDS_NULL", "ANSI_DEFAULTS",
                                                   "ANSI_NULL_DFLT_OFF"};
        size_t start = 0;
        // The value is checked before the options. "ANSI_PADDING,ANSI_NULLS" with OFF passes
        // ANSI_PADDING and then refuses ANSI_NULLS OFF; only ANSI_NULL_DFLT_ON, ANSI_PADDING and
        // ANSI_NULL_DFLT_OFF may be switched off.
        bool on = onOff();
        while (start <= st.option.size()) {
            size_t comma = st.option.find(',', start);
            std::string opt = st.option.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!ansi.count(opt)) throw err::unsupported("SET " + opt);
            if (!on && opt != "ANSI_NULL_DFLT_ON" && opt != "ANSI_PADDING" && opt != "ANSI_NULL_DFLT_OFF")
                throw err::unsupported("SET " + opt + " OFF");
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
}

// ---- DDL ----

void Executor::createTable(const Statement& st) {
    std::string schema = s_.schemaFor(st.table);
    const std::string name = st.table.name();
    // In the main schema the name must also not belong to any other object, such as a procedure.
    if (s_.catalog().table(schema, name) || (schema == "main" && s_.objectId(name)))
        throw SqlError(2714, 16, 6, "There is already an object named '" + name + "' in the database.",
                       ErrorScope::Statement);
    Renderer r(s_);
    r.renderingDefault(true);
    std::string sql = "CREATE TABLE " + schema + "." + quoteIdent(name) + " (";
    const ColumnDef* identity = nullptr;
    for (const auto& c : st.columnDefs)
        if (c.identity) {
            if (identity)
                throw SqlError(2744, 16, 2, "Multiple identity columns specified for table '" + name +
                                                "'. Only one identity column per table is allowed.",
                               ErrorScope::Statement);
            // Bit counts as an integer type here but is refused as an identity type.
            if (!c.type.isInteger() || c.type.base == SqlType::Bit)
                throw SqlError(2749, 16, 2, "Identity column '" + c.name +
                                                "' must be of data type int, bigint, smallint, tinyint, or decimal or numeric with a scale of 0, and constrained to be nonnullable.",
                               ErrorScope::Statement);
            identity = &c;
        }
    std::set<std::string> seen;
    for (size_t i = 0; i < st.columnDefs.size(); ++i) {
        const ColumnDef& c = st.columnDefs[i];
        if (!seen.insert(upperAscii(c.name)).second)
            throw SqlError(2705, 16, 3, "Column names in each table must be unique. Column name '" + c.name +
                                            "' in table '" + name + "' is specified more than once.",
                           ErrorScope::Statement);
        sql += (i ? ", " : "") + quoteIdent(c.name) + " ";
        if (c.identity) {
            // The identity becomes SQLite's rowid alias and takes its values from SQLite's
            // sequence; its type, default and collation are not declared.
            sql += "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL";
            continue;
        }
        sql += columnSql(c, r);
    }
    std::vector<std::string> pk = st.primaryKey;
    // A primary key on the identity column alone is already the rowid key, so no separate PRIMARY
    // KEY clause is added.
    bool pkIsIdentity = identity && pk.size() == 1 && equalsNoCase(pk[0], identity->name);
    auto colList = [&](const std::vector<std::string>& cols) {
        std::string out;
        for (size_t i = 0; i < cols.size(); ++i) {
            bool found = false;
            // Each named key column must be declared in this statement (1911).
            for (const auto& c : st.columnDefs) found = found || equalsNoCase(c.name, cols[i]);
            if (!found)
                throw SqlError(1911, 16, 1, "Column name '" + cols[i] + "' does not exist in the target table or view.",
                               ErrorScope::Statement);
            out += (i ? ", " : "") + quoteIdent(cols[i]);
        }
        return out;
    };
    if (!pk.empty() && !pkIsIdentity) {
        // With an identity column holding the rowid, another primary key becomes a unique key.
        sql += (identity ? ", UNIQUE (" : ", PRIMARY KEY (") + colList(pk) + ")";
    }
    for (const auto& c : st.columnDefs)
        if (c.unique) sql += ", UNIQUE (" + quoteIdent(c.name) + ")";
    for (const auto& u : st.uniques) sql += ", UNIQUE (" + colList(u) + ")";
    sql += ")";
    runSql(sql, r.binds());
    // Only an identity with a seed or increment other than 1 gets a row in the identity table,
    // with last NULL until the first insert.
    if (identity && (identity->identitySeed != 1 || identity->identityIncrement != 1)) {
        SqliteStmt record(s_.db(), "INSERT INTO " + identityTableOf(schema) + " VALUES (?1, ?2, ?3, NULL)");
        record.bind(1, name);
        record.bind(2, identity->identitySeed);
        record.bind(3, identity->identityIncrement);
        record.step();
    }
    // Keep constraint names for SQL Server's duplicate-key messages.
    auto record = [&](const std::string& cname, const char* kind, const std::vector<std::string>& cols) {
        // Columns are recorded in their declared spelling, joined by "," without spaces, the form
        // mapFailure builds from SQLite's message before looking them up.
        std::string joined;
        for (const auto& c : cols) {
            for (const auto& d : st.columnDefs)
                if (equalsNoCase(d.name, c)) joined += (joined.empty() ? "" : ",") + d.name;
        }
        SqliteStmt ins(s_.db(), "INSERT INTO " + schema + "." + kConstraintTable + " VALUES (?1, ?2, ?3, ?4)");
        ins.bind(1, name);
        ins.bind(2, cname);
        ins.bind(3, std::string(kind));
        ins.bind(4, joined);
        ins.step();
    };
    // The primary key is recorded under the statement's name or PK__table; table-level unique keys
    // under UQ__table.
    if (!pk.empty()) record(st.name.empty() ? "PK__" + name : st.name, "PK", pk);
    for (const auto& u : st.uniques) record("UQ__" + name, "UNIQUE", u);
}

// Type, nullability, default and collation of a column as SQLite declares it.
std::string Executor::columnSql(const ColumnDef& c, Renderer& r) {
    // Literal defaults are converted to the column type now: DEFAULT '5' on an int column becomes
    // DEFAULT 5, a double is written with 17 significant digits, which round-trips it exactly, and
    // text is quoted. A converted value that is not integer, float or text adds no DEFAULT clause.
    // Any other expression is converted to the column type by r.assign and parenthesized.
    std::string sql = declaredType(c.type);
    if (c.notNull) sql += " NOT NULL";
    if (c.defaultValue) {
        RenderedQuery q = r.scalar(*c.defaultValue);
        std::string expr = q.sql.substr(7);  // drop "SELECT "
        // A DEFAULT is stored as SQL text, which cannot carry bound values.
        if (!r.binds().empty()) throw err::unsupported("variables in DEFAULT");
        Expr::Kind k = c.defaultValue->kind;
        if (k == Expr::IntLit || k == Expr::FloatLit || k == Expr::StringLit) {
            // A constant default is stored converted, so SQLite sees a constant (ALTER TABLE needs one).
            SqlType from = q.columns[0].type;
            SqlValue lit = k == Expr::StringLit ? SqlValue{c.defaultValue->text}
                         : k == Expr::IntLit    ? SqlValue{static_cast<int64_t>(std::stoll(c.defaultValue->text))}
                                                : SqlValue{std::stod(c.defaultValue->text)};
            SqlValue v = convertValue(lit, from, c.type, s_.dateFormat_);
            if (auto i = std::get_if<int64_t>(&v)) sql += " DEFAULT " + std::to_string(*i);
            else if (auto d = std::get_if<double>(&v)) {
                char buf[40];
                std::snprintf(buf, sizeof buf, "%.17g", *d);
                sql += std::string(" DEFAULT (") + buf + ")";
            }
            else if (auto t = std::get_if<std::string>(&v)) sql += " DEFAULT " + quoteText(*t);
        } else {
            sql += " DEFAULT (" + r.assign(expr, q.columns[0].type, c.type) + ")";
        }
    }
    if (c.type.isText()) sql += " COLLATE \"TSQL\"";
    return sql;
}

void Executor::alterTable(const Statement& st) {
    TableMeta t = requireTable(st.table);
    if (st.kind == Statement::AlterTableDropColumn) {
        // Columns are dropped one at a time, under the table's own spelling of the name; a missing
        // one is error 4924.
        for (const auto& n : st.columns) {
            const ColumnMeta* c = t.column(n);
            if (!c)
                throw SqlError(4924, 16, 1, "ALTER TABLE DROP COLUMN failed because column '" + n +
                                                "' does not exist in table '" + t.name + "'.",
                               ErrorScope::Statement);
            runSql("ALTER TABLE " + t.sqlRef() + " DROP COLUMN " + quoteIdent(c->name), {});
        }
        return;
    }
    Renderer r(s_);
    r.renderingDefault(true);
    for (const auto& c : st.columnDefs) {
        if (c.identity || c.primaryKey || c.unique) throw err::unsupported("ALTER TABLE ADD with IDENTITY or keys");
        if (t.column(c.name))
            throw SqlError(2705, 16, 4, "Column names in each table must be unique. Column name '" + c.name +
                                            "' in table '" + t.name + "' is specified more than once.",
                           ErrorScope::Statement);
        // A non-empty table gives SQL Server's 4901; an empty one is refused as unsupported.
        if (c.notNull && !c.defaultValue) {
            SqliteStmt any(s_.db(), "SELECT 1 FROM " + t.sqlRef() + " LIMIT 1");
            if (any.step())
                throw SqlError(4901, 16, 1, "ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT definition specified, or the column being added is an identity or timestamp column, or alternatively if none of the previous conditions are satisfied the table must be empty to allow addition of this column. Column '" +
                                                c.name + "' cannot be added to non-empty table '" + t.name +
                                                "' because it does not satisfy these conditions.",
                               ErrorScope::Statement);
            // SQLite cannot add a NOT NULL column without a default even to an empty table.
            throw err::unsupported("ALTER TABLE ADD of a NOT NULL column without DEFAULT");
        }
        runSql("ALTER TABLE " + t.sqlRef() + " ADD COLUMN " + quoteIdent(c.name) + " " + columnSql(c, r), {});
    }
}

void Executor::createIndex(const Statement& st) {
    std::string schema = s_.schemaFor(st.table);
    auto t = s_.catalog().table(schema, st.table.name());
    if (!t)
        throw SqlError(1088, 16, 12, "Cannot find the object \"" + st.table.name() +
                                         "\" because it does not exist or you do not have permissions.",
                       ErrorScope::Statement);
    // SQLite index names are per schema, so the index is stored as "table.index", making names per
    // table as in SQL Server: CREATE UNIQUE INDEX IX_Code ON Items(code) creates "Items.IX_Code".
    // The existence check ignores case.
    std::string indexName = t->name + "." + st.name;
    SqliteStmt q(s_.db(), "SELECT 1 FROM " + schema + ".sqlite_master WHERE type='index' AND name=?1 COLLATE NOCASE");
    q.bind(1, indexName);
    if (q.step())
        throw SqlError(1913, 16, 1, "The operation failed because an index or statistics with name '" + st.name +
                                        "' already exists on table '" + t->name + "'.",
                       ErrorScope::Statement);
    std::string cols, joined;
    for (size_t i = 0; i < st.columns.size(); ++i) {
        const ColumnMeta* c = t->column(st.columns[i]);
        if (!c)
            throw SqlError(1911, 16, 1, "Column name '" + st.columns[i] + "' does not exist in the target table or view.",
                           ErrorScope::Statement);
        cols += (i ? ", " : "") + quoteIdent(c->name);
        joined += (i ? "," : "") + c->name;
    }
    runSql("CREATE " + std::string(st.uniqueIndex ? "UNIQUE " : "") + "INDEX " + schema + "." + quoteIdent(indexName) +
               " ON " + quoteIdent(t->name) + " (" + cols + ")",
           {});
    // A unique index is recorded with kind INDEX, so duplicate keys report 2601 naming the index.
    if (st.uniqueIndex) {
        SqliteStmt ins(s_.db(), "INSERT INTO " + schema + "." + kConstraintTable + " VALUES (?1, ?2, 'INDEX', ?3)");
        ins.bind(1, t->name);
        ins.bind(2, st.name);
        ins.bind(3, joined);
        ins.step();
    }
}

void Executor::dropTable(const Statement& st) {
    // Tables are dropped one by one; IF EXISTS skips missing ones. The constraint rows, the
    // identity row and the IDENTITY_INSERT flag go with each table.
    for (const auto& tn : st.tables) {
        std::string schema = s_.schemaFor(tn);
        auto t = s_.catalog().table(schema, tn.name());
        if (!t) {
            if (st.ifExists) continue;
            throw SqlError(3701, 11, 5, "Cannot drop the table '" + displayName(tn) +
                                            "', because it does not exist or you do not have permission.",
                           ErrorScope::Statement);
        }
        runSql("DROP TABLE " + t->sqlRef(), {});
        SqliteStmt del(s_.db(), "DELETE FROM " + schema + "." + kConstraintTable + " WHERE tbl = ?1");
        del.bind(1, t->name);
        del.step();
        SqliteStmt forget(s_.db(), "DELETE FROM " + identityTableOf(schema) + " WHERE tbl = ?1");
        forget.bind(1, t->name);
        forget.step();
        s_.identityInsert.erase(upperAscii(t->name));
    }
}

void Executor::createProcedure(const Statement& st) {
    if (s_.objectId(st.name))
        throw SqlError(2714, 16, 3, "There is already an object named '" + st.name + "' in the database.",
                       ErrorScope::Statement);
    // The whole batch text is stored; loadProcedure parses it again and takes its first statement
    // as the procedure.
    SqliteStmt ins(s_.db(), std::string("INSERT INTO main.") + kProcTable + " VALUES (?1, ?2)");
    ins.bind(1, st.name);
    ins.bind(2, batchText_);
    ins.step();
}

void Executor::dropProcedure(const Statement& st) {
    SqliteStmt del(s_.db(), std::string("DELETE FROM main.") + kProcTable + " WHERE name = ?1");
    del.bind(1, st.name);
    del.step();
    // A name that matched no row counts as missing (3701, severity 11) unless IF EXISTS was given.
    if (sqlite3_changes(s_.db()) == 0 && !st.ifExists)
        throw SqlError(3701, 11, 5, "Cannot drop the procedure '" + st.name +
                                        "', because it does not exist or you do not have permission.",
                       ErrorScope::Statement);
}

// ---- procedures ----

namespace {

// SET options changed inside a procedure (or sp_executesql's statement) last until it returns.
struct SavedOptions {
    // Restores the options on destruction, exceptions included, so SET inside a body does not
    // reach the caller; IDENTITY_INSERT and the transaction count are not saved.
    explicit SavedOptions(SessionImpl& session)
        : s(session), nocount(s.nocount), xactAbort(s.xactAbort), dateFormat(s.dateFormat_), dateFirst(s.dateFirst_) {}
    ~SavedOptions() {
        s.nocount = nocount;
        s.xactAbort = xactAbort;
        s.dateFormat_ = dateFormat;
        s.dateFirst_ = dateFirst;
    }
    SavedOptions(const SavedOptions&) = delete;
    SavedOptions& operator=(const SavedOptions&) = delete;
    SessionImpl& s;
    bool nocount, xactAbort;
    DateFormat dateFormat;
    int dateFirst;
};

// The T-SQL type of an RPC parameter as the client declared it on the wire.
SqlType rpcType(const ColumnInfo& c) {
    SqlType t;
    switch (c.type) {
    case Type::Int: t.base = SqlType::Int; break;
    case Type::BigInt: t.base = SqlType::BigInt; break;
    case Type::Bit: t.base = SqlType::Bit; break;
    case Type::Float: t.base = SqlType::Float; break;
    case Type::DateTime: t.base = SqlType::DateTime; break;
    case Type::Decimal:
        t.base = SqlType::Decimal;
        // Precision 0 with scale 4 becomes precision 1 and scale 1.
        t.precision = std::clamp<int>(c.precision, 1, 38);
        t.scale = std::min<int>(c.scale, t.precision);
        break;
    case Type::NVarChar: t = SqlType{SqlType::NVarChar, std::clamp(c.maxChars, 1, 4000)}; break;
    case Type::NVarCharMax: t = SqlType{SqlType::NVarChar, -1}; break;
    case Type::NText: t.base = SqlType::NText; break;
    }
    return t;
}

ColumnInfo wireColumn(const SqlType& t) {
    ColumnInfo info;
    info.type = wireType(t, info.maxChars);
    info.precision = static_cast<uint8_t>(t.precision);
    info.scale = static_cast<uint8_t>(t.scale);
    return info;
}

}  // namespace

// The procedure is parsed from its stored text on every call; a missing one is 2812.
Batch Executor::loadProcedure(const std::string& name) {
    SqliteStmt q(s_.db(), std::string("SELECT source FROM main.") + kProcTable + " WHERE name = ?1 COLLATE NOCASE");
    q.bind(1, name);
    if (!q.step())
        throw SqlError(2812, 16, 62, "Could not find stored procedure '" + name + "'.", ErrorScope::Statement);
    return parseBatch(std::get<std::string>(q.column(0)));
}

// Which parameter the call's argument `position` binds: by its name, else by position (positional
// arguments may not follow named ones).
size_t Executor::argumentIndex(const std::vector<ProcParam>& params, const std::string& procName, size_t position,
                               const std::string& name, bool& named) {
    // A named argument is matched case-insensitively; a name the procedure lacks is 8145. For
    // parameters (@a, @b), EXEC p 1, @b = 2 binds both, while EXEC p @b = 2, 1 fails with 119
    // naming parameter number 2; a positional argument past the last parameter is 8144.
    if (!name.empty()) {
        named = true;
        for (size_t k = 0; k < params.size(); ++k)
            if (equalsNoCase(params[k].name, name)) return k;
        throw SqlError(8145, 16, 2, name + " is not a parameter for procedure " + procName + ".", ErrorScope::Statement);
    }
    if (named)
        throw SqlError(119, 15, 1, "Must pass parameter number " + std::to_string(position + 1) +
                                       " and subsequent parameters as '@name = value'. After the form '@name = value' has been used, all subsequent parameters must be passed in the form '@name = value'.",
                       ErrorScope::Statement);
    if (position >= params.size())
        throw SqlError(8144, 16, 2, "Procedure or function " + procName + " has too many arguments specified.",
                       ErrorScope::Statement);
    return position;
}

// Parameters the call left out take their defaults; `missing` builds the error for one without.
void Executor::fillDefaults(const std::vector<ProcParam>& params, const std::vector<bool>& given, Frame& frame,
                            const std::function<SqlError(const ProcParam&)>& missing) {
    // Runs before the callee's frame is pushed, so the frame on top while a default is evaluated
    // is the caller's. The first parameter without an argument or default throws what `missing`
    // builds.
    for (size_t k = 0; k < params.size(); ++k) {
        if (given[k]) continue;
        const ProcParam& p = params[k];
        if (!p.defaultValue) throw missing(p);
        SqlType t;
        SqlValue v = scalar(*p.defaultValue, t);
        frame.variables[upperAscii(p.name)] = Variable{p.type, convertValue(v, t, p.type, s_.dateFormat_)};
    }
}

// Runs a procedure body in its own frame; its statements report DONEINPROC.
Executor::ProcOutcome Executor::runBody(const std::vector<StmtPtr>& body, Frame frame) {
    // The caller's return status is saved so a nested call cannot overwrite it.
    SavedOptions saved{s_};
    FrameGuard guard(s_.frames(), std::move(frame));
    int savedStatus = returnStatus_;
    returnStatus_ = 0;
    bool failed = false;
    try {
        runList(body);
    } catch (const Abort&) {
        failed = true;
    } catch (...) {
        returnStatus_ = savedStatus;
        throw;
    }
    // A failed body that set no non-zero status reports -6. The frame is moved out before the
    // guard pops it, so OUTPUT parameters can be read from the outcome.
    ProcOutcome out{failed && returnStatus_ == 0 ? -6 : returnStatus_, failed, std::move(guard.frame())};
    returnStatus_ = savedStatus;
    return out;
}

void Executor::exec(const Statement& st) {
    Batch procBatch = loadProcedure(st.name);
    const Statement& proc = *procBatch.statements.at(0);

    Frame frame;
    frame.procedure = proc.name;
    std::vector<bool> given(proc.params.size(), false);
    std::vector<std::pair<size_t, std::string>> outputs;  // param index → caller variable
    bool named = false;
    for (size_t i = 0; i < st.args.size(); ++i) {
        const ExecArg& a = st.args[i];
        const size_t idx = argumentIndex(proc.params, proc.name, i, a.name, named);
        const ProcParam& p = proc.params[idx];
        SqlValue v;
        // Argument expressions are evaluated in the caller's frame and converted to the
        // parameter's type; the DEFAULT keyword for a parameter with a default leaves it to
        // fillDefaults.
        if (a.value) {
            SqlType t;
            v = scalar(*a.value, t);
            v = convertValue(v, t, p.type, s_.dateFormat_);
        } else if (p.defaultValue) {
            continue;  // DEFAULT keyword: filled below
        }
        frame.variables[upperAscii(p.name)] = Variable{p.type, v};
        given[idx] = true;
        // A value is copied back only when the call marks OUTPUT, the parameter is declared OUTPUT
        // and the argument is a variable.
        if (a.output && p.output && a.value && a.value->kind == Expr::Variable) outputs.emplace_back(idx, a.value->text);
    }
    fillDefaults(proc.params, given, frame, [&](const ProcParam& p) {
        return SqlError(201, 16, 4, "Procedure or function '" + proc.name + "' expects parameter '" + p.name +
                                        "', which was not supplied.",
                        ErrorScope::Statement);
    });

    ProcOutcome out = runBody(proc.body, std::move(frame));
    // With the callee's frame popped, these assignments reach the caller's variables; EXEC @rc = p
    // afterwards stores the status in @rc. A failed body ends the caller's batch as well.
    for (const auto& [idx, var] : outputs) {
        const Variable& pv = out.frame.variables[upperAscii(proc.params[idx].name)];
        assignVariable(var, pv.value, pv.type);
    }
    sink_.returnStatus(out.status);
    anyDone_ = true;
    sink_.done(inProc() ? DoneKind::InProc : DoneKind::Proc, out.failed, std::nullopt);
    if (!st.returnVar.empty()) assignVariable(st.returnVar, int64_t{out.status}, SqlType{SqlType::Int, 0});
    if (out.failed) throw Abort{};
}

// ---- RPC ----

void Executor::runRpc(const RpcCall& call) {
    // The five system procedure names are matched case-insensitively. Errors of the call itself
    // are reported with the message's line set to 1 and a failed DONEPROC; Cancelled ends the call
    // without a DONE.
    ProgressGuard guard(s_.db(), sink_);
    try {
        static const char* const kSystem[] = {"sp_executesql", "sp_prepexec", "sp_prepare", "sp_execute", "sp_unprepare"};
        if (std::any_of(std::begin(kSystem), std::end(kSystem), [&](const char* n) { return equalsNoCase(call.procedure, n); })) {
            systemProcedure(call);
        } else {
            callProcedure(call);
        }
    } catch (const Cancelled&) {
    } catch (const SqlError& e) {
        // The call itself failed: no such procedure, an argument that does not fit its parameter.
        s_.pendingError.reset();
        reportError(e, 1);
        sink_.done(DoneKind::Proc, true, std::nullopt);
    } catch (const SqliteFailure& f) {
        reportError(mapFailure(f, ""), 1);
        sink_.done(DoneKind::Proc, true, std::nullopt);
    }
}

// Binds one RPC argument to its parameter: converted from the client's type to the declared one.
void Executor::bindArgument(const RpcParam& a, const ProcParam& p, Frame& frame) {
    // The value arrives in the client's declared type and is converted to the parameter's.
    const SqlValue v = convertValue(fromWireValue(a.value), rpcType(a.type), p.type, s_.dateFormat_);
    frame.variables[upperAscii(p.name)] = Variable{p.type, v};
}

// After the body: RETURNSTATUS, the OUTPUT parameters the caller passed by reference (a prepared
// statement's new handle first, the first parameter of sp_prepare/sp_prepexec), DONEPROC.
void Executor::finishCall(const std::vector<std::pair<size_t, const ProcParam*>>& outputs, ProcOutcome& out,
                          std::optional<int64_t> handle) {
    // An OUTPUT value that cannot be put into wire form is sent as NULL rather than failing the
    // call.
    sink_.returnStatus(out.status);
    if (handle) sink_.returnValue(0, "@handle", wireColumn(SqlType{SqlType::Int, 0}), Value{*handle});
    for (const auto& [ordinal, p] : outputs) {
        const Variable& v = out.frame.variables[upperAscii(p->name)];
        Value value;
        try {
            value = toWireValue(v.value, v.type);
        } catch (const SqlError&) {
            value = std::monostate{};
        }
        sink_.returnValue(static_cast<int>(ordinal), p->name, wireColumn(v.type), value);
    }
    sink_.done(DoneKind::Proc, out.failed, std::nullopt);
}

void Executor::callProcedure(const RpcCall& call) {
    // A client may qualify the name ([dbo].[name], db.dbo.name); procedures live in dbo only.
    TableName name;
    try {
        // Parsing "EXEC name" reuses the parser's handling of brackets and qualified names; any
        // error there, or an unusable qualification, reads as 2812 for the name as sent.
        name = parseBatch("EXEC " + call.procedure).statements.at(0)->table;
        (void)s_.schemaFor(name);
    } catch (const SqlError&) {
        throw SqlError(2812, 16, 62, "Could not find stored procedure '" + call.procedure + "'.", ErrorScope::Statement);
    }
    Batch procBatch = loadProcedure(name.name());
    const Statement& proc = *procBatch.statements.at(0);

    Frame frame;
    frame.procedure = proc.name;
    std::vector<bool> given(proc.params.size(), false);
    std::vector<std::pair<size_t, const ProcParam*>> outputs;
    bool named = false;
    for (size_t i = 0; i < call.params.size(); ++i) {
        const RpcParam& a = call.params[i];
        const size_t idx = argumentIndex(proc.params, proc.name, i, a.name, named);
        const ProcParam& p = proc.params[idx];
        // useDefault on a parameter without a default binds the value sent. OUTPUT values are
        // reported at the argument's position in the call.
        if (a.useDefault && p.defaultValue) continue;
        bindArgument(a, p, frame);
        given[idx] = true;
        if (a.output && p.output) outputs.emplace_back(i, &p);
    }
    fillDefaults(proc.params, given, frame, [&](const ProcParam& p) {
        return SqlError(201, 16, 4, "Procedure or function '" + proc.name + "' expects parameter '" + p.name +
                                        "', which was not supplied.",
                        ErrorScope::Statement);
    });
    ProcOutcome out = runBody(proc.body, std::move(frame));
    finishCall(outputs, out, std::nullopt);
}

namespace {

// An nvarchar/ntext argument of a system procedure (NULL reads as empty); error 214 otherwise.
std::string textArgument(const RpcCall& call, size_t i, const char* param) {
    // A missing argument is 201; a non-text type is 214, so the statement must be sent as Unicode
    // text.
    if (i >= call.params.size())
        throw SqlError(201, 16, 4, "Procedure or function '" + call.procedure + "' expects parameter '" + param +
                                       "', which was not supplied.",
                       ErrorScope::Statement);
    const RpcParam& a = call.params[i];
    if (a.type.type != Type::NVarChar && a.type.type != Type::NVarCharMax && a.type.type != Type::NText)
        throw SqlError(214, 16, 2, std::string("Procedure expects parameter '") + param + "' of type 'ntext/nchar/nvarchar'.",
                       ErrorScope::Statement);
    const auto* s = std::get_if<std::string>(&a.value);
    return s ? *s : std::string();
}

int64_t handleArgument(const RpcCall& call, size_t i) {
    // A missing or non-integer handle is 8179, naming handle 0.
    const auto* h = i < call.params.size() ? std::get_if<int64_t>(&call.params[i].value) : nullptr;
    if (!h)
        throw SqlError(8179, 16, 2, "Could not find prepared statement with handle 0.", ErrorScope::Statement);
    return *h;
}

}  // namespace

// sp_executesql @stmt [, @params [, @p1 = value ...]] and the prepared-statement procedures that
// ODBC drivers send for SQLPrepare/SQLExecute (sp_prepexec, sp_prepare, sp_execute, sp_unprepare).
void Executor::systemProcedure(const RpcCall& call) {
    const std::string name = upperAscii(call.procedure);
    if (name == "SP_EXECUTESQL") {
        // sp_executesql: statement first, optional declaration second, values from the third
        // argument on.
        const std::string statement = textArgument(call, 0, "@statement");
        const std::string declaration = call.params.size() > 1 ? textArgument(call, 1, "@params") : std::string();
        runStatement(statement, declaration, call, 2, std::nullopt);
        return;
    }
    if (name == "SP_PREPEXEC" || name == "SP_PREPARE") {
        // @handle int OUTPUT, @params, @stmt [, values (sp_prepexec) | @options (sp_prepare)]
        const std::string declaration = textArgument(call, 1, "@params");
        const std::string statement = textArgument(call, 2, "@stmt");
        (void)parseBatch(statement);  // a statement that does not parse gets no handle
        // The handle comes from a per-session counter; sp_prepexec runs the statement with values
        // from the fourth argument, sp_prepare only returns the handle with status 0.
        const int64_t handle = s_.nextPreparedHandle++;
        s_.prepared[handle] = {declaration, statement};
        if (name == "SP_PREPEXEC") {
            runStatement(statement, declaration, call, 3, handle);
        } else {
            ProcOutcome out{0, false, {}};
            finishCall({}, out, handle);
        }
        return;
    }
    if (name == "SP_EXECUTE") {
        // sp_execute: the handle is the first argument and values follow it; an unknown handle is
        // 8179.
        auto it = s_.prepared.find(handleArgument(call, 0));
        if (it == s_.prepared.end())
            throw SqlError(8179, 16, 2, "Could not find prepared statement with handle " +
                                            std::to_string(handleArgument(call, 0)) + ".",
                           ErrorScope::Statement);
        const auto [declaration, statement] = it->second;  // a copy: the statement may unprepare itself
        runStatement(statement, declaration, call, 1, std::nullopt);
        return;
    }
    // sp_unprepare
    s_.prepared.erase(handleArgument(call, 0));
    ProcOutcome out{0, false, {}};
    finishCall({}, out, std::nullopt);
}

// Runs `statement` in a scope of its own whose variables are the parameters of `declaration`,
// bound to the call's arguments from `firstValue` on.
void Executor::runStatement(const std::string& statement, const std::string& declaration, const RpcCall& call,
                            size_t firstValue, std::optional<int64_t> handle) {
    // Argument positions count from `firstValue`, while OUTPUT values keep their ordinal in the
    // whole call; a parameter left unsupplied is 8178, quoting the declaration and the statement.
    const std::vector<ProcParam> params = declaration.empty() ? std::vector<ProcParam>{} : parseParameterList(declaration);
    Frame frame;
    std::vector<bool> given(params.size(), false);
    std::vector<std::pair<size_t, const ProcParam*>> outputs;
    bool named = false;
    for (size_t i = firstValue; i < call.params.size(); ++i) {
        const RpcParam& a = call.params[i];
        const size_t idx = argumentIndex(params, call.procedure, i - firstValue, a.name, named);
        const ProcParam& p = params[idx];
        if (a.useDefault && p.defaultValue) continue;
        bindArgument(a, p, frame);
        given[idx] = true;
        if (a.output && p.output) outputs.emplace_back(i, &p);
    }
    fillDefaults(params, given, frame, [&](const ProcParam& p) {
        return SqlError(8178, 16, 1, "The parameterized query '(" + declaration + ")" + statement +
                                         "' expects the parameter '" + p.name + "', which was not supplied.",
                        ErrorScope::Statement);
    });

    const Batch batch = parseBatch(statement);
    Frame scope;
    // Compiling needs only the parameters' names and types, so the scope holds them with NULL
    // values; the bound values go to runBody's frame.
    for (const auto& [key, v] : frame.variables) scope.variables[key] = Variable{v.type, std::monostate{}};
    // On a compile error the message and a DONEINPROC are already out; the call still ends with
    // status 0, the handle if any, and a failed DONEPROC.
    if (!compile(batch, std::move(scope), DoneKind::InProc)) {
        ProcOutcome failed{0, true, {}};
        finishCall({}, failed, handle);
        return;
    }
    ProcOutcome out = runBody(batch.statements, std::move(frame));
    finishCall(outputs, out, handle);
}

void Executor::createLogin(const Statement& st) {
    // The NOCASE name column makes the duplicate check case-insensitive (15025); the password is
    // stored as given and compared exactly by checkLogin.
    SqliteStmt q(s_.db(), std::string("SELECT 1 FROM main.") + kLoginTable + " WHERE name = ?1");
    q.bind(1, st.name);
    if (q.step())
        throw SqlError(15025, 16, 2, "The server principal '" + st.name + "' already exists.", ErrorScope::Statement);
    SqliteStmt ins(s_.db(), std::string("INSERT INTO main.") + kLoginTable + " VALUES (?1, ?2)");
    ins.bind(1, st.name);
    ins.bind(2, st.password);
    ins.step();
}

void Executor::transaction(const Statement& st) {
    if (st.kind == Statement::BeginTran) {
        // Only the outermost BEGIN starts a SQLite transaction, IMMEDIATE so the write lock is
        // taken at once. BEGIN, BEGIN, COMMIT leaves the count at 1 with nothing committed; the
        // next COMMIT commits.
        if (s_.tranCount == 0) runSql("BEGIN IMMEDIATE", {});
        ++s_.tranCount;
    } else if (st.kind == Statement::CommitTran) {
        if (s_.tranCount == 0)
            throw SqlError(3902, 16, 1, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.",
                           ErrorScope::Statement);
        if (s_.tranCount == 1) runSql("COMMIT", {});
        --s_.tranCount;
    } else {
        if (s_.tranCount == 0)
            throw SqlError(3903, 16, 1, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.",
                           ErrorScope::Statement);
        // ROLLBACK at any depth undoes everything and resets the count to 0.
        runSql("ROLLBACK", {});
        s_.tranCount = 0;
    }
}

void Executor::print(const Statement& st) {
    SqlType t;
    SqlValue v = scalar(*st.expr, t);
    // The value is printed as nvarchar(4000); NULL prints an empty line. Severity 0 makes it an
    // informational message.
    SqlValue text = convertValue(v, t, SqlType{SqlType::NVarChar, 4000}, s_.dateFormat_);
    Message m;
    m.number = 0;
    m.severity = 0;
    m.state = 1;
    m.line = st.line;
    m.text = std::holds_alternative<std::string>(text) ? std::get<std::string>(text) : "";
    m.procedure = s_.frames().back().procedure;
    sink_.message(m);
}

void Executor::use(const Statement& st) {
    // Only the engine's one database is accepted (case-insensitively); the change and message 5701
    // are sent even when it is already current.
    if (!equalsNoCase(st.name, s_.databaseName()))
        throw SqlError(911, 16, 1, "Database '" + st.name +
                                       "' does not exist. Make sure that the name is entered correctly.",
                       ErrorScope::Statement);
    std::string old = s_.database_;
    s_.database_ = s_.databaseName();
    sink_.databaseChanged(s_.database_, old);
    Message m;
    m.number = 5701;
    m.severity = 0;
    m.state = 1;
    m.line = st.line;
    m.text = "Changed database context to '" + s_.database_ + "'.";
    sink_.message(m);
}

void Executor::rollbackIdentitySavepoint() {
    // ROLLBACK TO keeps the savepoint open, so RELEASE is needed to remove it; errors are ignored.
    sqlite3_exec(s_.db(), "ROLLBACK TO __sim_identity; RELEASE __sim_identity", nullptr, nullptr, nullptr);
}

void Executor::truncate(const Statement& st) {
    TableMeta t = requireTable(st.table);
    // Every row is deleted and no DONE or row count is sent for the statement.
    runSql("DELETE FROM " + t.sqlRef(), {});
    if (t.identity()) {
        // Removing the table's row from sqlite_sequence lets AUTOINCREMENT start again from the
        // bottom.
        SqliteStmt del(s_.db(), "DELETE FROM " + t.schema + ".sqlite_sequence WHERE name = ?1");
        del.bind(1, t.name);
        del.step();
        // The next row gets the seed again.
        SqliteStmt restart(s_.db(), "UPDATE " + identityTableOf(t.schema) + " SET last = NULL WHERE tbl = ?1");
        restart.bind(1, t.name);
        restart.step();
    }
}

void Executor::raiseError(const Statement& st) {
    // Message, severity and state are needed; fewer give 102. A non-integer severity reads as 16,
    // a non-integer state as 1.
    if (st.args.size() < 3) throw err::syntaxNear(")");
    SqlType t;
    SqlValue msg = scalar(*st.args[0].value, t);
    SqlValue sev = scalar(*st.args[1].value, t);
    SqlValue state = scalar(*st.args[2].value, t);
    int severity = std::holds_alternative<int64_t>(sev) ? static_cast<int>(std::get<int64_t>(sev)) : 16;
    SqlValue text = toText(msg, false);
    SqlError e(50000, severity, std::holds_alternative<int64_t>(state) ? static_cast<int>(std::get<int64_t>(state)) : 1,
               std::holds_alternative<std::string>(text) ? std::get<std::string>(text) : "", ErrorScope::Statement);
    // RAISERROR('x', 10, 1) is only an informational message and the batch goes on; RAISERROR('x',
    // 16, 1) becomes error 50000 of statement scope, which ends the batch only under XACT_ABORT.
    if (severity < 11) {
        reportError(e, st.line);
        return;
    }
    throw e;
}

}  // namespace sim::tsql
