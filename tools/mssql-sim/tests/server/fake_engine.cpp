/*
 * Implements an in-memory engine double: makeFakeEngine returns a FakeEngine that owns a settable
 * clock and a login map filled by runScript, and each successful openSession hands out a
 * FakeSession that keeps a reference back to it. FakeSession answers a batch by comparing its
 * trimmed text, or just its first word, against fixed cases and writes columns, rows, messages and
 * DONE records to the ResultSink in the order a reply carries them. A batch matching no case gets
 * one row describing it. For RPC only ECHO is known. The clock state and the login map are each
 * guarded by their own mutex.
 */
#include "fake_engine.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace simtest {
namespace {

using namespace sim;

// A live reading is converted from milliseconds since 1970 into days and 1/300-second ticks. fix
// freezes the reading, advance only moves a frozen reading, and release returns to live time.
class FakeClock : public Clock {
public:
    DateTime now() const override {
        std::lock_guard lock(mutex_);
        if (fixed_)
            return *fixed_;
        const auto t = std::chrono::system_clock::now().time_since_epoch();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
        // For example, 90,000,000 ms is day 1 with 3,600,000 ms left over, which is 1,080,000
        // ticks; the constant offset is then added to the day.
        const int64_t daysSince1970 = ms / 86400000;
        return DateTime{static_cast<int32_t>(daysSince1970 + 25567),
                        static_cast<uint32_t>((ms % 86400000) * 3 / 10)};
    }
    void fix(DateTime at) override {
        std::lock_guard lock(mutex_);
        fixed_ = at;
    }
    void advance(std::chrono::milliseconds d) override {
        std::lock_guard lock(mutex_);
        if (!fixed_)
            return;
        // Milliseconds become ticks at 3 per 10 ms, so 1500 ms adds 450 ticks. Whole days of ticks
        // (25,920,000 per day) carry into days.
        int64_t ticks = static_cast<int64_t>(fixed_->ticks) + d.count() * 3 / 10;
        const int64_t perDay = 300LL * 86400;
        fixed_->days += static_cast<int32_t>(ticks / perDay);
        fixed_->ticks = static_cast<uint32_t>(ticks % perDay);
    }
    void release() override {
        std::lock_guard lock(mutex_);
        fixed_.reset();
    }

private:
    mutable std::mutex mutex_;
    std::optional<DateTime> fixed_;
};

class FakeEngine;

// The session holds its engine by reference, so the engine must outlive every session it opens.
class FakeSession : public Session {
public:
    FakeSession(FakeEngine& engine, SessionInfo info, std::string database)
        : engine_(engine), info_(std::move(info)), database_(std::move(database)) {}
    void executeBatch(const std::string& text, ResultSink& sink) override;
    void executeRpc(const RpcCall& call, ResultSink& sink) override;
    const std::string& database() const override { return database_; }

private:
    FakeEngine& engine_;
    SessionInfo info_;
    // This starts as the default database and changes only after a successful USE.
    std::string database_;
};

class FakeEngine : public Engine {
public:
    explicit FakeEngine(EngineOptions options) : options_(std::move(options)) {}
    void runScript(const std::string& script) override {
        // The FAIL check runs before parsing, so a failing script registers no logins even if it
        // also holds CREATE LOGIN lines. The word is found anywhere in the text, including inside
        // a password.
        if (script.find("FAIL") != std::string::npos)
            throw std::runtime_error("Msg 102, line 1: FAIL requested");
        static const std::regex login(R"(CREATE LOGIN (\w+) WITH PASSWORD = N'([^']*)')");
        std::lock_guard lock(mutex_);
        // Every match is stored, and a login name that repeats keeps the last password.
        for (std::sregex_iterator it(script.begin(), script.end(), login), end; it != end; ++it) {
            logins_[(*it)[1]] = (*it)[2];
        }
    }
    bool checkLogin(const std::string& login, const std::string& password) const override {
        std::lock_guard lock(mutex_);
        // An unknown login and a wrong password both give false.
        auto it = logins_.find(login);
        return it != logins_.end() && it->second == password;
    }
    bool databaseExists(const std::string& name) const override { return name == options_.databaseName; }
    std::variant<std::unique_ptr<Session>, Message> openSession(const SessionInfo& info) override {
        // An empty requested database means the default one. Any other name except the default
        // yields error 4060 instead of a session.
        const std::string db = info.database.empty() ? options_.databaseName : info.database;
        if (!databaseExists(db)) {
            return Message{4060,
                           1,
                           11,
                           1,
                           "Cannot open database \"" + db + "\" requested by the login. The login failed.",
                           ""};
        }
        // Only the default database gets past the check above, so passing the default name equals
        // passing db.
        return std::unique_ptr<Session>(std::make_unique<FakeSession>(*this, info, options_.databaseName));
    }
    Clock& clock() override { return clock_; }
    const EngineOptions& options() const { return options_; }

private:
    EngineOptions options_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> logins_;
    FakeClock clock_;
};

// Trailing blanks, semicolons, CR and LF are stripped, but at the front only blanks, CR and LF
// are. Tabs are kept at both ends.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == ';' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\r' || s[b] == '\n')) ++b;
    return s.substr(b);
}

