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
