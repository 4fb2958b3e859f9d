// The stopwatch text and the pause accounting, without a form.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "task/pause_clock.h"

using namespace korvitan;
using namespace korvitan::task;
using korvitan::task::test::at;

// stopwatchText takes a duration in the library's own unit, so each case's seconds are scaled by
// kOneSecond. All three parts come from one rounding of the total: 3599.9996 s rounds to 3600 and
// gives 1 : 00 : 00 rather than 0 : 59 : 60. 59.4 s rounds down to 59.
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
    for (const Case& c : cases) EXPECT_EQ(stopwatchText(c.seconds * kOneSecond), QString::fromUtf8(c.text)) << c.seconds;
}

// The first toggle at 9:40 records casPreruseni and stops the question timer. The second toggle at
// 9:50 adds the 600 s pause to dobaPreruseni, clears casPreruseni and restarts the timer. Net time
// at 10:00 is 60 − 10 = 50 minutes.
TEST(PauseClock, InterruptAndResumeKeepTheAccountingOfTheHost) {
    korvitan::task::test::FakeTaskHost host;
    host.question.start();
    PauseClock pause(host);
    pause.prerusenoAutomatem_ = true;
    const DateTime start = at(9, 0, 0);

    host.clock.set(at(9, 40, 0));
    pause.toggle();
    EXPECT_EQ(pause.pauseText_, kPokracovat);
    EXPECT_FALSE(pause.prerusenoAutomatem_);
    EXPECT_EQ(host.pause.casPreruseni, at(9, 40, 0));
    EXPECT_FALSE(host.question.isActive());  // no question while the task is interrupted

    host.clock.set(at(9, 50, 0));
    EXPECT_EQ(stopwatchText(netElapsed(host.clock.now(), start, host.pause)), "0 : 40 : 00");
    pause.toggle();
    EXPECT_EQ(pause.pauseText_, kPrerusit);
    EXPECT_EQ(host.pause.casPreruseni.value, 0);
    EXPECT_NEAR(host.pause.dobaPreruseni, 600 * kOneSecond, 1e-9);
    EXPECT_TRUE(host.question.isActive());

    host.clock.set(at(10, 0, 0));
    EXPECT_EQ(stopwatchText(netElapsed(host.clock.now(), start, host.pause)), "0 : 50 : 00");
}

// The caption says interrupted but casPreruseni is zero, so resuming adds no pause time. An
// interval of 0 keeps the question timer stopped.
TEST(PauseClock, ResumingLeavesAQuestionOfIntervalZeroOff) {
    korvitan::task::test::FakeTaskHost host;
    host.question.setInterval(0);
    PauseClock pause(host);
    pause.pauseText_ = kPokracovat;  // interrupted, but the start of the pause is not known
    pause.toggle();
    EXPECT_FALSE(host.question.isActive());
    EXPECT_EQ(host.pause.dobaPreruseni, 0);
}
