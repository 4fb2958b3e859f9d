/*
 * Checks the conversion between DateTime, a count of days whose fraction is the time of day, and
 * QDateTime in both directions. It also covers rounding to the millisecond, the SQL text form,
 * encodeTime and a ManualClock that is advanced by hand.
 */
#include <gtest/gtest.h>

#include "common/clock.h"
#include "common/datetime.h"

using namespace korvitan;

TEST(DateTime, DaysSince1899) {
    struct Case {
        double days;
        QDateTime at;
    };
    // Day 0 is 1899-12-30 at midnight, and 46083.5 is 46083 days later at noon, since half a day
    // is 12 hours.
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {1.25, QDateTime(QDate(1899, 12, 31), QTime(6, 0))},
        {2.0, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},  // fraction counts forward from the day
        {46083.5, QDateTime(QDate(2026, 3, 2), QTime(12, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toQDateTime(DateTime(c.days)), c.at) << c.days;
        EXPECT_DOUBLE_EQ(fromQDateTime(c.at).value, c.days) << c.days;
    }
}

TEST(DateTime, RoundsToTheMillisecondAcrossMidnight) {
    // The value lies 0.4 ms before the next midnight, so rounding to whole milliseconds carries it
    // into 2026-03-03 00:00.
    const DateTime almostMidnight(46083.0 + (86400.0 - 0.0004) / 86400.0);
    EXPECT_EQ(toQDateTime(almostMidnight), QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
    const QDateTime withMs(QDate(2026, 3, 2), QTime(23, 59, 59, 999));
    EXPECT_EQ(toQDateTime(fromQDateTime(withMs)), withMs);
}

TEST(DateTime, SqlTextIsUnseparated) {
    const DateTime at = fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 5, 9, 7)));
    EXPECT_EQ(sqlDateTimeText(at), "20260302 08:05:09.007");
}

TEST(DateTime, EncodeTimeAndManualClock) {
    EXPECT_DOUBLE_EQ(encodeTime(12, 0, 0).value, 0.5);
    EXPECT_DOUBLE_EQ(encodeTime(11, 59, 58).value, 0.5 - 2 * kOneSecond);
    // The clock starts at 11:59:59 on day 46083, so one more second lands exactly on noon.
    ManualClock clock(DateTime(46083.0) + encodeTime(11, 59, 59).value);
    clock.advanceSeconds(1);
    EXPECT_EQ(toQDateTime(clock.now()), QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
}
