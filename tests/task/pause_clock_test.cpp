// The stopwatch text and the pause accounting, without a form.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "task/pause_clock.h"

using namespace korvitan;
using namespace korvitan::task;
using korvitan::task::test::At;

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
    for (const Case& c : cases) EXPECT_EQ(StopwatchText(c.seconds * kOneSecond), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(PauseClock, InterruptAndResumeKeepTheAccountingOfTheHost) {
    korvitan::task::test::FakeTaskHost host;
    host.question.start();
    PauseClock pause(host);
    pause.FPrerusenoAutomatem = true;
    const TDateTime start = At(9, 0, 0);

    host.clock.Set(At(9, 40, 0));
    pause.Toggle();
    EXPECT_EQ(pause.gPauseText, kPokracovat);
    EXPECT_FALSE(pause.FPrerusenoAutomatem);
    EXPECT_EQ(host.pause.gCasPreruseni, At(9, 40, 0));
    EXPECT_FALSE(host.question.isActive());  // no question while the task is interrupted

    host.clock.Set(At(9, 50, 0));
    EXPECT_EQ(StopwatchText(NetElapsed(host.clock.Now(), start, host.pause)), "0 : 40 : 00");
    pause.Toggle();
    EXPECT_EQ(pause.gPauseText, kPrerusit);
    EXPECT_EQ(host.pause.gCasPreruseni.value, 0);
    EXPECT_NEAR(host.pause.gDobaPreruseni, 600 * kOneSecond, 1e-9);
    EXPECT_TRUE(host.question.isActive());

    host.clock.Set(At(10, 0, 0));
    EXPECT_EQ(StopwatchText(NetElapsed(host.clock.Now(), start, host.pause)), "0 : 50 : 00");
}

TEST(PauseClock, ResumingLeavesAQuestionOfIntervalZeroOff) {
    korvitan::task::test::FakeTaskHost host;
    host.question.setInterval(0);
    PauseClock pause(host);
    pause.gPauseText = kPokracovat;  // interrupted, but the start of the pause is not known
    pause.Toggle();
    EXPECT_FALSE(host.question.isActive());
    EXPECT_EQ(host.pause.gDobaPreruseni, 0);
}
