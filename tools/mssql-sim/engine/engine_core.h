// State shared by all sessions of one engine: the database file, the test clock, the registry
// of open sessions (for sys.dm_exec_sessions) and the engine's own connection for logins.
#pragma once

#include "engine.h"
#include "functions.h"
#include "sqlite_handle.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim::tsql {

class SystemClock : public Clock {
public:
    DateTime now() const override;
    void fix(DateTime at) override;
    void advance(std::chrono::milliseconds by) override;
    void release() override;

private:
    mutable std::mutex mutex_;
    std::optional<DateTime> fixed_;
};

// A database file that exists only while the engine lives (for ":memory:"): every session needs
// its own connection to one shared database.
class TemporaryDbFile {
public:
    TemporaryDbFile();
    ~TemporaryDbFile();
    TemporaryDbFile(const TemporaryDbFile&) = delete;
    TemporaryDbFile& operator=(const TemporaryDbFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct SessionRow {
    int spid;
    std::string login, program, host;
};

class EngineCore : private FunctionHost {
public:
    explicit EngineCore(const EngineOptions& options);

    const std::string& dbPath() const { return dbPath_; }
    const std::string& databaseName() const { return options_.databaseName; }
    Clock& clock() { return clock_; }

    int registerSession(const SessionInfo& info, bool listed);
    void unregisterSession(int spid);
    std::vector<SessionRow> sessions() const;

    bool checkLogin(const std::string& login, const std::string& password) const;

private:
    DateFormat dateFormat() const override { return DateFormat::mdy; }
    int dateFirst() const override { return 7; }
    std::string currentLogin() const override { return "sa"; }
    DateTime now() const override { return clock_.now(); }

    EngineOptions options_;
    std::optional<TemporaryDbFile> tempFile_;
    std::string dbPath_;
    SystemClock clock_;
    TextCollator collator_;
    mutable std::mutex adminMutex_;
    std::unique_ptr<SqliteDb> admin_;
    mutable std::mutex sessionsMutex_;
    std::map<int, SessionRow> sessions_;
    int nextSpid_ = 51;
};

}  // namespace sim::tsql