void oneInt(ResultSink& sink, const std::string& name, int64_t v) {
    sink.columns({ColumnInfo{name, Type::Int, 0, false}});
    sink.row({Value{v}});
    sink.done(DoneKind::Statement, false, 1);
}

void oneText(ResultSink& sink, const std::string& value) {
    // The result is a single unnamed, nullable nvarchar(128) column.
    sink.columns({ColumnInfo{"", Type::NVarChar, 128, true}});
    sink.row({Value{value}});
    sink.done(DoneKind::Statement, false, 1);
}

// Exact cases compare the whole trimmed text, while RANGE, WAITFOR and USE compare only the first
// word and read their arguments from the words after it. A missing or non-numeric argument leaves
// the number at 0.
void FakeSession::executeBatch(const std::string& raw, ResultSink& sink) {
    const std::string text = trimmed(raw);
    std::istringstream words(text);
    std::string first;
    words >> first;
    if (text == "SELECT 42 AS x")
        return oneInt(sink, "x", 42);
    if (text == "SELECT SUSER_SNAME()")
        return oneText(sink, info_.login);
    if (text == "SELECT DB_NAME()")
        return oneText(sink, database_);
    if (text == "SELECT GETDATE()") {
        sink.columns({ColumnInfo{"", Type::DateTime, 0, false}});
        sink.row({Value{engine_.clock().now()}});
        sink.done(DoneKind::Statement, false, 1);
        return;
    }
    if (text == "TYPES") {
        sink.columns({ColumnInfo{"i", Type::Int}, ColumnInfo{"b", Type::BigInt}, ColumnInfo{"f", Type::Bit},
                      ColumnInfo{"d", Type::Float}, ColumnInfo{"t", Type::DateTime},
                      ColumnInfo{"s", Type::NVarChar, 20}, ColumnInfo{"n", Type::NText}});
        // The datetime has 9,000,000 ticks, which at 300 per second is 30,000 s, or 08:20:00. The
        // second row holds seven default-constructed values.
        sink.row({Value{int64_t{-7}}, Value{int64_t{1} << 40}, Value{int64_t{1}}, Value{2.5},
                  Value{DateTime{46081, 9000000}}, Value{std::string("Dvořáková ☕")},
                  Value{std::string(5000, 'n')}});
        sink.row(std::vector<Value>(7));
        sink.done(DoneKind::Statement, false, 2);
        return;
    }
    if (first == "RANGE") {
        int64_t n = 0, delay = 0;
        words >> n >> delay;
        sink.columns({ColumnInfo{"id", Type::Int, 0, false}, ColumnInfo{"name", Type::NVarChar, 40, true},
                      ColumnInfo{"amount", Type::Float, 0, true}, ColumnInfo{"flag", Type::Bit, 0, true},
                      ColumnInfo{"big", Type::BigInt, 0, true}});
        int64_t i = 0;
        // Each row is checked for cancellation before it is written, and i counts the rows
        // actually sent, so a cancelled RANGE reports fewer than n. The delay follows every 1000th
        // row, so RANGE 2500 10 sleeps twice.
        for (; i < n && !sink.cancelled(); ++i) {
            sink.row({Value{i + 1}, Value{"row " + std::to_string(i + 1)}, Value{static_cast<double>(i) / 4},
                      Value{i % 2}, Value{i * 1000000007LL}});
            if (delay > 0 && (i + 1) % 1000 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
        sink.done(DoneKind::Statement, false, i);
        return;
    }
    if (first == "WAITFOR") {
        int64_t ms = 0;
        words >> ms;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The loop polls every 10 ms. On cancel it returns without a result or a DONE.
        while (std::chrono::steady_clock::now() < until) {
            if (sink.cancelled())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return oneInt(sink, "", 1);
    }
    if (text == "ERROR") {
        sink.message(Message{208, 1, 16, 1, "Invalid object name 'nope'.", ""});
        sink.done(DoneKind::Statement, true, std::nullopt);
        return;
    }
    if (text == "ROWS THEN ERROR") {
        sink.columns({ColumnInfo{"v", Type::Int, 0, false}});
        sink.row({Value{int64_t{1}}});
        sink.row({Value{int64_t{2}}});
        // The first statement completes with its 2 rows before the error, so the client sees a
        // good result followed by a failed statement.
        sink.done(DoneKind::Statement, false, 2);
        sink.message(Message{8134, 1, 16, 2, "Divide by zero error encountered.", ""});
        sink.done(DoneKind::Statement, true, std::nullopt);
        return;
    }
    if (text == "MULTI") {
        oneInt(sink, "a", 1);
        oneInt(sink, "b", 2);
        // The third DONE carries count 3 with no result of its own.
        sink.done(DoneKind::Statement, false, 3);
        return;
    }
    if (text == "PROC") {
        sink.columns({ColumnInfo{"p", Type::Int, 0, false}});
        sink.row({Value{int64_t{5}}});
        sink.done(DoneKind::InProc, false, 1);
        sink.returnStatus(0);
        sink.done(DoneKind::Proc, false, std::nullopt);
        return;
    }
    if (text == "INFO") {
        sink.message(Message{50000, 1, 0, 1, "just so you know", ""});
        return oneInt(sink, "i", 1);
    }
    if (first == "USE") {
        std::string db;
        words >> db;
        if (db != engine_.options().databaseName) {
            sink.message(Message{
                911, 1, 16, 1,
                "Database '" + db + "' does not exist. Make sure that the name is entered correctly.", ""});
            sink.done(DoneKind::Statement, true, std::nullopt);
            return;
        }
        // The sink receives the new name and then the old name, before database_ is overwritten.
        sink.databaseChanged(db, database_);
        database_ = db;
        sink.done(DoneKind::Statement, false, std::nullopt);
        return;
    }
    if (text == "THROW")
        throw std::runtime_error("fake engine failure");
    if (text == "NOCOUNT") {
        sink.done(DoneKind::Statement, false, std::nullopt);
        return;
    }
    // Anything else: describe the batch.
    std::u32string chars;
    for (size_t i = 0; i < raw.size(); ++i) {
        if ((static_cast<unsigned char>(raw[i]) & 0xC0) != 0x80)
            chars.push_back(0);
    }
    sink.columns({ColumnInfo{"LEN", Type::BigInt, 0, false}, ColumnInfo{"FIRST", Type::NVarChar, 10, false},
                  ColumnInfo{"LAST", Type::NVarChar, 10, false}});
    // FIRST and LAST are cut by bytes from raw, and a batch shorter than 10 bytes comes back whole
    // as LAST.
    sink.row({Value{static_cast<int64_t>(chars.size())}, Value{raw.substr(0, 10)},
              Value{raw.size() >= 10 ? raw.substr(raw.size() - 10) : raw}});
    sink.done(DoneKind::Statement, false, 1);
}

// ECHO: one row holding every parameter as sent (columns named after the parameters), the
// OUTPUT parameters back unchanged, RETURNSTATUS 7. Any other procedure: error 2812.
void FakeSession::executeRpc(const RpcCall& call, ResultSink& sink) {
    if (call.procedure != "ECHO") {
        sink.message(Message{2812, 62, 16, 1, "Could not find stored procedure '" + call.procedure + "'.", ""});
        sink.done(DoneKind::Proc, true, std::nullopt);
        return;
    }
    std::vector<ColumnInfo> cols;
    std::vector<Value> row;
    for (const RpcParam& p : call.params) {
        // Each parameter becomes a column of its own type, renamed to the parameter's name, and
        // its value fills the one row.
        ColumnInfo c = p.type;
        c.name = p.name;
        cols.push_back(c);
        row.push_back(p.value);
    }
    sink.columns(cols);
    sink.row(row);
    sink.done(DoneKind::InProc, false, 1);
    sink.returnStatus(7);
    // Each OUTPUT parameter comes back with its position in call.params as the ordinal and its
    // value as received.
    for (size_t i = 0; i < call.params.size(); ++i)
        if (call.params[i].output)
            sink.returnValue(static_cast<int>(i), call.params[i].name, call.params[i].type, call.params[i].value);
    sink.done(DoneKind::Proc, false, std::nullopt);
}

}  // namespace

std::unique_ptr<Engine> makeFakeEngine(const EngineOptions& options) {
    return std::make_unique<FakeEngine>(options);
}

}  // namespace simtest
