// RAII owners of SQLite connections and statements.
#pragma once

#include "values.h"

#include <sqlite3.h>

#include <memory>
#include <string>

namespace sim::tsql {

struct SqliteFailure {
    int code;             // extended result code
    std::string message;  // sqlite3_errmsg
};

class SqliteDb {
public:
    SqliteDb(const std::string& uri, int flags);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    sqlite3* get() const { return db_; }
    // Runs statements without results; throws SqliteFailure.
    void exec(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
};

class SqliteStmt {
public:
    SqliteStmt(sqlite3* db, const std::string& sql);  // throws SqliteFailure
    ~SqliteStmt();
    SqliteStmt(const SqliteStmt&) = delete;
    SqliteStmt& operator=(const SqliteStmt&) = delete;

    void bind(int index, const SqlValue& v);
    bool step();  // true: a row is ready; throws SqliteFailure
    void reset() { sqlite3_reset(stmt_); }
    int columnCount() const { return sqlite3_column_count(stmt_); }
    SqlValue column(int i) const;
    std::string columnName(int i) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace sim::tsql
