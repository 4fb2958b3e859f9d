// The week's arithmetic alone, and the week read from a journal the product's routines wrote.
#include <gtest/gtest.h>

#include "journal/week_report.h"
#include "journal/week_summary.h"
#include "week_journal.h"

using namespace korvitan;
using namespace korvitan::journal;

namespace {

// Seconds in an hour and in a minute; every figure below is in seconds.
constexpr qint64 H = 3600, M = 60;

DateTime at(QDate day, int h, int m = 0) {
    return fromQDateTime(QDateTime(day, QTime(h, m)));
}

// Builds an entry booked to one order with its display text. Order 0 means no order, and the
// summary files such entries under kNoOrder.
WeekEntry entry(DateTime start, qint64 seconds, qint32 zakazka, const QString& name = {}) {
    WeekEntry e;
    e.start = start;
    e.seconds = seconds;
    e.booking.idZakazka = zakazka;
    e.zakazka = name;
    return e;
}

// The Monday of the week every summary here is asked about.
const QDate kMonday(2026, 3, 2);

// today decides which days of the week are already over, and usualHours is the daily target that
// shortDays compares against.
WeekInputs inputsFor(QDate today, double usualHours = 8) {
    WeekInputs in;
    in.monday = kMonday;
    in.today = today;
    in.usualHours = usualHours;
    return in;
}

}  // namespace

