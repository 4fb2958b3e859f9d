// The seeds straight through the engine, without a socket: a broken seed shows up here with the
// engine's own error text instead of as a server that does not start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine.h"

namespace {

// Reads the whole file in binary mode, so line endings reach the engine unchanged.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the first column of every row and the first error.
class FirstColumn : public sim::ResultSink {
public:
    void columns(const std::vector<sim::ColumnInfo>&) override {}
    // Only int64 values in the first column are kept; other types and NULLs are skipped. A row
    // with no values makes at() throw.
    void row(const std::vector<sim::Value>& values) override {
        if (const auto* n = std::get_if<int64_t>(&values.at(0)))
            ints.push_back(*n);
    }
    void done(sim::DoneKind, bool, std::optional<int64_t>) override {}
    // Severity 11 and above counts as an error. Only the first such message is kept, as its number
    // followed by its text.
    void message(const sim::Message& msg) override {
        if (msg.severity >= 11 && error.empty())
            error = std::to_string(msg.number) + " " + msg.text;
    }
    void returnStatus(int32_t) override {}
    void returnValue(int, const std::string&, const sim::ColumnInfo&, const sim::Value&) override {}
    void databaseChanged(const std::string&, const std::string&) override {}
    // Never asks to cancel, so every batch runs to its end.
    bool cancelled() const override { return false; }

    std::vector<int64_t> ints;
    std::string error;
};

// Each call opens a fresh session from the same fixed SessionInfo, so nothing set by one query
// carries into the next. It throws runtime_error when the session is refused or the batch reports
// an error, which turns a broken seed into the engine's own message. The session ends when the
// pointer leaves scope.
std::vector<int64_t> queryInts(sim::Engine& engine, const std::string& sql) {
    auto opened = engine.openSession({1, "demo", "", "", ""});
    auto* session = std::get_if<std::unique_ptr<sim::Session>>(&opened);
    if (!session)
        throw std::runtime_error("session refused: " + std::get<sim::Message>(opened).text);
    FirstColumn sink;
    (*session)->executeBatch(sql, sink);
    if (!sink.error.empty())
        throw std::runtime_error(sink.error);
    return sink.ints;
}

// The macro names the directory that holds demo.sql and gen_large.py.
const std::filesystem::path kDataDir = KORVITAN_SIM_DATA_DIR;

TEST(Seed, DemoLoadsWithItsLogins) {
    auto engine = sim::Engine::create({});
    ASSERT_NO_THROW(engine->runScript(readFile(kDataDir / "demo.sql")));
    // Each seeded login has its own name as password. The check below shows that one login's
    // password does not open another.
    for (const char* login : {"demo", "novak", "svoboda", "host"})
        EXPECT_TRUE(engine->checkLogin(login, login)) << login;
    EXPECT_FALSE(engine->checkLogin("demo", "novak"));
    EXPECT_EQ(queryInts(*engine, "SELECT COUNT(*) FROM TabZakazka WHERE JeProjekt=1"),
              (std::vector<int64_t>{3}));
    EXPECT_EQ(queryInts(*engine, "SELECT COUNT(*) FROM TabKmenZbozi"), (std::vector<int64_t>{10}));
}

// A smaller run of the benchmark generator: the same statements, more than 1000 rows per table.
TEST(Seed, GeneratedLargeTablesLoad) {
    // The process id in the file name keeps concurrent runs from writing the same file.
    const auto out = std::filesystem::temp_directory_path() /
                     ("korvitan_gen_large_" + std::to_string(::getpid()) + ".sql");
    const std::string command = "/usr/bin/python3 " + (kDataDir / "gen_large.py").string() +
                                " --parts 2500 --orders 1200 -o " + out.string();
    // A nonzero exit from the generator stops the test here and prints the command line.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string script = readFile(out);
    // The script is already in memory, so the file is removed before the engine runs it.
    std::filesystem::remove(out);

    auto engine = sim::Engine::create({});
    ASSERT_NO_THROW(engine->runScript(script));
    EXPECT_EQ(queryInts(*engine, "SELECT COUNT(*) FROM TabKmenZbozi"), (std::vector<int64_t>{2510}));
    EXPECT_EQ(queryInts(*engine, "SELECT COUNT(*) FROM TabZakazka"), (std::vector<int64_t>{1216}));
    // Every child order points at a project that exists.
    EXPECT_EQ(queryInts(*engine,
                        "SELECT COUNT(*) FROM TabZakazka Z WHERE Z.NadrizenaZak IS NOT NULL AND NOT EXISTS("
                        "SELECT * FROM TabZakazka P WHERE P.CisloZakazky=Z.NadrizenaZak AND P.JeProjekt=1)"),
              (std::vector<int64_t>{0}));
}

}  // namespace
