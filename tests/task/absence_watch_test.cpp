// When the watch takes the user for away, and when for back, on a fake idle source and a manual
// clock.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "fake_host.h"
#include "fake_idle_source.h"
#include "task/absence_watch.h"

using namespace korvitan;
using namespace korvitan::task;
using korvitan::task::test::at;
using korvitan::task::test::FakeIdleSource;

namespace {

struct AbsenceWatchTest : ::testing::Test {
    AbsenceWatchTest() { running.setOpenTask({1, at(9, 0, 0), {}, {}, {}, {}, {}, {}}); }

    // The user did nothing since since; the clock stands at now.
    void idleSince(DateTime since, DateTime now) {
        clock.set(now);
        idle.idle = (now - since) * kSecondsPerDay;
    }

    ManualClock clock{at(9, 0, 0)};
    RunningTask running{clock};
    FakeIdleSource idle;
    AbsenceWatch watch{idle, running};
    QSignalSpy began{&watch, &AbsenceWatch::absenceBegan};
    QSignalSpy returned{&watch, &AbsenceWatch::userReturned};
};

}  // namespace

TEST_F(AbsenceWatchTest, WhenAnAbsenceBegins) {
    struct Case {
        const char* name;
        double threshold;
        DateTime taskStart;  // 0: no task
        bool paused;
        DateTime idleSince;
        DateTime now;
        std::optional<DateTime> since;  // none: no absence
    };
    const Case cases[] = {
        {"at the threshold", 10, at(9, 0, 0), false, at(10, 5, 0), at(10, 15, 0), at(10, 5, 0)},
        {"a decimal threshold", 2.5, at(9, 0, 0), false, at(10, 5, 0), at(10, 7, 30), at(10, 5, 0)},
        {"below it", 10, at(9, 0, 0), false, at(10, 5, 0), at(10, 14, 59), std::nullopt},
        {"a paused task", 10, at(9, 0, 0), true, at(10, 5, 0), at(10, 30, 0), std::nullopt},
        {"no task", 10, DateTime(), false, at(10, 5, 0), at(10, 30, 0), std::nullopt},
        {"switched off", 0, at(9, 0, 0), false, at(10, 5, 0), at(11, 0, 0), std::nullopt},
        // Idle since before the task began (started by the lunch break's end, say): the task's own
        // time is what counts.
        {"from the task's start", 10, at(10, 10, 0), false, at(10, 0, 0), at(10, 20, 0), at(10, 10, 0)},
        {"a task younger than it", 10, at(10, 10, 0), false, at(10, 0, 0), at(10, 19, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        running.setOpenTask({c.taskStart.value != 0 ? 2 : 0, c.taskStart, {}, {}, {}, {}, {}, {}});
        running.setProgress(c.paused ? Progress::Interrupted : Progress::Running);
        watch.setThresholdMinutes(c.threshold);
        began.clear();
        idleSince(c.idleSince, c.now);
        watch.poll();
        EXPECT_EQ(running.absentSince(), c.since);
        ASSERT_EQ(began.count(), c.since ? 1 : 0);
        watch.answered();
        running.setOpenTask({});
    }
}

TEST_F(AbsenceWatchTest, PollsAtAQuarterOfTheThresholdWithinOneToFiveSeconds) {
    watch.setThresholdMinutes(10);
    EXPECT_EQ(watch.pollInterval(), 5000);
    watch.setThresholdMinutes(0.1);
    EXPECT_EQ(watch.pollInterval(), 1500);
    watch.setThresholdMinutes(0.01);
    EXPECT_EQ(watch.pollInterval(), 1000);
    watch.setThresholdMinutes(0);
    EXPECT_FALSE(watch.isActive());
}

TEST_F(AbsenceWatchTest, TheReturnEndsTheAbsenceAtTheFirstInput) {
    watch.setThresholdMinutes(10);
    idleSince(at(10, 5, 0), at(10, 20, 0));
    watch.poll();
    ASSERT_EQ(began.count(), 1);
    // The task's time stands at the absence's start.
    EXPECT_EQ(durationText(running.netElapsed(clock.now()), u":"), "1:05:00");

    idleSince(at(10, 5, 0), at(10, 49, 0));
    watch.poll();
    EXPECT_EQ(returned.count(), 0);
    idleSince(at(10, 50, 0), at(10, 50, 3));  // input at 10:50, seen three seconds later
    watch.poll();
    ASSERT_EQ(returned.count(), 1);
    EXPECT_EQ(returned.at(0).at(0).value<TimeSpan>(), (TimeSpan{at(10, 5, 0), at(10, 50, 0)}));

    // Nothing more until the question is answered, then the next absence counts.
    idleSince(at(10, 50, 0), at(11, 30, 0));
    watch.poll();
    EXPECT_EQ(returned.count(), 1);
    EXPECT_EQ(began.count(), 1);
    running.keepAbsence();
    watch.answered();
    watch.poll();
    EXPECT_EQ(began.count(), 2);
    EXPECT_EQ(running.absentSince(), at(10, 50, 0));
}

TEST_F(AbsenceWatchTest, ALockedScreenIsAnAbsenceUntilItIsUnlocked) {
    watch.setThresholdMinutes(10);
    idleSince(at(10, 3, 0), at(10, 5, 0));  // two minutes without input, then the lock
    idle.setLocked(true);
    EXPECT_EQ(began.count(), 0);
    // A locker may report the idle time afresh; the lock still dates the absence.
    idleSince(at(10, 30, 0), at(10, 30, 0));
    watch.poll();
    ASSERT_EQ(began.count(), 1);
    EXPECT_EQ(running.absentSince(), at(10, 3, 0));
    idleSince(at(10, 30, 0), at(10, 40, 0));
    watch.poll();
    EXPECT_EQ(returned.count(), 0);  // still locked

    idleSince(at(10, 45, 0), at(10, 45, 0));
    idle.setLocked(false);
    ASSERT_EQ(returned.count(), 1);
    EXPECT_EQ(returned.at(0).at(0).value<TimeSpan>(), (TimeSpan{at(10, 3, 0), at(10, 45, 0)}));
}

TEST_F(AbsenceWatchTest, WithoutAnIdleTimeOnlyTheLockCounts) {
    watch.setThresholdMinutes(10);
    idle.idle.reset();
    clock.set(at(10, 0, 0));
    idle.setLocked(true);
    clock.set(at(10, 20, 0));
    watch.poll();
    EXPECT_EQ(running.absentSince(), at(10, 0, 0));
    clock.set(at(10, 30, 0));
    idle.setLocked(false);
    ASSERT_EQ(returned.count(), 1);
    EXPECT_EQ(returned.at(0).at(0).value<TimeSpan>(), (TimeSpan{at(10, 0, 0), at(10, 30, 0)}));
}

TEST_F(AbsenceWatchTest, AnAbsenceOfATaskThatEndedIsNotAsked) {
    watch.setThresholdMinutes(10);
    idleSince(at(10, 5, 0), at(10, 20, 0));
    watch.poll();
    ASSERT_EQ(began.count(), 1);
    running.setOpenTask({});  // ended from the form meanwhile
    idleSince(at(10, 50, 0), at(10, 50, 1));
    watch.poll();
    EXPECT_EQ(returned.count(), 0);
}