// Seconds are cut down to whole minutes, not rounded: 59 gives 0:00 and 8 h minus 1 s gives 7:59.
// Hours do not wrap at 24, so 30 h 20 min 59 s gives 30:20. A negative value gets a leading minus:
// -300 gives -0:05.
TEST(WeekSummary, HoursAreHoursAndWholeMinutes) {
    const std::pair<qint64, QString> cases[] = {
        {0, "0:00"},         {59, "0:00"},    {60, "0:01"},
        {8 * H - 1, "7:59"}, {8 * H, "8:00"}, {30 * H + 20 * M + 59, "30:20"},
        {-(5 * M), "-0:05"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(hoursText(seconds), text) << seconds;
}

// Orders are ranked by their week total, largest first, with ties ordered by name. The first five
// stack by name: G, F, E, D, then A, which beats B. B's 2 h and C's 1 h make the 3 h of
// kOtherOrders. The unbooked Monday and Friday entries go last under kNoOrder. The total is 27 h
// plus 45 min.
TEST(WeekSummary, ChartStacksTheFiveLargestOrdersThenTheRestThenNoOrder) {
    std::vector<WeekEntry> entries;
    // Seven orders, 1 h to 7 h on Tuesday; "B" and "A" tie at 2 h and go by name.
    const std::pair<qint64, const char*> orders[] = {{7, "G"}, {6, "F"}, {5, "E"}, {4, "D"},
                                                     {2, "B"}, {2, "A"}, {1, "C"}};
    // Each order gets its own id from 1 to 7, so no two names are merged.
    qint32 id = 1;
    for (const auto& [hours, name] : orders)
        entries.push_back(entry(at(kMonday.addDays(1), 8), hours * H, id++, name));
    entries.push_back(entry(at(kMonday, 9), 30 * M, 0));
    entries.push_back(entry(at(kMonday.addDays(4), 9), 15 * M, 0));
    // today is the Monday after, so every day of the week counts as over.
    const WeekSummary week = summarizeWeek(entries, inputsFor(kMonday.addDays(7)));
    // DaySeconds holds seven slots, Monday to Sunday; index 1 is Tuesday.
    const auto tuesday = [](qint64 s) { return DaySeconds{0, s, 0, 0, 0, 0, 0}; };
    const std::vector<WeekStack> expected = {
        {"G", tuesday(7 * H)},
        {"F", tuesday(6 * H)},
        {"E", tuesday(5 * H)},
        {"D", tuesday(4 * H)},
        {"A", tuesday(2 * H)},
        {kOtherOrders, tuesday(3 * H)},
        {kNoOrder, {30 * M, 0, 0, 0, 15 * M, 0, 0}},
    };
    EXPECT_EQ(week.stacks, expected);
    EXPECT_EQ(week.total, 27 * H + 45 * M);

    // Five orders or fewer and every task booked: neither "Ostatní" nor "Bez zakázky".
    const WeekSummary small = summarizeWeek({entry(at(kMonday, 8), H, 3, "X")}, inputsFor(kMonday));
    ASSERT_EQ(small.stacks.size(), 1u);
    EXPECT_EQ(small.stacks[0].name, "X");
}

// A task counts on its start day whole, over midnight too; the running task of this workstation
// counts with its net time, one running elsewhere with the server's figure; tasks outside the week
// are left out.
TEST(WeekSummary, TasksCountWholeOnTheirStartDay) {
    // The Sunday 22:00 task runs past midnight, yet all 4 h land on Sunday. Thursday gets 100 min
    // for the entry whose openId 7 matches runningHere, plus the server's 2 h for openId 8. The
    // entries from the Sunday before and the Monday after are left out.
    WeekEntry overMidnight = entry(at(kMonday.addDays(6), 22), 4 * H, 1);
    WeekEntry here = entry(at(kMonday.addDays(3), 13), 2 * H, 1);
    here.running = true;
    here.openId = 7;
    WeekEntry elsewhere = here;
    elsewhere.openId = 8;
    const std::vector<WeekEntry> entries = {overMidnight, here, elsewhere,
                                            entry(at(kMonday.addDays(-1), 23), H, 1),
                                            entry(at(kMonday.addDays(7), 0), H, 1)};
    WeekInputs inputs = inputsFor(kMonday.addDays(3));
    inputs.runningHere = RunningHere{7, 100 * M};
    const WeekSummary week = summarizeWeek(entries, inputs);
    EXPECT_EQ(week.days, (DaySeconds{0, 0, 0, 100 * M + 2 * H, 0, 0, 4 * H}));
    ASSERT_EQ(week.lines.size(), 1u);
    // Every entry is booked to order 1, so a single line carries all the week's seconds.
    EXPECT_EQ(week.lines[0].seconds, week.days);
}

// Monday reaches exactly 8 h and is not short. On Monday nothing is over yet. On Wednesday only
// Tuesday is over and under. Once the week is over at 8 h, Tuesday, Wednesday and the empty
// Thursday and Friday are short, while the weekend is not. At 7.5 h, Tuesday (7:59:59) and
// Wednesday (exactly 7:30) reach the target.
TEST(WeekSummary, ShortDaysAreWorkdaysOverAlreadyUnderTheUsualHours) {
    // Monday 8:00, Tuesday 7:59:59, Wednesday 7:30, Thursday nothing, Saturday nothing.
    const std::vector<WeekEntry> entries = {entry(at(kMonday, 8), 8 * H, 1),
                                            entry(at(kMonday.addDays(1), 8), 8 * H - 1, 1),
                                            entry(at(kMonday.addDays(2), 8), 7 * H + 30 * M, 1)};
    struct Case {
        QDate today;
        double usualHours;
        std::vector<QDate> expected;
    };
    const Case cases[] = {
        {kMonday, 8, {}},
        {kMonday.addDays(2), 8, {kMonday.addDays(1)}},  // Wednesday is not over yet
        {kMonday.addDays(7),
         8,
         {kMonday.addDays(1), kMonday.addDays(2), kMonday.addDays(3), kMonday.addDays(4)}},
        {kMonday.addDays(7), 7.5, {kMonday.addDays(3), kMonday.addDays(4)}},
    };
    for (const Case& c : cases) {
        const WeekInputs inputs = inputsFor(c.today, c.usualHours);
        EXPECT_EQ(summarizeWeek(entries, inputs).shortDays, c.expected) << c.today.toString().toStdString();
    }
}

// A Monday maps to itself and a Sunday to the Monday six days back, even across a new year.
TEST(WeekSummary, MondayOf) {
    EXPECT_EQ(mondayOf(QDate(2026, 3, 2)), QDate(2026, 3, 2));
    EXPECT_EQ(mondayOf(QDate(2026, 3, 8)), QDate(2026, 3, 2));
    EXPECT_EQ(mondayOf(QDate(2027, 1, 1)), QDate(2026, 12, 28));  // across the year
}

namespace {

// The batches are cleared after the demo week has been written, so each test sees only its own
// statements. The guard is needed because a skip or fatal failure in the base SetUp only returns
// from that SetUp.
class WeekReportTest : public korvitan::test::DemoWeekTest {
protected:
    void SetUp() override {
        DemoWeekTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) sim->clearBatches();
    }
};

}  // namespace

TEST_F(WeekReportTest, ReadsTheLoginsWeekInOneStatement) {
    const std::vector<WeekEntry> entries = loadWeek(sql, kMonday);
    const auto batches = sim->batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(batches[0].text).startsWith("/*frWeek001*/"));

    // novak's rows, the week before and the open rows of finished tasks are not there.
    ASSERT_EQ(entries.size(), 12u);
    qint64 seconds = 0;
    for (const WeekEntry& e : entries) seconds += e.seconds;
    // The summary's 109200 counts the running task at 2 h minus its 600 s workstation pause. The
    // entries carry the server's full 2 h, so their sum is 600 s higher.
    EXPECT_EQ(seconds, 109200 + korvitan::test::kRunningPauseSeconds);
    const auto running =
        std::find_if(entries.begin(), entries.end(), [](const WeekEntry& e) { return e.running; });
    ASSERT_NE(running, entries.end());
    EXPECT_EQ(running->seconds, 2 * H);  // the server's figure, pauses unknown to it
    EXPECT_EQ(toQDateTime(running->start), QDateTime(QDate(2026, 3, 5), QTime(13, 0)));
    EXPECT_EQ(running->openId, journal::Journal(sql).loadOpenTask().id);

    // The task over midnight: dated by its start; its names from the five joined tables.
    const auto night = std::find_if(entries.begin(), entries.end(),
                                    [](const WeekEntry& e) { return e.booking.idZakazka == 12; });
    ASSERT_NE(night, entries.end());
    EXPECT_EQ(toQDateTime(night->start), QDateTime(QDate(2026, 3, 3), QTime(22, 0)));
    // From 22:00 to 2:30 the next day is 4 h 30 min, all of it dated Tuesday.
    EXPECT_EQ(night->seconds, 4 * H + 30 * M);
    EXPECT_EQ(night->zakazka, "102 - Elektroinstalace haly B");
    EXPECT_EQ(night->organizace, "1003 - Elektro Šťastný s.r.o.");
    EXPECT_EQ(night->stredisko, "200 - Konstrukce");
    EXPECT_EQ(night->projekt, "P-100 - Modernizace lisovny Kroměříž");
    EXPECT_EQ(night->booking.typCinnosti, 2);
    const auto part = std::find_if(entries.begin(), entries.end(),
                                   [](const WeekEntry& e) { return e.booking.idKmenZbozi == 1; });
    ASSERT_NE(part, entries.end());
    EXPECT_EQ(part->kmenZbozi, "D-1000 - Rám lisu LH-250");
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const WeekEntry& e) { return e.dokonceno; }),
              1);

    // The week before holds the demo's Friday and nothing of this week.
    const std::vector<WeekEntry> before = loadWeek(sql, kMonday.addDays(-7));
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].seconds, 8 * H);
}

