/*
 * Records what a session sends back for a batch or RPC call, renders values as text, and drives
 * sessions for the engine tests. Each sink callback appends to its own typed vector and also
 * appends a short tag to `events`, so a test can check both the contents and the arrival order.
 * `run` gives each batch a fresh sink. `column` and `value` narrow that sink to the first column
 * of the last result set and fail the test on any error message. SetUp must run before any helper,
 * because all of them use `engine` and `session`.
 */
#include "recording_sink.h"

#include <cstdio>

namespace simtest {

// Each columns call starts a new result set, and the row calls that follow attach to it.
void RecordingSink::columns(const std::vector<sim::ColumnInfo>& cols) {
    results.push_back(ResultSet{cols, {}});
    events.push_back("columns");
}

// Precondition: columns must have come first, because back() needs a non-empty `results`.
// `rowsSeen` feeds cancelled(), which lets a test stop the engine after a set number of rows.
void RecordingSink::row(const std::vector<sim::Value>& values) {
    results.back().rows.push_back(values);
    ++rowsSeen;
    events.push_back("row");
}

// The event name is taken by using the enum's integer value as an index into `names`, so
// DoneKind's first three values must mean done, doneinproc and doneproc in that order. An error
// flag appends " error", for example "doneproc error".
void RecordingSink::done(sim::DoneKind kind, bool error, std::optional<int64_t> rowCount) {
    dones.push_back(DoneRecord{kind, error, rowCount});
    static const char* names[] = {"done", "doneinproc", "doneproc"};
    events.push_back(std::string(names[static_cast<int>(kind)]) + (error ? " error" : ""));
}

// Severity 11 and above counts as an error: number 208 at severity 16 is logged as "error 208",
// and anything at 10 or below is logged as "info N".
void RecordingSink::message(const sim::Message& msg) {
    messages.push_back(msg);
    events.push_back((msg.severity >= 11 ? "error " : "info ") + std::to_string(msg.number));
}

void RecordingSink::returnStatus(int32_t status) {
    statuses.push_back(status);
    events.push_back("status " + std::to_string(status));
}

// Only the name and the value are kept; the ordinal and the type are dropped.
void RecordingSink::returnValue(int, const std::string& name, const sim::ColumnInfo&, const sim::Value& value) {
    outputs.emplace_back(name, value);
    events.push_back("output " + name);
}

void RecordingSink::databaseChanged(const std::string& newDb, const std::string&) { events.push_back("database " + newDb); }

// Uses the same severity threshold as message(), so errors() and the "error N" events always
// agree.
std::vector<sim::Message> RecordingSink::errors() const {
    std::vector<sim::Message> out;
    for (const auto& m : messages)
        if (m.severity >= 11) out.push_back(m);
    return out;
}

// Returns a default-constructed Value when there is no result set or the last one has no rows. The
// first row must have at least one column.
sim::Value RecordingSink::scalar() const {
    if (results.empty() || results.back().rows.empty()) return {};
    return results.back().rows[0][0];
}

std::string text(const sim::Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return "NULL";
    if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    // %g keeps up to six significant digits and drops trailing zeros, so 1.5 prints as "1.5".
    if (auto d = std::get_if<double>(&v)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", *d);
        return buf;
    }
    if (auto dt = std::get_if<sim::DateTime>(&v)) {
        // days since 1900-01-01 → calendar date
        int64_t days = dt->days;
        // Whole years are peeled off the day count first, then whole months; a negative count
        // steps back one year at a time. Example: 45294 days leaves 4 days into 2024, and January
        // keeps it, so the date is 2024-01-05.
        int y = 1900, m = 1;
        auto leap = [](int yy) { return (yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0; };
        static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        while (days >= (leap(y) ? 366 : 365)) days -= leap(y) ? 366 : 365, ++y;
        while (days < 0) --y, days += leap(y) ? 366 : 365;
        while (days >= dm[m - 1] + (m == 2 && leap(y))) days -= dm[m - 1] + (m == 2 && leap(y)), ++m;
        // Ticks are 10/3 ms each (1/300 s), and adding 1 before the integer division rounds to the
        // nearest millisecond. Example: 2 ticks give 21/3 = 7, which prints as .007.
        int64_t ms = (static_cast<int64_t>(dt->ticks) * 10 + 1) / 3;
        char buf[64];
        // `days` is zero-based inside the month, hence the +1. Hours, minutes and seconds are cut
        // out of the millisecond count.
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, static_cast<int>(days) + 1,
                      static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                      static_cast<int>(ms % 1000));
        return buf;
    }
    if (auto dec = std::get_if<sim::Decimal>(&v)) {
        // The exact digits as sent, with all `scale` decimals.
        __extension__ typedef unsigned __int128 U128;
        // The 128-bit magnitude is built from the two 64-bit halves; the sign is kept separately
        // in `negative`.
        U128 u = (static_cast<U128>(dec->high) << 64) | dec->low;
        std::string digits;
        // A do-while is used so that a zero magnitude still yields the digit "0".
        do {
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
            u /= 10;
        } while (u != 0);
        // Left-pads so that at least one digit sits before the point. Example: magnitude 5 at
        // scale 2 becomes "005" and then "0.05".
        if (digits.size() <= dec->scale) digits.insert(0, dec->scale + 1 - digits.size(), '0');
        // Example: 1235 at scale 2 becomes "12.35"; at scale 0 no point is added.
        if (dec->scale > 0) digits.insert(digits.size() - dec->scale, ".");
        return (dec->negative ? "-" : "") + digits;
    }
    // Any other alternative must be a string; std::get throws bad_variant_access if it is not.
    return std::get<std::string>(v);
}

void EngineFixture::SetUp() {
    engine = sim::Engine::create(sim::EngineOptions{});
    session = open("tester");
}

// openSession returns a variant, and std::get throws if it holds anything other than a session.
std::unique_ptr<sim::Session> EngineFixture::open(const std::string& login, const std::string& program) {
    sim::SessionInfo info;
    info.login = login;
    info.program = program;
    info.host = "testhost";
    auto r = engine->openSession(info);
    return std::move(std::get<std::unique_ptr<sim::Session>>(r));
}

// The sink is returned by value and holds everything the batch produced. Errors are not checked
// here.
RecordingSink EngineFixture::run(const std::string& batch, sim::Session* on) {
    RecordingSink sink;
    (on ? on : session.get())->executeBatch(batch, sink);
    return sink;
}

std::vector<std::string> EngineFixture::column(const std::string& batch, sim::Session* on) {
    RecordingSink sink = run(batch, on);
    // Each error message becomes a non-fatal failure, and the rows are still collected.
    for (const auto& m : sink.errors()) ADD_FAILURE() << "error " << m.number << " line " << m.line << ": " << m.text;
    std::vector<std::string> out;
    if (sink.results.empty()) {
        ADD_FAILURE() << "no result set";
        return out;
    }
    for (const auto& r : sink.results.back().rows) out.push_back(text(r[0]));
    return out;
}

// "<no row>" keeps an empty result distinct from a NULL value, which text() renders as "NULL".
std::string EngineFixture::value(const std::string& batch, sim::Session* on) {
    auto col = column(batch, on);
    return col.empty() ? "<no row>" : col[0];
}

}  // namespace simtest
