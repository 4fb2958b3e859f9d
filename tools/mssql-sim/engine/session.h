// One connection's state: its SQLite connection on the shared database, login, options
// (DATEFORMAT, NOCOUNT, XACT_ABORT ...), transaction depth and the values behind @@ROWCOUNT
// and SCOPE_IDENTITY(). Used by one thread at a time.
#pragma once

#include "engine.h"
#include "engine_core.h"
#include "functions.h"
#include "renderer.h"
#include "sqlite_handle.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace sim::tsql {

struct Frame {
    std::string procedure;  // empty for the batch itself
    std::map<std::string, Variable> variables;  // keyed by upper-cased name
};

class SessionImpl : public Session, public FunctionHost, public RenderEnv {
public:
    SessionImpl(EngineCore& core, const SessionInfo& info, bool listed);
    ~SessionImpl() override;

    void executeBatch(const std::string& text, ResultSink& sink) override;
    void executeRpc(const RpcCall& call, ResultSink& sink) override;
    const std::string& database() const override { return database_; }

    // FunctionHost
    DateFormat dateFormat() const override { return dateFormat_; }
    int dateFirst() const override { return dateFirst_; }
    std::string currentLogin() const override { return info_.login; }
    DateTime now() const override { return core_.clock().now(); }

    // RenderEnv
    std::optional<TableMeta> findTable(const TableName& name) override;
    const Variable* variable(const std::string& name) const override;
    SqlValue systemValue(const std::string& upperName, SqlType& type) override;
    std::optional<int64_t> objectId(const std::string& name) override;
    std::string databaseName() const override { return core_.databaseName(); }

    // for the executor
    sqlite3* db() const { return db_->get(); }
    EngineCore& core() { return core_; }
    Catalog& catalog() { return catalog_; }
    std::vector<Frame>& frames() { return frames_; }
    // Which schema a T-SQL table name lives in ("main" or "temp"); throws 208 for other databases.
    std::string schemaFor(const TableName& name) const;

    bool nocount = false;
    bool xactAbort = false;
    DateFormat dateFormat_ = DateFormat::mdy;
    int dateFirst_ = 7;
    int tranCount = 0;
    int64_t rowCount = 0;
    int lastError = 0;
    std::optional<int64_t> identity;
    std::set<std::string> identityInsert;  // upper-cased table names
    // Statements prepared by RPC (sp_prepare, sp_prepexec): handle → parameter declarations, text.
    std::map<int64_t, std::pair<std::string, std::string>> prepared;
    int64_t nextPreparedHandle = 1;
    std::string database_;

private:
    void refreshSessionsTable();

    EngineCore& core_;
    SessionInfo info_;
    TextCollator collator_;
    std::unique_ptr<SqliteDb> db_;
    Catalog catalog_;
    std::vector<Frame> frames_;
};

}  // namespace sim::tsql
