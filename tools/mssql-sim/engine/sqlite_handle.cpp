/*
 * Thin RAII wrappers over the SQLite C API. SqliteDb owns a connection, and SqliteStmt owns a
 * prepared statement on a connection it does not own. Every failure is thrown as SqliteFailure,
 * carrying the extended result code and the message.
 */
#include "sqlite_handle.h"

namespace sim::tsql {

SqliteDb::SqliteDb(const std::string& uri, int flags) {
    int rc = sqlite3_open_v2(uri.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still hand back a handle that holds the message and must be closed; a
        // null handle means SQLite could not allocate one.
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteFailure{rc, msg};
    }
    // Extended codes are switched on so that later error codes keep their detail.
    sqlite3_extended_result_codes(db_, 1);
}

// close_v2 defers the close while statements on the connection are still unfinalized.
SqliteDb::~SqliteDb() { sqlite3_close_v2(db_); }

void SqliteDb::exec(const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw SqliteFailure{sqlite3_extended_errcode(db_), msg};
    }
}

SqliteStmt::SqliteStmt(sqlite3* db, const std::string& sql) : db_(db) {
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) throw SqliteFailure{sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
}

SqliteStmt::~SqliteStmt() { sqlite3_finalize(stmt_); }

void SqliteStmt::bind(int index, const SqlValue& v) {
    if (auto i = std::get_if<int64_t>(&v)) {
        sqlite3_bind_int64(stmt_, index, *i);
    } else if (auto d = std::get_if<double>(&v)) {
        sqlite3_bind_double(stmt_, index, *d);
    } else if (auto s = std::get_if<std::string>(&v)) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the bound string may go away before
        // step runs.
        sqlite3_bind_text(stmt_, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(stmt_, index);
    }
}

bool SqliteStmt::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SqliteFailure{sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)};
}

SqlValue SqliteStmt::column(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_column_int64(stmt_, i));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, i);
    case SQLITE_NULL: return std::monostate{};
    // Text and blob columns both come back as a byte string of exactly sqlite3_column_bytes bytes,
    // which are read after the text pointer as the API requires.
    default: {
        const unsigned char* t = sqlite3_column_text(stmt_, i);
        int n = sqlite3_column_bytes(stmt_, i);
        return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n));
    }
    }
}

std::string SqliteStmt::columnName(int i) const {
    const char* n = sqlite3_column_name(stmt_, i);
    return n ? n : "";
}

}  // namespace sim::tsql
