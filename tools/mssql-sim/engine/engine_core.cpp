/*
 * Holds the state that every session of one engine shares: a clock that reads local system time
 * unless a test fixed it, a temporary database file when ":memory:" is asked for, the engine's own
 * SQLite connection, and a registry of session ids. The constructor settles the database path
 * first, creating the temporary file if needed, then opens the admin connection and creates the
 * procedure, login, constraint and identity bookkeeping tables when absent. Each piece of shared
 * state has its own mutex: the clock's, the admin connection's and the session registry's.
 */
#include "engine_core.h"

#include "catalog.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace sim::tsql {

namespace {
// Ticks of 1/300 s become milliseconds rounded to nearest: 1 tick gives (10+1)/3 = 3 ms, 2 ticks
// give 21/3 = 7 ms (6.67 rounded), 300 ticks give 1000 ms.
int64_t totalMs(const DateTime& d) {
    return static_cast<int64_t>(d.days) * 86400000 + (static_cast<int64_t>(d.ticks) * 10 + 1) / 3;
}
// Floors the day count for negative input: -1 ms gives days = -1 and rest = 86399999, that is
// 23:59:59.999 of the day before; the date comes from the day number alone and the time parts from
// `rest`.
DateTime fromTotalMs(int64_t ms) {
    int64_t days = ms / 86400000 - (ms % 86400000 < 0 ? 1 : 0);
    int64_t rest = ms - days * 86400000;
    int y, mo, d, h, mi, s, msx;
    dateTimeToParts(DateTime{static_cast<int32_t>(days), 0}, y, mo, d, h, mi, s, msx);
    return dateTimeFromParts(y, mo, d, static_cast<int>(rest / 3600000), static_cast<int>(rest / 60000 % 60),
                             static_cast<int>(rest / 1000 % 60), static_cast<int>(rest % 1000));
}
}  // namespace

// The fixed value is read under the lock, but the lock is released before the system clock and
// localtime_r are consulted; the milliseconds are the epoch count modulo 1000.
DateTime SystemClock::now() const {
    {
        std::lock_guard lock(mutex_);
        if (fixed_) return *fixed_;
    }
    auto tp = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(tp);
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&t, &local);
    return dateTimeFromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec, ms);
}

void SystemClock::fix(DateTime at) {
    std::lock_guard lock(mutex_);
    fixed_ = at;
}

// A clock that is not fixed ignores advance; a fixed one moves by way of milliseconds and back.
void SystemClock::advance(std::chrono::milliseconds by) {
    std::lock_guard lock(mutex_);
    if (fixed_) fixed_ = fromTotalMs(totalMs(*fixed_) + by.count());
}

void SystemClock::release() {
    std::lock_guard lock(mutex_);
    fixed_.reset();
}

// TMPDIR when set and non-empty, else /tmp; mkstemp needs a writable NUL-terminated buffer, which
// it fills in place and creates exclusively, and only the path is kept, so the descriptor is
// closed at once.
TemporaryDbFile::TemporaryDbFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/mssql-sim-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) throw std::runtime_error("cannot create a temporary database file");
    close(fd);
    path_ = buf.data();
}

// Also removes the side files SQLite may leave next to the database (WAL, shared memory, rollback
// journal); failures are ignored.
TemporaryDbFile::~TemporaryDbFile() {
    std::remove(path_.c_str());
    std::remove((path_ + "-wal").c_str());
    std::remove((path_ + "-shm").c_str());
    std::remove((path_ + "-journal").c_str());
}

// An empty path counts as ":memory:". dbPath_ is set before the try so the error names it; if the
// constructor throws, tempFile_ is destroyed and removes the file.
EngineCore::EngineCore(const EngineOptions& options) : options_(options) {
    if (options.dbPath.empty() || options.dbPath == ":memory:") {
        tempFile_.emplace();
        dbPath_ = tempFile_->path();
    } else {
        dbPath_ = options.dbPath;
    }
    try {
        // NOMUTEX leaves serialization to adminMutex_; the 30 s busy timeout waits out locks held
        // by session connections on the same file.
        admin_ = std::make_unique<SqliteDb>(dbPath_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
        registerFunctions(admin_->get(), *this, collator_);
        sqlite3_busy_timeout(admin_->get(), 30000);
        admin_->exec("PRAGMA journal_mode=WAL");
        admin_->exec("PRAGMA synchronous=NORMAL");
        admin_->exec(std::string("CREATE TABLE IF NOT EXISTS ") + kProcTable +
                     " (name TEXT PRIMARY KEY COLLATE NOCASE, source TEXT NOT NULL)");
        admin_->exec(std::string("CREATE TABLE IF NOT EXISTS ") + kLoginTable +
                     " (name TEXT PRIMARY KEY COLLATE NOCASE, password TEXT NOT NULL)");
        admin_->exec(std::string("CREATE TABLE IF NOT EXISTS ") + kConstraintTable +
                     " (tbl TEXT COLLATE NOCASE, name TEXT, kind TEXT, cols TEXT COLLATE NOCASE)");
        admin_->exec(std::string("CREATE TABLE IF NOT EXISTS ") + kIdentityTable + kIdentityTableColumns);
    } catch (const SqliteFailure& f) {
        throw std::runtime_error("cannot open database " + dbPath_ + ": " + f.message);
    }
}

// A positive, free requested spid is kept; otherwise ids are scanned upward from nextSpid_ (51 at
// first). With 51 and 52 registered, a request for 0 gets 53 and nextSpid_ becomes 54. Unlisted
// sessions receive an id but are not recorded.
int EngineCore::registerSession(const SessionInfo& info, bool listed) {
    std::lock_guard lock(sessionsMutex_);
    int spid = info.spid;
    if (spid <= 0 || sessions_.count(spid)) {
        while (sessions_.count(nextSpid_)) ++nextSpid_;
        spid = nextSpid_++;
    }
    if (listed) sessions_[spid] = SessionRow{spid, info.login, info.program, info.host};
    return spid;
}

void EngineCore::unregisterSession(int spid) {
    std::lock_guard lock(sessionsMutex_);
    sessions_.erase(spid);
}

std::vector<SessionRow> EngineCore::sessions() const {
    std::lock_guard lock(sessionsMutex_);
    std::vector<SessionRow> out;
    for (const auto& [spid, row] : sessions_) out.push_back(row);
    return out;
}

// The name matches case-insensitively through the column's NOCASE collation; the password must
// match exactly. An unknown login or any SQLite failure gives false.
bool EngineCore::checkLogin(const std::string& login, const std::string& password) const {
    std::lock_guard lock(adminMutex_);
    try {
        SqliteStmt st(admin_->get(), std::string("SELECT password FROM ") + kLoginTable + " WHERE name = ?1");
        st.bind(1, login);
        if (!st.step()) return false;
        return std::get<std::string>(st.column(0)) == password;
    } catch (const SqliteFailure&) {
        return false;
    }
}

}  // namespace sim::tsql
