// Runs every statement Korvitan sends through the real FreeTDS ODBC driver against mssql-sim with
// the demo database, and checks the result exactly.
//
// The cases form one timeline (the journal rows of later cases come from earlier ones). Each case
// is its own test so that a failure names the statement; when a test runs alone (ctest runs one per
// process), the earlier cases are replayed first on a fresh server.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "odbc_client.h"
#include "sim_server.h"
#include "statement_cases.h"

namespace korvitan::simtest {
namespace {

using test::odbc::Connection;
using test::odbc::Diagnostic;

// What the program sees of a batch: its first result set and the errors (warnings left out).
struct Outcome {
    // Kept apart from rows so a result set with no rows (true, empty rows) differs from no result
    // set at all (false, empty rows).
    bool hasResultSet = false;
    std::vector<Row> rows;
    std::vector<Diagnostic> errors;
};

// Runs one batch and reduces the driver's answer to what is compared: the non-warning diagnostics
// and the first result set that has columns.
Outcome execute(Connection& conn, const std::string& batch) {
    Outcome out;
    try {
        auto result = conn.exec(batch);
        // rfind at position 0 is a prefix test, so a SQLSTATE starting with "01" is dropped as a
        // warning while one like "42000" is kept.
        for (auto& d : result.diagnostics)
            if (d.sqlstate.rfind("01", 0) != 0)
                out.errors.push_back(std::move(d));
        for (auto& set : result.sets) {
            // A set without columns is not a result set and is passed over, so a SELECT after such
            // a set in the same batch is still the one found.
            if (set.columns.empty())
                continue;
            out.hasResultSet = true;
            out.rows = std::move(set.rows);
            // Only the first result set is kept; any later ones in the batch are ignored.
            break;
        }
    } catch (const std::exception& e) {
        // A thrown exception becomes an error with native 0 and an empty SQLSTATE, so it fails any
        // Rows or Done expectation.
        out.errors.push_back({"", 0, e.what()});
    }
    return out;
}

// Gives the same names as the SQLSMALLINT overload, so expected and described types compare as
// plain strings.
std::string typeName(Col col) {
    switch (col) {
        case Col::Int:
            return "int";
        case Col::Bit:
            return "bit";
        case Col::DateTime:
            return "datetime";
        case Col::NVarChar:
            return "nvarchar";
        case Col::NText:
            return "ntext";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

// Types not listed keep the driver's number in the text, so a mismatch message still shows what
// was described.
std::string typeName(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_INTEGER:
            return typeName(Col::Int);
        case SQL_BIT:
            return typeName(Col::Bit);
        case SQL_TYPE_TIMESTAMP:
            return typeName(Col::DateTime);
        case SQL_WVARCHAR:
            return typeName(Col::NVarChar);
        case SQL_WLONGVARCHAR:
            return typeName(Col::NText);
    }
    return "sql type " + std::to_string(sqlType);
}

// The column types of the statement's first result set, as the driver describes them.
std::vector<std::string> columnTypes(Connection& conn, const std::string& sql) {
    // A separate statement on the same connection, so the SQL runs a second time.
    test::odbc::Statement st(conn);
    if (!SQL_SUCCEEDED(st.execDirect(sql)))
        return {"(statement failed)"};
    // Steps past up to 100 leading results without columns to reach the first result set; a
    // failing moreResults means none was found.
    for (int skipped = 0; st.columnCount() == 0 && skipped < 100; ++skipped)
        if (!SQL_SUCCEEDED(st.moreResults()))
            return {"(no result set)"};
    std::vector<std::string> types;
    for (int col = 1; col <= st.columnCount(); ++col) {
        // The name and the other outputs are required by SQLDescribeCol, but only sqlType is used.
        SQLCHAR name[256];
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(st.handle(), static_cast<SQLUSMALLINT>(col), name, sizeof name, &nameLength, &sqlType,
                       &size, &digits, &nullable);
        types.push_back(typeName(sqlType));
    }
    return types;
}

std::string show(const std::vector<std::string>& types) {
    std::string out;
    // Joins with commas, e.g. {"int", "bit"} gives "(int, bit)"; an empty list gives "()".
    for (const auto& t : types) out += (out.empty() ? "" : ", ") + t;
    return "(" + out + ")";
}

// Cuts a script at lines reading GO and gives each batch with every line ended by CR LF, as the
// program's script runner sends it.
std::vector<std::string> scriptBatches(const std::string& text) {
    std::vector<std::string> batches;
    std::string batch;
    size_t pos = 0;
    while (pos < text.size()) {
        // A line ends at CR or LF, so CR LF, lone LF and lone CR endings are all accepted.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end;
        // CR LF is consumed as one ending, so "a\r\nb" yields the lines "a" and "b" with no empty
        // line between.
        if (pos < text.size() && text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
            pos += 2;
        else if (pos < text.size())
            ++pos;

        // Only the trimmed, uppercased copy is tested: bytes up to 32 are stripped and ASCII
        // letters raised, so " go\t" separates batches but "GO 2" does not.
        std::string trimmed = line;
        auto notBlank = [](unsigned char ch) { return ch > 32; };
        trimmed.erase(trimmed.begin(), std::find_if(trimmed.begin(), trimmed.end(), notBlank));
        trimmed.erase(std::find_if(trimmed.rbegin(), trimmed.rend(), notBlank).base(), trimmed.end());
        std::transform(trimmed.begin(), trimmed.end(), trimmed.begin(), [](unsigned char ch) {
            return static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        });
        if (trimmed == "GO") {
            // The batch is pushed even when empty, so two GO lines in a row give an empty batch.
            batches.push_back(std::move(batch));
            batch.clear();
        } else {
            // The untrimmed line is kept, each ended by CR LF, e.g. "a\nb" becomes "a\r\nb\r\n".
            batch += line + "\r\n";
        }
    }
    // Text after the last GO becomes the final batch; a script ending in GO adds none.
    if (!batch.empty())
        batches.push_back(std::move(batch));
    return batches;
}

// Cells are quoted and CR and LF escaped so line endings inside a value show in a failure message;
// NULL is unquoted.
std::string show(const Cell& cell) {
    if (!cell)
        return "NULL";
    std::string out = "\"";
    for (char ch : *cell) {
        if (ch == '\r')
            out += "\\r";
        else if (ch == '\n')
            out += "\\n";
        else
            out += ch;
    }
    return out + "\"";
}

std::string show(const std::vector<Row>& rows) {
    if (rows.empty())
        return "  (no rows)\n";
    std::string out;
    for (const auto& row : rows) {
        out += "  (";
        for (size_t i = 0; i < row.size(); ++i) out += (i ? ", " : "") + show(row[i]);
        out += ")\n";
    }
    return out;
}

// Errors come first; "(no result set)" is printed only when there are no errors either.
std::string show(const Outcome& got) {
    std::string out;
    for (const auto& e : got.errors)
        out += "  error " + std::to_string(e.native) + " [" + e.sqlstate + "] " + e.message + "\n";
    if (got.hasResultSet)
        out += show(got.rows);
    else if (got.errors.empty())
        out += "  (no result set)\n";
    return out;
}

std::string show(const Expect& expect) {
    if (const auto* rows = std::get_if<Rows>(&expect))
        return show(rows->rows);
    if (const auto* error = std::get_if<Error>(&expect))
        return "  error " + std::to_string(error->native) + " [" + error->sqlstate + "]\n";
    return "  (no result set, no error)\n";
}

// Empty when the outcome meets the expectation, else what differs.
std::string mismatch(const Expect& expect, const Outcome& got) {
    // The first error must carry the expected native number, every further error must too, and
    // only then the first SQLSTATE is compared; e.g. natives N then M with N expected gives
    // "further errors reported".
    if (const auto* error = std::get_if<Error>(&expect)) {
        // Exactly this error: a second one means the batch went on where it should have stopped.
        if (got.errors.empty() || got.errors.front().native != error->native)
            return "expected error not reported";
        for (const auto& e : got.errors)
            if (e.native != error->native)
                return "further errors reported";
        return got.errors.front().sqlstate == error->sqlstate ? "" : "SQLSTATE differs";
    }
    // For Rows and Done, any error at all fails the case.
    if (!got.errors.empty())
        return "unexpected error";
    if (const auto* rows = std::get_if<Rows>(&expect)) {
        if (!got.hasResultSet)
            return "no result set";
        // Copies, so sorting for an unordered comparison leaves the case and the outcome
        // untouched.
        auto want = rows->rows;
        auto have = got.rows;
        if (rows->anyOrder) {
            // Rows sort lexicographically with nullopt before any string, so equal multisets
            // compare equal and duplicates still count.
            std::sort(want.begin(), want.end());
            std::sort(have.begin(), have.end());
        }
        return want == have ? "" : "rows differ";
    }
    // For Done, even a result set without rows fails.
    return got.hasResultSet ? "unexpected result set" : "";
}

// The parameter indexes statementCases(); the server, the per-login connections and the count of
// cases already run are static and shared by all tests in the process.
class StatementTest : public ::testing::TestWithParam<size_t> {
protected:
    static void TearDownTestSuite() { reset(); }

    static void reset() {
        // Connections are closed before the server is dropped, so none outlives it.
        connections().clear();
        sim().reset();
        next() = 0;
    }

    static std::unique_ptr<test::SimServer>& sim() {
        static std::unique_ptr<test::SimServer> server;
        return server;
    }
    static std::map<std::string, std::unique_ptr<Connection>>& connections() {
        static std::map<std::string, std::unique_ptr<Connection>> open;
        return open;
    }
    static size_t& next() {
        static size_t index = 0;
        return index;
    }

    // The login's connection, opened on first use and brought into the program's session settings.
    static Connection& connection(const std::string& login) {
        // operator[] creates an empty slot on first lookup, which is then filled by connecting.
        auto& slot = connections()[login];
        if (!slot) {
            slot = std::make_unique<Connection>();
            slot->connectOrThrow(sim()->connectionString(login, login));
            // The settings are sent as a script, split at GO lines; their outcome is discarded.
            run(*slot, sessionSettings(), Route::Script);
        }
        return *slot;
    }

    // A script stops after the first batch that reports an error; the result is that batch's or
    // the last batch's outcome, with hasResultSet true if any batch had one, though rows come only
    // from the last.
    static Outcome run(Connection& conn, const std::string& sql, Route route) {
        if (route == Route::Query)
            return execute(conn, sql);
        Outcome last;
        for (const auto& batch : scriptBatches(sql)) {
            Outcome got = execute(conn, batch);
            bool failed = !got.errors.empty();
            bool rows = last.hasResultSet || got.hasResultSet;
            last = std::move(got);
            last.hasResultSet = rows;
            if (failed)
                break;
        }
        return last;
    }

    // A failing connect or control command counts as the case's error, so the timeline goes on.
    static Outcome runCase(const Case& c) {
        try {
            // The clock is fixed before the connection is opened or used.
            if (!c.clock.empty())
                sim()->fixClock(c.clock);
            return run(connection(c.login), c.sql, c.route);
        } catch (const std::exception& e) {
            // Dropping the connection makes the login's next case reconnect and resend the session
            // settings.
            connections().erase(c.login);
            Outcome failed;
            failed.errors.push_back({"", 0, e.what()});
            return failed;
        }
    }
};

TEST_P(StatementTest, Runs) {
    if (test::realServerConnectionString())
        GTEST_SKIP() << "needs mssql-sim's clock and a fresh demo database";
    const auto& cases = statementCases();
    const size_t index = GetParam();
    // A fresh server is needed when this index was already passed or none exists; when all cases
    // run in order in one process, only the first creates it.
    if (next() > index || !sim()) {
        reset();
        sim() = std::make_unique<test::SimServer>();
    }
    std::string replayNotes;
    // Earlier cases are replayed to rebuild the timeline; their deviations are only noted, and
    // shown only if this case fails.
    for (; next() < index; ++next()) {
        const Case& earlier = cases[next()];
        Outcome got = runCase(earlier);
        std::string why = mismatch(earlier.expect, got);
        if (!why.empty())
            replayNotes += "  earlier case " + earlier.name + ": " + why + "\n";
    }
    const Case& c = cases[index];
    // Advanced before running, so a failing case still counts as done for the next test.
    ++next();
    Outcome got = runCase(c);
    std::string why = mismatch(c.expect, got);
    EXPECT_TRUE(why.empty()) << why << "\nstatement (as login " << c.login << "):\n"
                             << c.sql << "\nexpected:\n"
                             << show(c.expect) << "got:\n"
                             << show(got)
                             << (replayNotes.empty() ? "" : "replayed cases that deviated:\n" + replayNotes);
    // Types are checked only when the outcome matched, by running the statement again.
    if (!c.types.empty() && why.empty()) {
        std::vector<std::string> want;
        for (Col col : c.types) want.push_back(typeName(col));
        std::vector<std::string> have;
        try {
            have = columnTypes(connection(c.login), c.sql);
        } catch (const std::exception& e) {
            // The exception text stands in as the described types so the comparison shows it.
            have = {e.what()};
        }
        EXPECT_EQ(show(want), show(have)) << "column types of:\n" << c.sql;
    }
}

std::vector<size_t> caseIndices() {
    std::vector<size_t> indices(statementCases().size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = i;
    return indices;
}

INSTANTIATE_TEST_SUITE_P(Korvitan, StatementTest, ::testing::ValuesIn(caseIndices()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // Each test is named after its case; gtest requires these names to be
                             // unique and made of letters, digits and underscores.
                             return statementCases()[info.param].name;
                         });

// Sign-in: the text the login dialog shows comes from the driver's error record.
TEST(SignIn, WrongPasswordIsRefusedAsTheServerReportsIt) {
    if (test::realServerConnectionString())
        GTEST_SKIP() << "runs against mssql-sim only";
    // A server of its own, so the shared timeline of the statement cases is untouched.
    test::SimServer sim;
    Connection conn;
    // The password differs from the login name, which the demo logins use as their password, so
    // the connect must fail.
    ASSERT_FALSE(conn.connect(sim.connectionString("demo", "novak")));
    bool refused = false;
    // Passes if any one diagnostic record matches the native number, the SQLSTATE and the message
    // text.
    for (const auto& d : conn.diagnostics())
        refused = refused || (d.native == 18456 && d.sqlstate == "42000" &&
                              d.message.find("Login failed for user 'demo'.") != std::string::npos);
    EXPECT_TRUE(refused) << conn.diagnosticsText();
}

}  // namespace
}  // namespace korvitan::simtest
