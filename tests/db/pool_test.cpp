// TMultiThreadSQL: lending sessions to threads, against the simulator.
#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include "db/session_pool.h"
#include "db/thread_id.h"
#include "db_fixture.h"

using namespace korvitan;
using namespace korvitan::db;
using namespace korvitan::db::testing;

class Pool : public SimTest {
protected:
    bool OpenPool(TMultiThreadSQL& pool, const QString& password = "demo") {
        QString error;
        return pool.OpenSQLServer("Pool", error, Server(), "KorvitanDemo", "demo", password, false);
    }
};

TEST(PoolSize, AtLeastOneSession) {
    EXPECT_EQ(TMultiThreadSQL(0).Count(), 1);
    EXPECT_EQ(TMultiThreadSQL(-2).Count(), 1);
    EXPECT_EQ(TMultiThreadSQL(3).Count(), 3);
}

TEST_F(Pool, NestedBorrowsKeepTheSessionAndTheLatestSignature) {
    TMultiThreadSQL pool(2);
    ASSERT_TRUE(OpenPool(pool));
    TSQL* first = pool.GetSQL("S1");
    TSQL* again = pool.GetSQL("S2");
    EXPECT_EQ(first, again);
    EXPECT_EQ(first, &pool.Session(0));
    EXPECT_EQ(pool.InUse(*first), 2);
    EXPECT_EQ(first->Signature(), "S2");
    pool.ReturnSQL(again);
    EXPECT_EQ(pool.InUse(*first), 1);
    EXPECT_EQ(first->Signature(), "S2");
    EXPECT_EQ(pool.ThreadInUse(*first), CurrentThreadId());
    pool.ReturnSQL(first);
    pool.ReturnSQL(first);  // one give-back too many leaves the count at 0
    EXPECT_EQ(pool.InUse(*first), 0);
    EXPECT_EQ(pool.ThreadInUse(*first), 0u);
    EXPECT_EQ(first->Signature(), "");
}

TEST_F(Pool, SignedStatementsAndSessionNames) {
    TMultiThreadSQL pool(2);
    ASSERT_TRUE(OpenPool(pool));
    Received();
    Variant v;
    pool.SELECT("SELECT 1", {v}, "Export");
    pool.SELECT("SELECT 2", {v}, "");
    EXPECT_EQ(Received(), (QStringList{"/* Export */\r\nSELECT 1\r\n", "SELECT 2\r\n"}));

    // A second thread while the first holds session 1 gets session 2, opened under its own name.
    TSQL* held = pool.GetSQL("A");
    std::thread other([&] { pool.ExecSQL("SELECT 3", "B"); });
    other.join();
    pool.ReturnSQL(held);
    std::vector<std::string> names;
    for (const auto& s : sim->sessions()) names.push_back(s.program);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Pool_1", "Pool_2"}));
    auto q = pool.CreateQueryX("Q");
    q->SQL << "SELECT program_name FROM sys.dm_exec_sessions WHERE session_id=@@SPID";
    q->Open();
    EXPECT_EQ(q->Fields(0).AsString(), "Pool_1");
    EXPECT_EQ(pool.InUse(pool.Session(0)), 1);
    pool.DestroyQuery(q);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(pool.InUse(pool.Session(0)), 0);
}

TEST_F(Pool, AWaitingThreadIsServedSoonAfterTheGiveBack) {
    TMultiThreadSQL pool(1);
    ASSERT_TRUE(OpenPool(pool));
    TSQL* held = pool.GetSQL("A");
    std::atomic<qint64> servedAt{-1};
    QElapsedTimer clock;
    clock.start();
    std::thread waiter([&] {
        TSQL* sql = pool.GetSQL("B");
        servedAt = clock.elapsed();
        pool.ReturnSQL(sql);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(servedAt.load(), -1);
    const qint64 givenBackAt = clock.elapsed();
    pool.ReturnSQL(held);
    waiter.join();
    EXPECT_GE(servedAt.load(), givenBackAt);
    EXPECT_LE(servedAt.load() - givenBackAt, 250);  // one poll interval, with room for a slow machine
}

TEST_F(Pool, ErrorsComeAfterTheGiveBack) {
    TMultiThreadSQL pool(1);
    ASSERT_TRUE(OpenPool(pool));
    EXPECT_THROW(pool.ExecSQL("SELECT * FROM Nikde", "X"), DatabaseError);
    EXPECT_EQ(pool.InUse(pool.Session(0)), 0);
}

TEST_F(Pool, AFailedOpenRaisesConnectionLost) {
    TMultiThreadSQL pool(2);
    EXPECT_FALSE(OpenPool(pool, "spatne"));
    try {
        pool.GetSQL("X");
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Number(), 10005);
        EXPECT_EQ(e.Severity(), 16);
        EXPECT_EQ(e.State(), 255);
        EXPECT_EQ(e.Line(), 0);
        EXPECT_EQ(e.Message(), "Connection to database lost (MultiThreadSQL).");
    }
    EXPECT_EQ(pool.InUse(pool.Session(0)), 0);
}

TEST_F(Pool, ManyThreadsShareFewSessions) {
    TMultiThreadSQL pool(2);
    ASSERT_TRUE(OpenPool(pool));
    std::atomic<int> sum{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                Variant v;
                pool.SELECT(QStringLiteral("SELECT %1").arg(t), {v}, QStringLiteral("T%1").arg(t));
                sum += v.ToInt();
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(sum.load(), 5 * (0 + 1 + 2 + 3 + 4 + 5));
    EXPECT_EQ(sim->sessions().size(), 2u);
}
