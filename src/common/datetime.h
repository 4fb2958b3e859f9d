// The program's date-time: days since 30 December 1899 as a double, the fraction being the time
// of day. Durations are days too, so one second is 1/86400.
#pragma once

#include <QDateTime>
#include <QString>

namespace korvitan {

struct DateTime {
    double value = 0.0;

    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : value(days) {}

    friend constexpr bool operator==(DateTime, DateTime) = default;
    friend constexpr auto operator<=>(DateTime a, DateTime b) { return a.value <=> b.value; }
    friend constexpr DateTime operator+(DateTime a, double days) { return DateTime(a.value + days); }
    friend constexpr DateTime operator-(DateTime a, double days) { return DateTime(a.value - days); }
    friend constexpr double operator-(DateTime a, DateTime b) { return a.value - b.value; }
};

inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kOneSecond = 1.0 / kSecondsPerDay;

// Local date-times without time zone; both directions round to the millisecond.
// Values before 1899-12-30 follow the same convention: the integer part counts days back,
// the fraction's magnitude is the time of day.
QDateTime toQDateTime(DateTime dt);
DateTime fromQDateTime(const QDateTime& dt);

// "10:05": the hour and minute of a workstation time, as questions name a moment of the day.
QString hourMinuteText(DateTime at);

DateTime encodeTime(int hour, int minute, int second, int msec = 0);

// The form in which a workstation time is written into SQL text: yyyymmdd hh:mm:ss.zzz, which the
// server reads the same under every DATEFORMAT. Without quotes.
QString sqlDateTimeText(DateTime dt);

}  // namespace korvitan
