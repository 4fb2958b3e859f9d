// The workstation's record of the running task: what the next start does with it, and the file
// that keeps it across a crash.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "journal/running_task_record.h"
#include "state_home.h"

using namespace korvitan;
using namespace korvitan::journal;

namespace {

// Every time falls on Monday 2 March 2026, so the cases compare clock times only. Later days are
// reached by adding fractions of a day, as in at(17, 32) + 15.0 / 24 for fifteen hours.
DateTime at(int h, int m, int s = 0) { return fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(h, m, s))); }

// The login, server and database are the same ones the file tests open, so a record built here
// matches the file's identity. Leaving end out stands for a record with no end written.
RunningTaskRecord recordOf(qint32 id, DateTime lastAlive, std::optional<DateTime> end = std::nullopt) {
    RunningTaskRecord r;
    r.login = QStringLiteral("demo");
    r.server = QStringLiteral("127.0.0.1,1433");
    r.database = QStringLiteral("KorvitanDemo");
    r.openRowId = id;
    r.lastAlive = lastAlive;
    r.end = end;
    return r;
}

// Only the id matters to judgeRecord in these cases. A default OpenTask, with id 0, is what
// loading returns when no open row exists.
OpenTask openRow(qint32 id) {
    OpenTask t;
    t.id = id;
    t.casZahajeni = at(7, 0);
    return t;
}

}  // namespace

// The boundary traced: last alive at 8:00 is taken up at 8:03 but asked about at 8:03:01, so three
// minutes counts as alive. A now before lastAlive is taken up too. A recorded end closes at that
// end however old it is, but only while the loaded row has the record's id: no row, or another id,
// drops the record, end or not.
TEST(RunningTaskRecord, WhatTheNextStartDoes) {
    struct Case {
        const char* name;
        RunningTaskRecord record;
        OpenTask loaded;
        DateTime now;
        RecordVerdict verdict;
    };
    const Case cases[] = {
        {"alive a minute ago", recordOf(7, at(8, 0)), openRow(7), at(8, 1), RecordVerdict::TakeUp},
        {"alive three minutes ago", recordOf(7, at(8, 0)), openRow(7), at(8, 3), RecordVerdict::TakeUp},
        {"dead for three minutes and a second", recordOf(7, at(8, 0)), openRow(7), at(8, 3, 1),
         RecordVerdict::Ask},
        {"dead overnight", recordOf(7, at(17, 32)), openRow(7), at(17, 32) + 15.0 / 24, RecordVerdict::Ask},
        {"the clock went back", recordOf(7, at(8, 0)), openRow(7), at(7, 30), RecordVerdict::TakeUp},
        {"an end recorded moments ago", recordOf(7, at(8, 0), at(8, 0)), openRow(7), at(8, 0, 30),
         RecordVerdict::CloseAtEnd},
        {"an end recorded long ago", recordOf(7, at(8, 0), at(8, 0)), openRow(7), at(20, 0),
         RecordVerdict::CloseAtEnd},
        {"no open row: closed elsewhere", recordOf(7, at(8, 0), at(8, 0)), OpenTask{}, at(20, 0),
         RecordVerdict::Drop},
        {"another open row: another workstation's", recordOf(7, at(8, 0)), openRow(8), at(20, 0),
         RecordVerdict::Drop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judgeRecord(c.record, c.loaded, c.now), c.verdict);
    }
    // closingTime gives the recorded end when there is one and lastAlive otherwise.
    EXPECT_EQ(recordOf(7, at(8, 0)).closingTime(), at(8, 0));
    EXPECT_EQ(recordOf(7, at(8, 0), at(8, 5)).closingTime(), at(8, 5));
}

