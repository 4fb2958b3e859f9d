// SessionPool: lending sessions to threads, against the simulator.
#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include "db/session_pool.h"
#include "db/thread_id.h"
#include "db_fixture.h"

using namespace korvitan;
using namespace korvitan::db;
using namespace korvitan::db::testing;

// This fixture's OpenPool signs the pool in as demo; the password can be replaced to force a
// failed open.
class Pool : public SimTest {
protected:
    bool OpenPool(SessionPool& pool, const QString& password = "demo") {
        QString error;
        return pool.open("Pool", error, Server(), "KorvitanDemo", "demo", password, false);
    }
};

// A size below one is raised to one session.
TEST(PoolSize, AtLeastOneSession) {
    EXPECT_EQ(SessionPool(0).count(), 1);
    EXPECT_EQ(SessionPool(-2).count(), 1);
    EXPECT_EQ(SessionPool(3).count(), 3);
}

// A borrow from the thread already holding a session returns that same session and raises its
// count. Each borrow overwrites the signature, which is cleared together with the thread id only
// when the count drops to 0.
TEST_F(Pool, NestedBorrowsKeepTheSessionAndTheLatestSignature) {
    SessionPool pool(2);
    ASSERT_TRUE(OpenPool(pool));
    SqlSession* first = pool.borrow("S1");
    SqlSession* again = pool.borrow("S2");
    EXPECT_EQ(first, again);
    EXPECT_EQ(first, &pool.session(0));
    EXPECT_EQ(pool.inUse(*first), 2);
    EXPECT_EQ(first->signature(), "S2");
    pool.giveBack(again);
    EXPECT_EQ(pool.inUse(*first), 1);
    EXPECT_EQ(first->signature(), "S2");
    EXPECT_EQ(pool.threadInUse(*first), currentThreadId());
    pool.giveBack(first);
    pool.giveBack(first);  // one give-back too many leaves the count at 0
    EXPECT_EQ(pool.inUse(*first), 0);
    EXPECT_EQ(pool.threadInUse(*first), 0u);
    EXPECT_EQ(first->signature(), "");
}

TEST_F(Pool, SignedStatementsAndSessionNames) {
    SessionPool pool(2);
    ASSERT_TRUE(OpenPool(pool));
    Received();
    Variant v;
    pool.selectFirstRow("SELECT 1", {v}, "Export");
    pool.selectFirstRow("SELECT 2", {v}, "");
    // A signature becomes a block comment on its own line before the statement, an empty one adds
    // nothing, and every batch ends in CRLF.
    EXPECT_EQ(Received(), (QStringList{"/* Export */\r\nSELECT 1\r\n", "SELECT 2\r\n"}));

    // A second thread while the first holds session 1 gets session 2, opened under its own name.
    SqlSession* held = pool.borrow("A");
    std::thread other([&] { pool.execScript("SELECT 3", "B"); });
    other.join();
    pool.giveBack(held);
    std::vector<std::string> names;
    for (const auto& s : sim->sessions()) names.push_back(s.program);
    std::sort(names.begin(), names.end());
    // Each session is opened under the application name with a 1-based suffix.
    EXPECT_EQ(names, (std::vector<std::string>{"Pool_1", "Pool_2"}));
    // A query keeps its session borrowed until releaseQuery, which also sets the caller's pointer
    // to null.
    auto q = pool.createQuery("Q");
    q->lines << "SELECT program_name FROM sys.dm_exec_sessions WHERE session_id=@@SPID";
    q->open();
    EXPECT_EQ(q->fields(0).asString(), "Pool_1");
    EXPECT_EQ(pool.inUse(pool.session(0)), 1);
    pool.releaseQuery(q);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(pool.inUse(pool.session(0)), 0);
}

TEST_F(Pool, AWaitingThreadIsServedSoonAfterTheGiveBack) {
    SessionPool pool(1);
    ASSERT_TRUE(OpenPool(pool));
    SqlSession* held = pool.borrow("A");
    std::atomic<qint64> servedAt{-1};
    QElapsedTimer clock;
    clock.start();
    std::thread waiter([&] {
        SqlSession* sql = pool.borrow("B");
        servedAt = clock.elapsed();
        pool.giveBack(sql);
    });
    // After 350 ms, the waiter must still be blocked on the single session that is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(servedAt.load(), -1);
    const qint64 givenBackAt = clock.elapsed();
    pool.giveBack(held);
    waiter.join();
    EXPECT_GE(servedAt.load(), givenBackAt);
    EXPECT_LE(servedAt.load() - givenBackAt, 250);  // one poll interval, with room for a slow machine
}

TEST_F(Pool, ErrorsComeAfterTheGiveBack) {
    SessionPool pool(1);
    ASSERT_TRUE(OpenPool(pool));
    EXPECT_THROW(pool.execScript("SELECT * FROM Nikde", "X"), DatabaseError);
    // The session is back in the pool by the time the DatabaseError leaves execScript.
    EXPECT_EQ(pool.inUse(pool.session(0)), 0);
}

TEST_F(Pool, AFailedOpenRaisesConnectionLost) {
    SessionPool pool(2);
    EXPECT_FALSE(OpenPool(pool, "spatne"));
    try {
        // With no session open, a borrow throws a DatabaseError carrying these fixed fields.
        pool.borrow("X");
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.number(), 10005);
        EXPECT_EQ(e.severity(), 16);
        EXPECT_EQ(e.state(), 255);
        EXPECT_EQ(e.line(), 0);
        EXPECT_EQ(e.message(), "Connection to database lost (MultiThreadSQL).");
    }
    EXPECT_EQ(pool.inUse(pool.session(0)), 0);
}

TEST_F(Pool, ManyThreadsShareFewSessions) {
    SessionPool pool(2);
    ASSERT_TRUE(OpenPool(pool));
    std::atomic<int> sum{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                Variant v;
                pool.selectFirstRow(QStringLiteral("SELECT %1").arg(t), {v}, QStringLiteral("T%1").arg(t));
                sum += v.toInt();
            }
        });
    for (auto& th : threads) th.join();
    // Six threads each select their own index five times, so the sum is 5 × (0+1+2+3+4+5) = 75,
    // while the server sees exactly two sessions.
    EXPECT_EQ(sum.load(), 5 * (0 + 1 + 2 + 3 + 4 + 5));
    EXPECT_EQ(sim->sessions().size(), 2u);
}
