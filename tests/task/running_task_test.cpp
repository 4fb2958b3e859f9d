// The running task's pause, net time and lunch break, without a form.
#include <gtest/gtest.h>

#include "fake_host.h"
#include <QSignalSpy>

#include "task/running_task.h"

using namespace korvitan;
using namespace korvitan::task;
using korvitan::task::test::at;

TEST(StopwatchText, HoursMinutesSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 : 00 : 00"},
        {3909, "1 : 05 : 09"},
        {26 * 3600 + 61, "26 : 01 : 01"},  // hours go beyond a day
        {3599.9996, "1 : 00 : 00"},        // one rounding for all parts
        {59.4, "0 : 00 : 59"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stopwatchText(c.seconds * kOneSecond), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(RunningTask, InterruptAndResumeKeepTheAccounting) {
    ManualClock clock(at(9, 0, 0));
    RunningTask task(clock);
    task.questionTimer().setInterval(15 * 60000);
    task.questionTimer().start();
    task.setOpenTask({1, at(9, 0, 0), {}, {}, {}, {}, {}, {}});
    QSignalSpy changed(&task, &RunningTask::changed);

    clock.set(at(9, 40, 0));
    task.togglePause();
    EXPECT_EQ(task.progress(), Progress::Interrupted);
    EXPECT_EQ(pauseCaption(task.progress()), "Pokračovat");
    EXPECT_EQ(task.pauseAccounting().casPreruseni, at(9, 40, 0));
    EXPECT_FALSE(task.questionTimer().isActive());  // no question while the task is interrupted

    clock.set(at(9, 50, 0));
    EXPECT_EQ(stopwatchText(task.netElapsed(clock.now())), "0 : 40 : 00");
    task.togglePause();
    EXPECT_EQ(pauseCaption(task.progress()), "Přerušit");
    EXPECT_EQ(task.pauseAccounting().casPreruseni.value, 0);
    EXPECT_NEAR(task.pauseAccounting().dobaPreruseni, 600 * kOneSecond, 1e-9);
    EXPECT_TRUE(task.questionTimer().isActive());

    clock.set(at(10, 0, 0));
    EXPECT_EQ(stopwatchText(task.netElapsed(clock.now())), "0 : 50 : 00");
    EXPECT_EQ(changed.count(), 2);
}

TEST(RunningTask, ResumingLeavesAQuestionOfIntervalZeroOff) {
    ManualClock clock(at(9, 0, 0));
    RunningTask task(clock);
    task.questionTimer().setInterval(0);
    task.setProgress(Progress::Interrupted);  // interrupted, but the start of the pause is not known
    task.togglePause();
    EXPECT_FALSE(task.questionTimer().isActive());
    EXPECT_EQ(task.pauseAccounting().dobaPreruseni, 0);
}

// The lunch break interrupts a running task at its first second and resumes at its end only a
// pause it began itself; the main form asks the same question two seconds ahead.
TEST(RunningTask, LunchBreakEdges) {
    using Edge = RunningTask::LunchBreakEdge;
    struct Case {
        DateTime at;
        Progress progress;
        bool automatic;
        Edge edge;
    };
    const Case cases[] = {
        {at(11, 59, 59, 999), Progress::Running, false, Edge::None},
        {at(12, 0, 0), Progress::Running, false, Edge::Interrupt},
        {at(12, 0, 0, 900), Progress::Running, false, Edge::Interrupt},
        {at(12, 0, 1), Progress::Running, false, Edge::None},
        {at(12, 0, 0), Progress::Interrupted, false, Edge::None},  // the user's own pause
        {at(12, 30, 0), Progress::Interrupted, true, Edge::Resume},
        {at(12, 30, 0), Progress::Interrupted, false, Edge::None},
        {at(12, 30, 0), Progress::Running, false, Edge::None},
    };
    for (const Case& c : cases) {
        ManualClock clock(at(11, 0, 0));
        RunningTask task(clock);
        if (c.automatic) {
            clock.set(at(12, 0, 0));
            ASSERT_TRUE(task.followLunchBreak(clock.now()));
        } else {
            task.setProgress(c.progress);
        }
        ASSERT_EQ(task.progress(), c.progress);
        EXPECT_EQ(task.lunchBreakEdge(c.at), c.edge) << timeOfDayText(c.at).toStdString();
    }
}

TEST(DurationText, OneRoundingForEveryForm) {
    EXPECT_EQ(durationText(3909 * kOneSecond, u":"), "1:05:09");
    EXPECT_EQ(durationText(3599.9996 * kOneSecond, u":"), "1:00:00");
}

namespace {

double seconds(double days) { return std::round(days * kSecondsPerDay); }

}  // namespace

TEST(RunningTask, AnAbsenceStopsTheTimeUntilAnswered) {
    ManualClock clock(at(9, 0, 0));
    RunningTask task(clock);
    task.setOpenTask({1, at(9, 0, 0), {}, {}, {}, {}, {}, {}});
    QSignalSpy changed(&task, &RunningTask::changed);
    task.beginAbsence(at(10, 0, 0));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(task.progress(), Progress::Running);  // the pause button is not the absence's
    EXPECT_EQ(seconds(task.netElapsed(at(10, 45, 0))), 3600);

    task.keepAbsence();
    EXPECT_EQ(seconds(task.netElapsed(at(10, 45, 0))), 6300);
    EXPECT_EQ(task.pauseAccounting().dobaPreruseni, 0);

    task.beginAbsence(at(10, 0, 0));
    task.subtractAbsence(at(10, 45, 0));
    EXPECT_FALSE(task.absentSince());
    EXPECT_EQ(seconds(task.pauseAccounting().dobaPreruseni), 2700);
    EXPECT_EQ(seconds(task.netElapsed(at(11, 0, 0))), 4500);

    // Another task starts without the old one's absence.
    task.beginAbsence(at(11, 0, 0));
    task.setOpenTask({2, at(11, 5, 0), {}, {}, {}, {}, {}, {}});
    EXPECT_FALSE(task.absentSince());
}

// The lunch break interrupts the task from 12:00 to 12:30 while nobody is at the computer: the
// absence subtracts only the time the pause does not already hold.
TEST(RunningTask, AnAbsenceOverTheLunchBreakIsNotSubtractedTwice) {
    struct Case {
        const char* name;
        DateTime back;
        double subtracted;  // the absence's seconds added to the pause accounting
        double netAtOne;    // net seconds at 13:00
    };
    const Case cases[] = {
        {"back after the lunch break", at(12, 50, 0), 40 * 60, 3 * 3600 - 70 * 60},
        {"back during it", at(12, 20, 0), 20 * 60, 3 * 3600 - 50 * 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock(at(10, 0, 0));
        RunningTask task(clock);
        task.setOpenTask({1, at(10, 0, 0), {}, {}, {}, {}, {}, {}});
        task.beginAbsence(at(11, 40, 0));
        clock.set(at(12, 0, 0));
        ASSERT_TRUE(task.followLunchBreak(clock.now()));
        if (c.back > at(12, 30, 0)) {
            clock.set(at(12, 30, 0));
            ASSERT_TRUE(task.followLunchBreak(clock.now()));
        }
        clock.set(c.back);
        const double pausedBefore = task.pauseAccounting().dobaPreruseni;
        task.subtractAbsence(c.back);
        EXPECT_EQ(seconds(task.pauseAccounting().dobaPreruseni - pausedBefore), c.subtracted);
        if (task.isInterrupted()) {
            clock.set(at(12, 30, 0));
            ASSERT_TRUE(task.followLunchBreak(clock.now()));
        }
        EXPECT_EQ(seconds(task.netElapsed(at(13, 0, 0))), c.netAtOne);
    }
}

TEST(RunningTask, ThePauseAccountingAtAnEarlierMoment) {
    ManualClock clock(at(8, 0, 0));
    RunningTask task(clock);
    task.setOpenTask({1, at(8, 0, 0), {}, {}, {}, {}, {}, {}});
    clock.set(at(9, 0, 0));
    task.togglePause();
    clock.set(at(9, 20, 0));
    task.togglePause();  // 9:00-9:20
    clock.set(at(10, 0, 0));
    task.togglePause();  // running since 10:00

    const journal::PauseState atNine10 = task.pauseAccountingAt(at(9, 10, 0));
    EXPECT_EQ(seconds(atNine10.dobaPreruseni), 600);  // the part after 9:10 is left out
    EXPECT_EQ(atNine10.casPreruseni.value, 0);         // the pause begun at 10:00 too
    const journal::PauseState atEleven = task.pauseAccountingAt(at(11, 0, 0));
    EXPECT_EQ(seconds(atEleven.dobaPreruseni), 1200);
    EXPECT_EQ(atEleven.casPreruseni, at(10, 0, 0));
}
