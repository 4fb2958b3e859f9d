// The mssql-sim program: command line, seeding, listeners and clean shutdown on SIGTERM/SIGINT.
#pragma once

#include <functional>
#include <memory>

#include "../engine/engine.h"

namespace sim::server {

using EngineFactory = std::function<std::unique_ptr<Engine>(const EngineOptions&)>;

// mssql-sim --port 0 --control-port 0 --db :memory: --seed demo.sql [--seed more.sql ...]
//           [--database KorvitanDemo]
// Prints exactly one line to stdout once listening: "mssql-sim listening port=<N> control=<M>".
// Exit codes: 0 after SIGTERM/SIGINT, 2 for a bad command line, an unreadable or failing seed, or
// a port that cannot be bound.
int runMain(int argc, char** argv, const EngineFactory& makeEngine);

}  // namespace sim::server
