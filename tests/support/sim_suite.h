// A test suite that shares one simulator, with a session signed in to it as demo for each test.
// Header only: the suites that use it link the database layer and GoogleTest themselves.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include "db/sql_session.h"
#include "sim_server.h"

namespace korvitan::test {

class SimSuiteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!realServerConnectionString()) sim = new SimServer();
    }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }

    // A derived SetUp calls this first and stops when the test is skipped or failed.
    void SetUp() override {
        if (sim == nullptr) GTEST_SKIP() << "reads the statements the simulator received";
        QString error;
        ASSERT_TRUE(sql.open("test", error, QString::fromStdString(sim->serverName()), "KorvitanDemo", "demo",
                             "demo", false))
            << error.toStdString();
    }
    bool SetUpStopped() const { return IsSkipped() || HasFatalFailure(); }

    static inline SimServer* sim = nullptr;
    db::SqlSession sql;
};

}  // namespace korvitan::test
