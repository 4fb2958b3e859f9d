// SimServer: starts the real mssql-sim binary for one test (or fixture) on free ports and drives it
// through its control port. Plain C++/POSIX, no Qt, no GoogleTest.
//
//   korvitan::test::SimServer sim;                      // demo seed, database KorvitanDemo
//   odbc::Connection c;
//   c.connect(sim.connectionString("demo", "demo"));
//   sim.fixClock("2026-03-02 07:59:30");               // GETDATE() from now on
//   sim.dropAll();                                      // every client loses its link
//   auto log = sim.batches();                           // the exact batch texts received
//
// Running the same tests against a real SQL Server: set the environment variable
// KORVITAN_TEST_MSSQL to an ODBC connection string that names driver and server but no UID/PWD,
// e.g. "DRIVER={FreeTDS};SERVER=sql.example.com;PORT=1433;TDS_Version=7.4;Encryption=off;
// ClientCharset=UTF-8" (the logins of the demo seed must exist there). realServerConnectionString()
// then returns it; a test or fixture builds its connection strings from it with
// connectionStringFor() and does not start a SimServer. Tests that need the simulator's control port
// (clock, drops, hang, batch log) skip themselves:
//
//   if (korvitan::test::realServerConnectionString()) GTEST_SKIP() << "needs mssql-sim's control port";
//
// The simulator is killed (SIGTERM) when the thread that started it ends, so that a crashed test
// never leaves one behind: create a SimServer on the thread that outlives its use (the test's).
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvitan::test {

// The connection string of a real SQL Server to test against, when KORVITAN_TEST_MSSQL is set.
std::optional<std::string> realServerConnectionString();

// Adds DATABASE, UID, PWD (and APP when not empty) to a base connection string.
std::string connectionStringFor(const std::string& base, const std::string& login,
                                const std::string& password, const std::string& database = "KorvitanDemo",
                                const std::string& app = "");

// Paths known at build time.
std::string simBinaryPath();  // the built mssql-sim
std::string demoSeedPath();   // tools/mssql-sim/data/demo.sql

struct SimServerOptions {
    std::string binary;              // empty: simBinaryPath()
    bool demoSeed = true;            // load the demo seed first
    std::vector<std::string> seeds;  // further seed scripts, run in order after the demo seed
    std::string database = "KorvitanDemo";
    std::string dbPath = ":memory:";
    std::vector<std::string> extraArgs;  // passed to mssql-sim as they are
    std::chrono::milliseconds startTimeout{10000};
};

struct SimSession {
    int spid = 0;
    std::string login;
    std::string program;
    std::string database;
};

struct SimBatch {
    int spid = 0;
    std::string login;
    std::string program;
    std::string text;  // exactly as received (but for passwords), line breaks preserved
    friend bool operator==(const SimBatch&, const SimBatch&) = default;
};

// Thrown when the simulator does not start or a control command fails.
class SimError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SimServer {
public:
    // Starts mssql-sim and waits for its "listening" line; throws SimError with its stderr when it
    // exits or stays silent for options.startTimeout.
    explicit SimServer(SimServerOptions options = {});
    // stop() unless done.
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    int port() const { return port_; }
    int controlPort() const { return controlPort_; }
    int pid() const { return pid_; }
    // "127.0.0.1,<port>" as SQL Server users write it.
    std::string serverName() const;
    // DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=<n>;DATABASE=..;UID=..;PWD=..;[APP=..;]TDS_Version=7.4;
    // Encryption=off;ClientCharset=UTF-8
    std::string connectionString(const std::string& login, const std::string& password,
                                 const std::string& database = "KorvitanDemo",
                                 const std::string& app = "") const;

    // Control port; each throws SimError when the simulator answers "error".
    void fixClock(const std::string& at);  // "YYYY-MM-DD HH:MM:SS[.mmm]"
    void advanceClock(long long ms);
    void releaseClock();
    std::string clock();  // current GETDATE() as "YYYY-MM-DD HH:MM:SS.mmm"
    void dropAll();
    void dropSession(int spid);
    // The nth batch from now of the session (of every session connected now) runs, then its
    // connection is closed before the reply is sent.
    void dropBeforeReply(int spid, int nth = 1);
    void dropBeforeReplyAll(int nth = 1);
    // The nth batch runs and is answered, then the connection closes: the client finds the link
    // dead at its next request.
    void dropAfterReply(int spid, int nth = 1);
    void dropAfterReplyAll(int nth = 1);
    // While on, new connections are never answered and the batches of logged-in sessions wait
    // unanswered until it is off again or the client cancels them.
    void setHang(bool on);
    void setRefuseLogins(bool on);
    // The next batch whose text contains `containing` is not run and fails with this error (an
    // empty message: the simulator's own text naming the number).
    void failNextBatch(const std::string& containing, int number, int severity, const std::string& message = "");
    std::vector<SimSession> sessions();
    std::vector<SimBatch> batches();
    void clearBatches();
    // Runs a script (batches separated by GO lines) as the administrator.
    void runSql(const std::string& script);
    // Sends one raw command line; returns its data lines. Throws SimError on "error ...".
    std::vector<std::string> control(const std::string& command);

    // What the simulator wrote to stderr so far.
    std::string stderrText() const;

    // Sends SIGTERM and waits (SIGKILL after 5 s). Returns the exit status: 0 after a clean stop;
    // 128+n when killed by signal n (a crash, or SIGKILL after the 5 s); a sanitizer's exit code when
    // it found something (see stderrText()). Later calls return the same value.
    int stop() noexcept;

private:
    int connectControl();

    SimServerOptions options_;
    int pid_ = -1;
    int exitStatus_ = -1;
    int port_ = 0;
    int controlPort_ = 0;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    std::thread drain_;
    mutable std::mutex stderrMutex_;
    std::string stderr_;
    std::mutex controlMutex_;
    int controlFd_ = -1;
    std::string controlBuffer_;
};

// Escaping of the control protocol: backslash, CR, LF, TAB as \\ \r \n \t.
std::string escapeControlText(const std::string& text);
std::string unescapeControlText(const std::string& text);

}  // namespace korvitan::test
