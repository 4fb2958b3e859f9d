// The T-SQL view of the tables SQLite holds. Column types are kept as SQLite's declared types
// ("nvarchar(50)", "datetime"; "INTEGER" marks the identity column), so the catalog follows
// transactions and is shared by all sessions without a copy of its own.
#pragma once

#include "ast.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace sim::tsql {

struct ColumnMeta {
    std::string name;
    SqlType type;
    bool notNull = false;
    bool identity = false;
    int64_t seed = 1, increment = 1;  // of the identity column
    bool hasDefault = false;
    // An identity column whose values come from the identity table (kIdentityTable).
    bool ownSequence() const { return identity && (seed != 1 || increment != 1); }
};

struct TableMeta {
    std::string name;     // as stored
    std::string schema;   // "main" or "temp"
    std::vector<ColumnMeta> columns;
    std::string sqlRef() const;  // main."Name"
    const ColumnMeta* column(const std::string& name) const;
    const ColumnMeta* identity() const;
};

// Names of the engine's own bookkeeping tables; they are hidden from T-SQL.
inline constexpr const char* kProcTable = "__sim_procs";
inline constexpr const char* kLoginTable = "__sim_logins";
inline constexpr const char* kConstraintTable = "__sim_constraints";
// IDENTITY(seed, increment) other than (1, 1) and the last value given out (NULL before the first
// row): SQLite's AUTOINCREMENT only counts up by one, so such a table gets its values from here.
inline constexpr const char* kIdentityTable = "__sim_identity";
inline constexpr const char* kIdentityTableColumns =
    " (tbl TEXT PRIMARY KEY COLLATE NOCASE, seed INTEGER NOT NULL, inc INTEGER NOT NULL, last INTEGER)";
// The identity table of a schema ("main" or "temp"), as SQL names it.
inline std::string identityTableOf(const std::string& schema) { return schema + "." + kIdentityTable; }

// Reads an object name given as text ('dbo.X', '[X]', 'tempdb..#t'), as OBJECT_ID takes it.
TableName objectNameFromText(const std::string& text);
inline constexpr const char* kSessionsTable = "__sim_sessions";

std::string quoteIdent(const std::string& name);   // "na""me"
std::string quoteText(const std::string& text);    // 'it''s'
bool equalsNoCase(const std::string& a, const std::string& b);
std::string upperAscii(std::string s);

class Catalog {
public:
    explicit Catalog(sqlite3* db) : db_(db) {}
    std::optional<TableMeta> table(const std::string& schema, const std::string& name) const;
    // The object id OBJECT_ID reports: stable for the table's life.
    std::optional<int64_t> objectId(const std::string& schema, const std::string& name) const;

private:
    sqlite3* db_;
};

}  // namespace sim::tsql
