// mssql-sim-fake: the real server with the fake engine, for protocol tests.
#include "app.h"
#include "fake_engine.h"

int main(int argc, char** argv) {
    return sim::server::runMain(argc, argv, simtest::makeFakeEngine);
}
