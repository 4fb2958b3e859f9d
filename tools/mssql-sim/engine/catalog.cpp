/*
 * Gives T-SQL a view of the tables SQLite holds by querying sqlite_master and table_info of the
 * schema it is given, and builds a TableMeta per call. A declared type of exactly INTEGER marks
 * the identity column, whose seed and increment come from that schema's identity table when a row
 * exists there. Names starting with __sim_ are treated as absent, which keeps the bookkeeping
 * tables out of reach. The quoting and case helpers produce SQLite literals and identifiers and
 * compare names the way T-SQL does.
 */
#include "catalog.h"

#include "parser.h"
#include "sqlite_handle.h"

#include <cctype>

namespace sim::tsql {

// Embedded double quotes are doubled, so a"b becomes "a""b".
std::string quoteIdent(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Embedded single quotes are doubled, so it's becomes 'it''s'.
std::string quoteText(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string upperAscii(std::string s) {
    // Each byte goes through unsigned char so toupper gets a valid argument for bytes above 127.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string TableMeta::sqlRef() const { return schema + "." + quoteIdent(name); }

// Linear and case-insensitive; returns the first match, or nullptr when there is none.
const ColumnMeta* TableMeta::column(const std::string& n) const {
    for (const auto& c : columns)
        if (equalsNoCase(c.name, n)) return &c;
    return nullptr;
}

const ColumnMeta* TableMeta::identity() const {
    for (const auto& c : columns)
        if (c.identity) return &c;
    return nullptr;
}

std::optional<TableMeta> Catalog::table(const std::string& schema, const std::string& name) const {
    // Bookkeeping tables are reported as not found, whatever their name's case after the prefix.
    if (name.rfind("__sim_", 0) == 0) return std::nullopt;
    // schema is pasted into the SQL text, so it must be a schema name such as main or temp. NOCASE
    // finds the table whatever case the caller used, and the name is returned as stored.
    SqliteStmt find(db_, "SELECT name FROM " + schema + ".sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    find.bind(1, name);
    if (!find.step()) return std::nullopt;
    TableMeta t;
    t.name = std::get<std::string>(find.column(0));
    t.schema = schema;
    SqliteStmt info(db_, "PRAGMA " + schema + ".table_info(" + quoteIdent(t.name) + ")");
    while (info.step()) {
        ColumnMeta c;
        c.name = std::get<std::string>(info.column(1));
        SqlValue declared = info.column(2);
        std::string decl = std::holds_alternative<std::string>(declared) ? std::get<std::string>(declared) : "";
        if (decl == "INTEGER") {
            c.identity = true;
            c.type.base = SqlType::Int;
        } else {
            c.type = parseTypeName(decl);
        }
        // An identity column is always NOT NULL, whatever table_info says.
        c.notNull = std::get<int64_t>(info.column(3)) != 0 || c.identity;
        if (c.identity) {
            SqliteStmt sequence(db_, "SELECT seed, inc FROM " + identityTableOf(schema) + " WHERE tbl = ?1");
            sequence.bind(1, t.name);
            // With no row in the identity table, seed and increment stay at 1.
            if (sequence.step()) {
                c.seed = std::get<int64_t>(sequence.column(0));
                c.increment = std::get<int64_t>(sequence.column(1));
            }
        }
        c.hasDefault = !std::holds_alternative<std::monostate>(info.column(4));
        t.columns.push_back(std::move(c));
    }
    return t;
}

// Splits at dots outside brackets and drops the brackets: tempdb..#t gives tempdb, an empty part
// and #t, and [a.b] stays one part.
TableName objectNameFromText(const std::string& text) {
    TableName name;
    std::string cur;
    bool bracket = false;
    for (char c : text) {
        if (c == '[' && !bracket) {
            bracket = true;
        } else if (c == ']' && bracket) {
            bracket = false;
        } else if (c == '.' && !bracket) {
            name.parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    name.parts.push_back(cur);
    return name;
}

std::optional<int64_t> Catalog::objectId(const std::string& schema, const std::string& name) const {
    if (name.rfind("__sim_", 0) == 0) return std::nullopt;
    SqliteStmt find(db_, "SELECT rowid FROM " + schema + ".sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    find.bind(1, name);
    if (!find.step()) return std::nullopt;
    int64_t id = std::get<int64_t>(find.column(0));
    // Temporary objects get negative ids, as in tempdb.
    return schema == "temp" ? -(1000 + id) : 1000 + id;
}

}  // namespace sim::tsql
