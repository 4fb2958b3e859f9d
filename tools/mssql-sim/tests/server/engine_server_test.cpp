// The real mssql-sim (server and engine) through the FreeTDS ODBC driver: what needs the engine
// (logins, SUSER_SNAME(), databases). With KORVITAN_TEST_MSSQL set, the same tests run against that
// SQL Server instead (its logins must match the seed's).
#include <gtest/gtest.h>

#include <memory>

#include "odbc_client.h"
#include "sim_server.h"

using korvitan::test::SimServer;
using korvitan::test::odbc::Cell;
using korvitan::test::odbc::Connection;

namespace {

// Every test runs against an external SQL Server when realServerConnectionString yields one, and
// otherwise against a sim started for that test with only the test seed and no demo seed.
class EngineServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        real_ = korvitan::test::realServerConnectionString();
        if (!real_) {
            korvitan::test::SimServerOptions o;
            o.demoSeed = false;
            o.seeds = {SIM_TEST_SEED};
            sim_ = std::make_unique<SimServer>(o);
        }
    }
    std::string cs(const std::string& login, const std::string& password,
                   const std::string& db = "KorvitanDemo") {
        // The connection string is built for whichever server SetUp chose.
        return real_ ? korvitan::test::connectionStringFor(*real_, login, password, db)
                     : sim_->connectionString(login, password, db);
    }
    // Only a sim has stderr to add to failure output, so against a real server this returns an
    // empty string.
    std::string serverLog() { return sim_ ? "\nserver stderr:\n" + sim_->stderrText() : std::string(); }

    std::optional<std::string> real_;
    std::unique_ptr<SimServer> sim_;
};

}  // namespace

TEST_F(EngineServerTest, SelectFortyTwo) {
    Connection c;
    ASSERT_TRUE(c.connect(cs("demo", "demo"), 5)) << c.diagnosticsText() << serverLog();
    const auto r = c.exec("SELECT 42 AS x");
    ASSERT_TRUE(r.ok) << toString(r.diagnostics) << serverLog();
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].columns, std::vector<std::string>{"x"});
    EXPECT_EQ(r.sets[0].rows.at(0).at(0), Cell("42"));
}

TEST_F(EngineServerTest, WrongPasswordIs18456) {
    Connection c;
    EXPECT_FALSE(c.connect(cs("demo", "not-the-password"), 5));
    bool found = false;
    for (const auto& d : c.diagnostics()) {
        // Either of the two SQLSTATEs passes, as long as it comes with native error 18456.
        if (d.native == 18456 && (d.sqlstate == "28000" || d.sqlstate == "42000"))
            found = true;
    }
    EXPECT_TRUE(found) << c.diagnosticsText();
}

TEST_F(EngineServerTest, UnknownDatabaseIs4060) {
    Connection c;
    EXPECT_FALSE(c.connect(cs("demo", "demo", "NoSuchDatabase"), 5));
    bool found = false;
    // Any diagnostic that carries native error 4060 is enough, whatever else is reported.
    for (const auto& d : c.diagnostics()) found = found || d.native == 4060;
    EXPECT_TRUE(found) << c.diagnosticsText();
}

TEST_F(EngineServerTest, EachLoginSeesItsOwnName) {
    // Both connections stay open at once, so each session has to keep its own login.
    Connection demo, novak;
    ASSERT_TRUE(demo.connect(cs("demo", "demo"), 5)) << demo.diagnosticsText();
    ASSERT_TRUE(novak.connect(cs("novak", "novak"), 5)) << novak.diagnosticsText();
    const auto a = demo.exec("SELECT SUSER_SNAME()");
    const auto b = novak.exec("SELECT SUSER_SNAME()");
    ASSERT_TRUE(a.ok && b.ok) << toString(a.diagnostics) << toString(b.diagnostics) << serverLog();
    EXPECT_EQ(a.sets.at(0).rows.at(0).at(0), Cell("demo"));
    EXPECT_EQ(b.sets.at(0).rows.at(0).at(0), Cell("novak"));
}

TEST(EngineServerDemo, DemoSeedLoadsAndServes) {
    // The test reads the sim's own session list, so it is skipped when a real server is
    // configured.
    if (korvitan::test::realServerConnectionString())
        GTEST_SKIP() << "needs mssql-sim";
    SimServer sim;  // the default: demo seed, database KorvitanDemo
    Connection c;
    ASSERT_TRUE(c.connect(sim.connectionString("demo", "demo"), 5))
        << c.diagnosticsText() << sim.stderrText();
    const auto r = c.exec("SELECT 42 AS x");
    EXPECT_TRUE(r.ok) << toString(r.diagnostics);
    // The sim must report exactly one session, and that session must be in the demo seed's
    // database.
    ASSERT_EQ(sim.sessions().size(), 1u);
    EXPECT_EQ(sim.sessions()[0].database, "KorvitanDemo");
}
