// Runs a parsed batch on a session: control flow (IF, WHILE, BEGIN..END, RETURN, EXEC of
// procedures) itself, queries through the renderer on SQLite. Reports results, row counts and
// errors to the sink in SQL Server's order and decides, per error, whether the batch goes on.
#pragma once

#include "ast.h"
#include "error.h"
#include "session.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace sim::tsql {

class Executor {
public:
    Executor(SessionImpl& session, ResultSink& sink, const std::string& batchText)
        : s_(session), sink_(sink), batchText_(batchText) {}

    void run(const Batch& batch);
    // One RPC call: sp_executesql or a procedure by name, ending with RETURNSTATUS and DONEPROC.
    void runRpc(const RpcCall& call);
    void reportError(const SqlError& e, int line);

private:
    enum class Flow : uint8_t { Next, Return, Break, Continue };
    struct Abort {};      // the rest of the batch is skipped
    struct Cancelled {};  // the client sent ATTENTION

    struct ProcOutcome {
        int status;
        bool failed;
        Frame frame;  // the parameters' values when the body ended
    };

    bool compile(const Batch& batch, Frame scope = {}, DoneKind failKind = DoneKind::Statement);
    void compileList(const std::vector<StmtPtr>& list);
    void compileOne(const Statement& st);
    void compileGuarded(const Statement& st);
    Flow runList(const std::vector<StmtPtr>& list);
    Flow run(const Statement& st);
    Flow dispatch(const Statement& st);
    Flow failed(const SqlError& e, const Statement& st);

    void select(const Statement& st);
    void selectInto(const Statement& st);
    void insert(const Statement& st);
    void update(const Statement& st, bool isDelete);
    void declare(const Statement& st);
    void setVariable(const Statement& st);
    void setOption(const Statement& st);
    bool condition(const Expr& e);
    SqlValue scalar(const Expr& e, SqlType& type);
    void createTable(const Statement& st);
    void createIndex(const Statement& st);
    void alterTable(const Statement& st);
    std::string columnSql(const ColumnDef& c, Renderer& r);
    void dropTable(const Statement& st);
    void createProcedure(const Statement& st);
    void dropProcedure(const Statement& st);
    void exec(const Statement& st);
    Batch loadProcedure(const std::string& name);
    size_t argumentIndex(const std::vector<ProcParam>& params, const std::string& procName, size_t position,
                         const std::string& name, bool& named);
    void fillDefaults(const std::vector<ProcParam>& params, const std::vector<bool>& given, Frame& frame,
                      const std::function<SqlError(const ProcParam&)>& missing);
    ProcOutcome runBody(const std::vector<StmtPtr>& body, Frame frame);
    void callProcedure(const RpcCall& call);
    void systemProcedure(const RpcCall& call);
    void runStatement(const std::string& statement, const std::string& declaration, const RpcCall& call,
                      size_t firstValue, std::optional<int64_t> handle);
    void bindArgument(const RpcParam& a, const ProcParam& p, Frame& frame);
    void finishCall(const std::vector<std::pair<size_t, const ProcParam*>>& outputs, ProcOutcome& out,
                    std::optional<int64_t> handle);
    void createLogin(const Statement& st);
    void transaction(const Statement& st);
    void print(const Statement& st);
    void use(const Statement& st);
    void truncate(const Statement& st);
    void raiseError(const Statement& st);

    int64_t runSql(const std::string& sql, const std::vector<SqlValue>& binds);
    void done(bool error, std::optional<int64_t> count);
    SqlError mapFailure(const struct SqliteFailure& f, const char* verb);
    Variable& variableRef(const std::string& name);
    void assignVariable(const std::string& name, const SqlValue& v, const SqlType& from);
    TableMeta requireTable(const TableName& t);
    TableName updateTarget(const Statement& st) const;
    void rollbackAll();
    void rollbackIdentitySavepoint();
    bool inProc() const { return s_.frames().size() > 1; }

    SessionImpl& s_;
    ResultSink& sink_;
    const std::string& batchText_;
    bool anyDone_ = false;
    int returnStatus_ = 0;
};

SqlValue convertValue(const SqlValue& v, const SqlType& from, const SqlType& to, DateFormat fmt);

}  // namespace sim::tsql
