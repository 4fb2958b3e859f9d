/*
 * Parses the command line into ports, engine options and seed scripts, builds the engine through
 * the caller's factory, runs the seeds in order, then starts the TDS server and its control
 * listener and blocks until a stop signal arrives. The stop signals are blocked before any
 * listener exists so that only the final sigwait receives them. The control listener is built on
 * the server and the server on the engine, and shutdown stops them in that reverse order. Every
 * failure before the ready line returns 2.
 */
#include "app.h"

#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "control.h"
#include "server.h"

namespace sim::server {

namespace {

void usage() {
    std::cerr << "usage: mssql-sim [--port N] [--control-port M] [--db PATH|:memory:] [--seed FILE ...]\n"
                 "                 [--database NAME]\n"
                 "Speaks TDS 7.4 (no TLS) on 127.0.0.1:N and a line protocol for tests on 127.0.0.1:M\n"
                 "(0 = a free port); prints \"mssql-sim listening port=<N> control=<M>\" when ready.\n";
}

// Accepts only a whole decimal string in 0..65535: strtol stops at the first non-digit, so "80x"
// leaves end on 'x' and is rejected, and the empty string is refused because strtol would read it
// as 0.
bool parsePort(const std::string& s, uint16_t& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < 0 || v > 65535)
        return false;
    out = static_cast<uint16_t>(v);
    return true;
}

}  // namespace

int runMain(int argc, char** argv, const EngineFactory& makeEngine) {
    uint16_t port = 0;
    uint16_t controlPort = 0;
    EngineOptions engineOptions;
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing i, so an option's value is never read again as
        // an option; at the end of argv it yields null, which sends the option to the bad-argument
        // branch.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        // Each accepted option matches a branch with an empty body, its effect coming from the
        // assignments in the condition; a missing value, a bad port or an empty --database name
        // falls through to the usage error.
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--port" && (v = value()) && parsePort(v, port)) {
        } else if (arg == "--control-port" && (v = value()) && parsePort(v, controlPort)) {
        } else if (arg == "--db" && (v = value())) {
            engineOptions.dbPath = v;
        } else if (arg == "--seed" && (v = value())) {
            // Seeds run in command-line order once the engine exists.
            seeds.emplace_back(v);
        } else if (arg == "--database" && (v = value()) && *v) {
            engineOptions.databaseName = v;
        } else {
            std::cerr << "mssql-sim: bad argument: " << arg << "\n";
            usage();
            return 2;
        }
    }

    // SIGTERM and SIGINT are taken by sigwait below; every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, writing to a socket the client has closed fails with an error instead
    // of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<Engine> engine;
    try {
        engine = makeEngine(engineOptions);
    } catch (const std::exception& e) {
        std::cerr << "mssql-sim: cannot create the engine: " << e.what() << "\n";
        return 2;
    }
    for (const auto& seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        if (!in) {
            std::cerr << "mssql-sim: cannot read seed " << seed << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        try {
            // A failing seed stops startup before anything listens; later seeds are not run.
            engine->runScript(text.str());
        } catch (const std::exception& e) {
            std::cerr << "mssql-sim: seed " << seed << " failed: " << e.what() << "\n";
            return 2;
        }
    }

    ServerOptions serverOptions;
    serverOptions.port = port;
    Server server(*engine, serverOptions);
    ControlServer control(server);
    try {
        // A port of 0 lets the system choose, which is why the ready line prints server.port() and
        // control.port() rather than the requested values.
        server.start();
        control.start("127.0.0.1", controlPort);
    } catch (const std::exception& e) {
        std::cerr << "mssql-sim: " << e.what() << "\n";
        return 2;
    }
    std::printf("mssql-sim listening port=%u control=%u\n", server.port(), control.port());
    std::fflush(stdout);

    int sig = 0;
    // Blocks the main thread until SIGTERM or SIGINT while the other threads keep serving.
    sigwait(&stopSignals, &sig);
    control.stop();
    server.stop();
    // The engine is destroyed only after both listeners have stopped.
    engine.reset();
    return 0;
}

}  // namespace sim::server
