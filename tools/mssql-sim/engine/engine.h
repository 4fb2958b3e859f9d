// The contract between the TDS server and the T-SQL engine of mssql-sim.
// The server owns sockets and the wire format; the engine owns parsing and execution.
// Text crosses this boundary as UTF-8; the server converts to and from UTF-16 on the wire.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sim {

// SQL Server's datetime: days since 1900-01-01 and ticks of 1/300 s since midnight.
struct DateTime {
    int32_t days = 0;
    uint32_t ticks = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// An exact number as sent in DECIMALN: the unscaled value's magnitude (128 bits), its sign and
// the scale that places the decimal point (12.50 in decimal(5,2) is 1250 and scale 2).
struct Decimal {
    uint64_t low = 0;
    uint64_t high = 0;
    bool negative = false;
    uint8_t scale = 0;
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

// The column types the simulator sends; each maps to one TDS type (INTN 4, INTN 8, BITN, FLTN 8,
// DATETIMN 8, DECIMALN, NVARCHAR, NVARCHAR(max) in PLP chunks, NTEXT).
enum class Type : uint8_t { Int, BigInt, Bit, Float, DateTime, Decimal, NVarChar, NVarCharMax, NText };

struct ColumnInfo {
    std::string name;       // may be empty (an unnamed expression)
    Type type = Type::Int;
    int maxChars = 0;       // NVarChar only: declared length in characters (1..4000)
    uint8_t precision = 0;  // Decimal only: 1..38
    uint8_t scale = 0;      // Decimal only: 0..precision
    bool nullable = true;
};

// Null, an integer (Int, BigInt, Bit 0/1), a double, a datetime, UTF-8 text (NVarChar,
// NVarCharMax, NText) or an exact number (Decimal).
using Value = std::variant<std::monostate, int64_t, double, DateTime, std::string, Decimal>;

// An error or informational message as SQL Server reports it.
struct Message {
    int32_t number = 0;
    uint8_t state = 1;
    uint8_t severity = 16;  // "class"; >= 11 is an error
    int32_t line = 1;       // line within the batch (or procedure) where the statement starts
    std::string text;
    std::string procedure;  // empty outside a procedure
};

enum class DoneKind : uint8_t { Statement, InProc, Proc };

// One parameter of an RPC call, typed as the client sent it. Values stay values: they are bound
// to variables, never pasted into SQL text.
struct RpcParam {
    std::string name;     // "@p1"; empty when passed by position
    ColumnInfo type;      // the type the client declared for the value (name unused)
    Value value;
    bool output = false;  // by reference: its value after the call comes back as RETURNVALUE
    bool useDefault = false;  // the client asks for the parameter's default (value ignored)
};

// A procedure called by RPC: by name, or sp_executesql and the prepared-statement procedures
// that clients address by number.
struct RpcCall {
    std::string procedure;
    std::vector<RpcParam> params;
};

// Receives a batch's results in wire order. The server turns each call into tokens; it sets the
// "more" bit on every DONE but the batch's last by itself.
class ResultSink {
public:
    virtual ~ResultSink() = default;
    virtual void columns(const std::vector<ColumnInfo>& cols) = 0;
    virtual void row(const std::vector<Value>& values) = 0;
    // End of one statement. rowCount is nullopt when no count is to be reported
    // (SET NOCOUNT ON, or a statement that counts nothing such as DECLARE).
    virtual void done(DoneKind kind, bool error, std::optional<int64_t> rowCount) = 0;
    virtual void message(const Message& msg) = 0;  // ERROR when severity >= 11, else INFO
    virtual void returnStatus(int32_t status) = 0;
    // An OUTPUT parameter of an RPC call after it ran; `ordinal` is its position in the call.
    virtual void returnValue(int ordinal, const std::string& name, const ColumnInfo& type, const Value& value) = 0;
    virtual void databaseChanged(const std::string& newDb, const std::string& oldDb) = 0;
    // True once the client sent ATTENTION; the engine stops at the next row or statement.
    virtual bool cancelled() const = 0;
};

// The test clock behind GETDATE(): real time unless a test fixed it. Thread-safe.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;                    // local time of the simulated server
    virtual void fix(DateTime at) = 0;                   // GETDATE() returns `at` (moved by advance)
    virtual void advance(std::chrono::milliseconds) = 0; // moves a fixed clock
    virtual void release() = 0;                          // back to real time
};

struct SessionInfo {
    int spid = 0;
    std::string login;
    std::string program;  // application name from LOGIN7, may be empty
    std::string host;
    std::string database; // requested database; empty means the default one
};

class Session {
public:
    virtual ~Session() = default;  // rolls back an open transaction, drops the session's #tables
    virtual void executeBatch(const std::string& text, ResultSink& sink) = 0;
    // One RPC call: results as for a batch, then RETURNSTATUS, the OUTPUT parameters and DONEPROC.
    virtual void executeRpc(const RpcCall& call, ResultSink& sink) = 0;
    virtual const std::string& database() const = 0;
};

struct EngineOptions {
    std::string dbPath = ":memory:";        // ":memory:" or a file
    std::string databaseName = "KorvitanDemo";  // the one user database; DB_NAME() and LOGIN7's database
};

class Engine {
public:
    virtual ~Engine() = default;
    static std::unique_ptr<Engine> create(const EngineOptions& options);

    // Runs a T-SQL script (batches separated by lines reading GO) as the sysadmin login.
    // Throws std::runtime_error carrying the first error's number, line and text.
    virtual void runScript(const std::string& script) = 0;

    // Logins are created with CREATE LOGIN name WITH PASSWORD = N'...' (in a seed script, say).
    virtual bool checkLogin(const std::string& login, const std::string& password) const = 0;
    virtual bool databaseExists(const std::string& name) const = 0;

    // Opens a session; fails (returns an error message 4060) when the database does not exist.
    virtual std::variant<std::unique_ptr<Session>, Message> openSession(const SessionInfo& info) = 0;

    virtual Clock& clock() = 0;
};

}  // namespace sim
