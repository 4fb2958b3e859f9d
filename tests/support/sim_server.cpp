/*
 * Runs the simulator as a child process and talks to it over two channels. The constructor reads
 * stdout until the line announcing the SQL and control ports, while a background thread drains
 * stderr into a bounded buffer used in error messages. Later commands go through control(), which
 * keeps one TCP connection to the control port, writes one command line and collects data lines
 * until "ok" or "error". The clock, drop, hang, failure, log and session helpers only format
 * commands and parse tab-separated replies. stop() ends the child, joins the drain thread and
 * closes the pipes.
 */
#include "sim_server.h"

#include "control.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#ifndef KORVITAN_MSSQL_SIM_PATH
// An empty path makes the SimServer constructor throw.
#define KORVITAN_MSSQL_SIM_PATH ""
#endif
#ifndef KORVITAN_DEMO_SEED_PATH
#define KORVITAN_DEMO_SEED_PATH ""
#endif

namespace korvitan::test {

namespace {

// Only the last 1 MiB of stderr is kept. The drain thread cuts older bytes from the front.
constexpr size_t kMaxStderr = 1024 * 1024;

// Keeps empty fields: two tabs in a row give an empty middle part, a line without tabs gives one
// part, and a trailing tab gives an empty last part.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return parts;
}

// send may write only part of the buffer, so this loops. MSG_NOSIGNAL turns a closed peer into an
// error return instead of SIGPIPE, and control() treats that as a stale connection.
bool writeAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Unset and empty both mean that no real server is used.
std::optional<std::string> realServerConnectionString() {
    const char* value = std::getenv("KORVITAN_TEST_MSSQL");
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// Adds a semicolon only when the base lacks one. E.g. base "DRIVER=x" with login and password demo
// gives "DRIVER=x;DATABASE=KorvitanDemo;UID=demo;PWD={demo};". Bracing the password keeps a
// semicolon inside it from ending the attribute.
std::string connectionStringFor(const std::string& base, const std::string& login,
                                const std::string& password, const std::string& database,
                                const std::string& app) {
    std::string s = base;
    if (!s.empty() && s.back() != ';')
        s += ';';
    s += "DATABASE=" + database + ";UID=" + login + ";PWD={" + password + "};";
    if (!app.empty())
        s += "APP=" + app + ";";
    return s;
}

std::string simBinaryPath() {
    return KORVITAN_MSSQL_SIM_PATH;
}
std::string demoSeedPath() {
    return KORVITAN_DEMO_SEED_PATH;
}

// One escaping for both ends of the control protocol.
std::string escapeControlText(const std::string& text) { return sim::server::escapeText(text); }

std::string unescapeControlText(const std::string& text) { return sim::server::unescapeText(text); }

// Both ports are requested as 0, so the simulator picks free ones and reports them on stdout. The
// demo seed goes first, then the other seeds in order, then extraArgs.
SimServer::SimServer(SimServerOptions options) : options_(std::move(options)) {
    const std::string binary = options_.binary.empty() ? simBinaryPath() : options_.binary;
    if (binary.empty())
        throw SimError("SimServer: the path of mssql-sim is unknown (not built?)");
    std::vector<std::string> args{binary, "--port",        "0",          "--control-port", "0",
                                  "--db", options_.dbPath, "--database", options_.database};
    if (options_.demoSeed) {
        args.push_back("--seed");
        args.push_back(demoSeedPath());
    }
    for (const auto& seed : options_.seeds) {
        args.push_back("--seed");
        args.push_back(seed);
    }
    args.insert(args.end(), options_.extraArgs.begin(), options_.extraArgs.end());
    // argv points into the strings held by args, which must stay alive and unchanged until execv.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends out of exec'd programs. dup2 copies do not carry the flag, so
    // in the child only fds 1 and 2 survive exec.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw SimError("SimServer: pipe failed");
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]), ::close(out[1]);
        throw SimError("SimServer: pipe failed");
    }
    // Taken before fork so that the child can tell whether its parent died before prctl took
    // effect, in which case the death signal would never come.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        throw SimError("SimServer: fork failed");
    }
    if (pid_ == 0) {
        // The child: only async-signal-safe calls until exec.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execv(argv[0], argv.data());
        // Reached only when execv fails. The parent then sees EOF on stdout and reports an exit
        // before listening, with this text in stderr.
        const char msg[] = "SimServer: cannot execute mssql-sim\n";
        [[maybe_unused]] ssize_t n = ::write(2, msg, sizeof msg - 1);
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent closes the write ends, so that reads see EOF once the child exits.
    stdoutFd_ = out[0];
    stderrFd_ = err[0];
    // Keeps reading until EOF or an error, so the child never blocks on a full stderr pipe.
    drain_ = std::thread([this] {
        char buf[4096];
        while (true) {
            const ssize_t n = ::read(stderrFd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            std::lock_guard lock(stderrMutex_);
            stderr_.append(buf, static_cast<size_t>(n));
            if (stderr_.size() > kMaxStderr)
                stderr_.erase(0, stderr_.size() - kMaxStderr);
        }
    });

    // Wait for "mssql-sim listening port=<N> control=<M>".
    std::string line;
    // The timeout covers the whole wait. Each poll gets only the time left, and a poll timeout
    // loops back to the deadline check, which reports the failure.
    const auto deadline = std::chrono::steady_clock::now() + options_.startTimeout;
    std::string failure;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            failure = "mssql-sim did not report listening within " +
                      std::to_string(options_.startTimeout.count()) + " ms";
            break;
        }
        pollfd p{stdoutFd_, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;
        // Reads a single byte, so nothing after the listening line is taken from the pipe.
        char c;
        const ssize_t n = ::read(stdoutFd_, &c, 1);
        if (n <= 0) {
            failure = "mssql-sim exited before listening";
            break;
        }
        if (c != '\n') {
            line += c;
            continue;
        }
        // Other lines are discarded. E.g. "mssql-sim listening port=41233 control=41234" sets
        // port_ to 41233 and controlPort_ to 41234.
        if (std::sscanf(line.c_str(), "mssql-sim listening port=%d control=%d", &port_, &controlPort_) == 2)
            break;
        line.clear();
    }
    // A throwing constructor runs no destructor, so stop() is called here. stderrText() is read
    // after stop() has joined the drain thread.
    if (!failure.empty()) {
        stop();
        throw SimError("SimServer: " + failure + "; its stderr:\n" + stderrText());
    }
}

