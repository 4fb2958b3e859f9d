// The statements Korvitan sends, as cases for the ODBC round trip against mssql-sim.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvitan::simtest {

// One value of a result row as the ODBC driver renders it as text; nullopt is NULL.
using Cell = std::optional<std::string>;
inline const Cell null = std::nullopt;
using Row = std::vector<Cell>;

// The first result set of the batch, exactly (an empty list means a result set without rows).
struct Rows {
    std::vector<Row> rows;
    bool anyOrder = false;  // the statement has no ORDER BY: compare as a multiset
};
// The batch succeeds and returns no result set.
struct Done {};
// The batch fails with this native error number, reported under this SQLSTATE.
struct Error {
    int native = 0;
    std::string sqlstate;
};
using Expect = std::variant<Rows, Done, Error>;

// The type of a result column as the program's variants receive it.
enum class Col { Int, Bit, DateTime, NVarChar, NText };

// How the program sends a statement: one query text as composed, or a script that is cut at
// lines reading GO and sent batch by batch with every line ending in CR LF.
enum class Route { Query, Script };

struct Case {
    std::string name;
    std::string login;  // the password is the login name (see demo.sql)
    std::string sql;
    Expect expect;
    Route route = Route::Query;
    std::string clock;       // when set, GETDATE() is fixed to this time before the statement runs
    std::vector<Col> types;  // when set, the first result set's column types (read-only statements)
};

// The settings batch the program sends after every connect.
const std::string& sessionSettings();

// All cases in the order they must run: later cases see what earlier ones wrote.
const std::vector<Case>& statementCases();

}  // namespace korvitan::simtest
