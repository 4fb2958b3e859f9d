// A simulator per test and a session signed in to it as the demo user.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>

#include "db/sql_session.h"
#include "sim_server.h"

namespace korvitan::db::testing {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (korvitan::test::realServerConnectionString()) GTEST_SKIP() << "needs the simulator's control port";
        sim = std::make_unique<korvitan::test::SimServer>();
    }

    // Opens a session as demo/demo; fails the test when it cannot.
    std::unique_ptr<SqlSession> open(const QString& app = QStringLiteral("Korvitan test")) {
        auto sql = std::make_unique<SqlSession>();
        QString error;
        EXPECT_TRUE(sql->open(app, error, Server(), "KorvitanDemo", "demo", "demo", false))
            << error.toStdString();
        return sql;
    }
    QString Server() const { return Q(sim->serverName()); }

    // The batch texts received since the last call, as the server saw them.
    QStringList Received() {
        QStringList texts;
        for (const auto& b : sim->batches()) texts << Q(b.text);
        sim->clearBatches();
        return texts;
    }

    std::unique_ptr<korvitan::test::SimServer> sim;
};

}  // namespace korvitan::db::testing