SimServer::~SimServer() {
    stop();
}

// Each step checks and resets its own state, so a later call only returns the saved exitStatus_.
int SimServer::stop() noexcept {
    if (controlFd_ >= 0) {
        ::close(controlFd_);
        controlFd_ = -1;
    }
    // Sends SIGTERM, then polls waitpid every 5 ms for up to 5 s. A timeout, or a waitpid error
    // other than EINTR, leads to SIGKILL and a blocking waitpid.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        bool exited = false;
        while (std::chrono::steady_clock::now() < deadline) {
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || (r < 0 && errno != EINTR)) {
                exited = r == pid_;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!exited) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        // A normal exit gives its exit code, death by signal n gives 128 + n (SIGKILL gives 137),
        // and anything else gives -1.
        exitStatus_ = WIFEXITED(status)     ? WEXITSTATUS(status)
                      : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                            : -1;
        pid_ = -1;
    }
    // Joined after the child is reaped, because the thread only ends at stderr EOF.
    if (drain_.joinable())
        drain_.join();
    for (int* fd : {&stdoutFd_, &stderrFd_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    return exitStatus_;
}

std::string SimServer::stderrText() const {
    std::lock_guard lock(stderrMutex_);
    return stderr_;
}

std::string SimServer::serverName() const {
    return "127.0.0.1," + std::to_string(port_);
}

std::string SimServer::connectionString(const std::string& login, const std::string& password,
                                        const std::string& database, const std::string& app) const {
    std::string s = "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=" + std::to_string(port_) +
                    ";DATABASE=" + database + ";UID=" + login + ";PWD=" + password + ";";
    if (!app.empty())
        s += "APP=" + app + ";";
    s += "TDS_Version=7.4;Encryption=off;ClientCharset=UTF-8";
    return s;
}

// Connects to the loopback control port that was reported at startup.
int SimServer::connectControl() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw SimError("SimServer: socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(controlPort_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw SimError("SimServer: cannot connect to the control port " + std::to_string(controlPort_));
    }
    return fd;
}