// Monday: 2.5 h, plus 2.5 h less 900 s, plus 1.75 h, gives 23400. Tuesday: 8 h plus the 4.5 h
// night task gives 45000. Wednesday: five tasks totalling 5 h give 18000. Thursday: 5 h less 1800
// s, plus the running 6600, gives 22800. With today Thursday, Monday at 6.5 h and Wednesday at 5 h
// are short.
TEST_F(WeekReportTest, TheSummaryOfTheWeekToTheSecond) {
    WeekInputs inputs = inputsFor(kMonday.addDays(3));
    inputs.activityName = [](qint32 code) { return QStringLiteral("činnost %1").arg(code); };
    // The running task counts here at its 2 h less the workstation pause, which gives 6600 s.
    inputs.runningHere =
        RunningHere{journal::Journal(sql).loadOpenTask().id, 2 * H - korvitan::test::kRunningPauseSeconds};
    const WeekSummary week = summarizeWeek(loadWeek(sql, kMonday), inputs);
    EXPECT_EQ(week.days, (DaySeconds{23400, 45000, 18000, 22800, 0, 0, 0}));
    EXPECT_EQ(week.total, 109200);
    EXPECT_EQ(week.shortDays, (std::vector<QDate>{kMonday, kMonday.addDays(2)}));
    // The Monday and Thursday entries of order 10 share one line, and so do Tuesday's and
    // Thursday's of order 20, so 12 entries make 10 lines.
    ASSERT_EQ(week.lines.size(), 10u);
    // Lines by order text: "" (no order) first.
    EXPECT_EQ(week.lines[0].zakazka, "");
    EXPECT_EQ(week.lines[0].cinnost, "činnost 3");
    EXPECT_EQ(week.lines[0].seconds, (DaySeconds{6300, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(week.lines[1].zakazka, "100 - Lisovací nástroj – revize");
    EXPECT_EQ(week.lines[1].seconds, (DaySeconds{9000, 0, 0, 16200, 0, 0, 0}));
    // By week total: order 20 has 35400, order 10 has 25200, then 16200, 8100 and 7200. Orders 31
    // to 34, at 1 h, 1 h, 40 min and 20 min, make the 10800 of kOtherOrders.
    const std::vector<std::pair<QString, DaySeconds>> stacks = {
        {"200 - Pásový dopravník PD-12", {0, 28800, 0, 6600, 0, 0, 0}},
        {"100 - Lisovací nástroj – revize", {9000, 0, 0, 16200, 0, 0, 0}},
        {"102 - Elektroinstalace haly B", {0, 16200, 0, 0, 0, 0, 0}},
        {"101 - Hydraulika lisu LH-250", {8100, 0, 0, 0, 0, 0, 0}},
        {"300 - Servis čerpadel", {0, 0, 7200, 0, 0, 0, 0}},
        {kOtherOrders, {0, 0, 10800, 0, 0, 0, 0}},
        {kNoOrder, {6300, 0, 0, 0, 0, 0, 0}},
    };
    ASSERT_EQ(week.stacks.size(), stacks.size());
    for (size_t i = 0; i < stacks.size(); ++i) {
        EXPECT_EQ(week.stacks[i].name, stacks[i].first) << i;
        EXPECT_EQ(week.stacks[i].seconds, stacks[i].second) << i;
    }
}