TEST(RunningTaskRecordFile, WrittenReadAndRemoved) {
    const test::ScopedStateHome home;
    const RunningTaskRecordFile file(QStringLiteral("demo"), QStringLiteral("127.0.0.1,1433"),
                                     QStringLiteral("KorvitanDemo"));
    // The record lives in a korvitan folder under the scoped home, so each test writes its own
    // files.
    EXPECT_TRUE(file.path().startsWith(QDir(home.path()).filePath(QStringLiteral("korvitan/"))))
        << file.path().toStdString();
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(file.read(), std::nullopt);

    // The pause lasts 25 minutes and half a second, counted in kOneSecond units. The half second
    // checks that a fraction of a second survives the round trip.
    RunningTaskRecord record = recordOf(42, at(17, 32, 5), at(17, 33));
    record.pause = {at(17, 10), (25 * 60 + 0.5) * kOneSecond};
    ASSERT_TRUE(file.write(record));
    EXPECT_EQ(file.read(), record);
    // Names compare as the server compares them: the same user in other letters finds his record.
    EXPECT_EQ(RunningTaskRecordFile(" DEMO", "127.0.0.1,1433", "korvitandemo").read(), record);

    // Rewritten without end and pause: neither comes back.
    const RunningTaskRecord plain = recordOf(43, at(18, 0));
    // Writing replaces the whole file: the end and pause of the earlier record must not be merged
    // into the plain one.
    ASSERT_TRUE(file.write(plain));
    EXPECT_EQ(file.read(), plain);

    // Another login or database has a file of its own.
    for (const RunningTaskRecordFile& other :
         {RunningTaskRecordFile("novak", "127.0.0.1,1433", "KorvitanDemo"),
          RunningTaskRecordFile("demo", "127.0.0.1,1433", "Vyroba")}) {
        // Each login and database has its own path, so reading another identity's file finds
        // nothing.
        EXPECT_NE(other.path(), file.path());
        EXPECT_EQ(other.read(), std::nullopt);
    }

    // Removing deletes the file; read then reports no record, the same as before the first write.
    file.remove();
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(file.read(), std::nullopt);
    file.remove();  // nothing to remove is no error
}

TEST(RunningTaskRecordFile, ADamagedOrForeignFileIsIgnored) {
    const test::ScopedStateHome home;
    const RunningTaskRecordFile file("demo", "127.0.0.1,1433", "KorvitanDemo");
    // The good file carries every required field. pausedDays 0 means no pause and there is no end,
    // so it reads back as recordOf(7, at(8, 0)).
    const QByteArray good =
        R"({"version":1,"login":"demo","server":"127.0.0.1,1433","database":"KorvitanDemo","openRowId":7,)"
        R"("lastAlive":"2026-03-02T08:00:00.000","pausedDays":0})";
    // good is const and replace edits in place, so each case edits its own copy and good stays
    // whole for the last check.
    const auto replaced = [&good](const char* from, const char* to) {
        return QByteArray(good).replace(from, to);
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each case breaks one rule and every one must read as no record: a wrong type or structure,
    // another version, another login's or database's data, an open row id of 0, an impossible date
    // (30 February), a negative pause, or a file padded to over 100 KiB.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"binary garbage", QByteArray("\x00\xff\xfe{\x01", 5)},
        {"cut short by a power cut", good.left(good.size() / 2)},
        {"an array", "[1, 2, 3]"},
        {"another version", replaced(R"("version":1)", R"("version":2)")},
        {"no version", replaced(R"("version":1,)", "")},
        {"another login's", replaced(R"("login":"demo")", R"("login":"novak")")},
        {"another database's", replaced("KorvitanDemo", "Vyroba")},
        {"no open row", replaced(R"("openRowId":7)", R"("openRowId":0)")},
        {"a row ID as text", replaced(R"("openRowId":7)", R"("openRowId":"7")")},
        {"no time alive", replaced(R"("lastAlive")", R"("lastSeen")")},
        {"a time that is none", replaced("2026-03-02T08:00", "2026-02-30T08:00")},
        {"a time as a number", replaced(R"("2026-03-02T08:00:00.000")", "46083.33")},
        {"a damaged end", replaced(R"("pausedDays":0)", R"("pausedDays":0,"end":"včera")")},
        {"a damaged pause start", replaced(R"("pausedDays":0)", R"("pausedDays":0,"pauseStart":null)")},
        {"negative pauses", replaced(R"("pausedDays":0)", R"("pausedDays":-1)")},
        {"far too large", good + QByteArray(100 * 1024, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder may not exist before the first write. Truncate lets every case replace the
        // previous bytes completely.
        QDir().mkpath(QFileInfo(file.path()).path());
        QFile f(file.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(file.read(), std::nullopt);
    }
    // The good one reads, so the cases above fail for their own fault.
    QFile f(file.path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(good);
    f.close();
    // Reading good proves that the damaged cases fail on their own change and not on the base
    // text.
    EXPECT_EQ(file.read(), recordOf(7, at(8, 0)));
    // A folder where the file should be cannot be read or replaced, and nothing breaks.
    file.remove();
    // With a folder at the file's path, read returns nothing and write returns false; neither
    // throws.
    ASSERT_TRUE(QDir().mkpath(file.path()));
    EXPECT_EQ(file.read(), std::nullopt);
    EXPECT_FALSE(file.write(recordOf(7, at(8, 0))));
}
