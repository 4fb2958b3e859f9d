// A test double of the engine contract (engine.h) for protocol tests: answers a few fixed batches,
// so the server's tests do not depend on the T-SQL engine.
//
// Batches it knows (exact text, trailing blanks and semicolons ignored):
//   SELECT 42 AS x                 one int column x, one row 42
//   SELECT SUSER_SNAME()           the session's login (nvarchar(128), unnamed)
//   SELECT DB_NAME()               the session's database
//   SELECT GETDATE()               the engine clock (datetime)
//   TYPES                          one row of every type, then a row of NULLs
//   RANGE <n> [<ms per 1000 rows>] n rows (id int, name nvarchar(40), amount float, flag bit,
//                                  big bigint), stops when cancelled
//   WAITFOR <ms>                   sleeps (checks cancelled() every 10 ms), then SELECT 1
//   ERROR                          error 208 "Invalid object name 'nope'." and DONE with error
//   ROWS THEN ERROR                a result of 2 rows, then error 8134 in a second statement
//   MULTI                          two results (1 row each) and a statement without result (count 3)
//   PROC                           DONEINPROC, RETURNSTATUS 0, DONEPROC
//   INFO                           an informational message (class 0) and a result
//   USE <db>                       changes the database (only the default one exists)
//   THROW                          the engine throws std::runtime_error
//   NOCOUNT                        a statement with no row count
//   anything else                  one row: LEN = the batch's length in characters (bigint),
//                                  FIRST/LAST = its first and last 10 characters
// RPC: ECHO returns one row of its parameters as sent, its OUTPUT parameters unchanged and
// RETURNSTATUS 7; any other procedure gets error 2812.
// runScript understands lines "CREATE LOGIN <name> WITH PASSWORD = N'<pw>'" and ignores the rest;
// a script containing the word FAIL throws.
#pragma once

#include <memory>

#include "engine.h"

namespace simtest {

std::unique_ptr<sim::Engine> makeFakeEngine(const sim::EngineOptions& options);

}  // namespace simtest