// controlMutex_ is held for the whole exchange, so commands from several threads never interleave
// on the one connection or its buffer. A reply is zero or more data lines ended by "ok", or a line
// starting with "error".
std::vector<std::string> SimServer::control(const std::string& command) {
    if (command.find('\n') != std::string::npos)
        throw SimError("SimServer: a control command is one line");
    std::lock_guard lock(controlMutex_);
    // Only a failed write is retried: it reconnects once, and a second failure reaches the throw
    // below. A connection that closes while the reply is read is not retried, because the command
    // may already have run.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (controlFd_ < 0) {
            controlFd_ = connectControl();
            // Bytes left over from an old connection belong to no reply on the new one.
            controlBuffer_.clear();
        }
        if (!writeAll(controlFd_, command + "\n")) {
            ::close(controlFd_);
            controlFd_ = -1;
            continue;  // the connection went stale: reconnect once
        }
        std::vector<std::string> lines;
        char buf[65536];
        while (true) {
            // Lines already buffered are handled before more is read. Bytes after the "ok" line
            // stay in controlBuffer_ for the next command.
            const size_t nl = controlBuffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = controlBuffer_.substr(0, nl);
                controlBuffer_.erase(0, nl + 1);
                if (line == "ok")
                    return lines;
                // The prefix test uses rfind at 0. The message starts after "error " at offset 6,
                // e.g. "error x" gives "x", and a bare "error" is shown whole.
                if (line.rfind("error", 0) == 0) {
                    throw SimError("mssql-sim control '" + command.substr(0, 200) +
                                   "': " + unescapeControlText(line.size() > 6 ? line.substr(6) : line));
                }
                lines.push_back(std::move(line));
                continue;
            }
            const ssize_t n = ::recv(controlFd_, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // EOF or an error drops the connection, so the next command reconnects. The stderr
            // text is attached because the simulator may have crashed.
            if (n <= 0) {
                ::close(controlFd_);
                controlFd_ = -1;
                throw SimError("SimServer: the control connection closed during '" + command.substr(0, 200) +
                               "'; stderr:\n" + stderrText());
            }
            controlBuffer_.append(buf, static_cast<size_t>(n));
        }
    }
    throw SimError("SimServer: cannot send to the control port");
}

void SimServer::fixClock(const std::string& at) {
    control("clock fix " + at);
}
void SimServer::advanceClock(long long ms) {
    control("clock advance " + std::to_string(ms));
}
void SimServer::releaseClock() {
    control("clock release");
}
// Returns the first data line, or an empty string when there is none.
std::string SimServer::clock() {
    auto lines = control("clock");
    return lines.empty() ? std::string() : lines.front();
}
void SimServer::dropAll() {
    control("drop all");
}
void SimServer::dropSession(int spid) {
    control("drop " + std::to_string(spid));
}
void SimServer::dropBeforeReply(int spid, int nth) {
    control("drop-before-reply " + std::to_string(spid) + " " + std::to_string(nth));
}
void SimServer::dropBeforeReplyAll(int nth) {
    control("drop-before-reply all " + std::to_string(nth));
}
void SimServer::dropAfterReply(int spid, int nth) {
    control("drop-after-reply " + std::to_string(spid) + " " + std::to_string(nth));
}
void SimServer::dropAfterReplyAll(int nth) {
    control("drop-after-reply all " + std::to_string(nth));
}
void SimServer::setHang(bool on) {
    control(std::string("hang ") + (on ? "on" : "off"));
}
// E.g. failNextBatch("INSERT", 2627, 14) sends "fail-next 2627 14 INSERT". A non-empty message
// follows a backslash and the letter t.
void SimServer::failNextBatch(const std::string& containing, int number, int severity, const std::string& message) {
    std::string command = "fail-next " + std::to_string(number) + " " + std::to_string(severity) + " " +
                          escapeControlText(containing);
    if (!message.empty())
        command += "\\t" + escapeControlText(message);
    control(command);
}
void SimServer::setRefuseLogins(bool on) {
    control(std::string("refuse-logins ") + (on ? "on" : "off"));
}
void SimServer::clearBatches() {
    control("log clear");
}
// Escaping turns the whole script, line breaks included, into one line, which control() requires.
void SimServer::runSql(const std::string& script) {
    control("sql " + escapeControlText(script));
}

// Each line holds spid, login, program and database, separated by tabs. Lines with fewer than four
// fields are skipped, and atoi gives 0 for a non-numeric spid.
std::vector<SimSession> SimServer::sessions() {
    std::vector<SimSession> result;
    for (const auto& line : control("sessions")) {
        const auto f = splitTabs(line);
        if (f.size() < 4)
            continue;
        result.push_back(SimSession{std::atoi(f[0].c_str()), unescapeControlText(f[1]),
                                    unescapeControlText(f[2]), unescapeControlText(f[3])});
    }
    return result;
}

// Uses the same layout as sessions(), with the batch text as the fourth field; unescaping restores
// its line breaks and tabs.
std::vector<SimBatch> SimServer::batches() {
    std::vector<SimBatch> result;
    for (const auto& line : control("log")) {
        const auto f = splitTabs(line);
        if (f.size() < 4)
            continue;
        result.push_back(SimBatch{std::atoi(f[0].c_str()), unescapeControlText(f[1]),
                                  unescapeControlText(f[2]), unescapeControlText(f[3])});
    }
    return result;
}

}  // namespace korvitan::test
