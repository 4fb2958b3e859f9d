// mssql-sim: a SQL Server stand-in for tests and the demo (see app.h for the command line).
#include "app.h"

int main(int argc, char** argv) {
    return sim::server::runMain(
        argc, argv, [](const sim::EngineOptions& options) { return sim::Engine::create(options); });
}
