/*
 * Converts between the day-count DateTime and QDateTime at millisecond precision, and builds
 * time-of-day values and SQL text from it.
 */
#include "datetime.h"

#include <cmath>

namespace korvitan {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsecPerDay = 86'400'000;
}  // namespace

QDateTime toQDateTime(DateTime dt) {
    const double days = std::trunc(dt.value);
    // The fraction's magnitude is the time of day on either side of the epoch: -1.25 gives day -1
    // and 21600000 ms, 06:00 on 1899-12-29.
    qint64 msec = std::llround(std::fabs(dt.value - days) * kMsecPerDay);
    qint64 wholeDays = static_cast<qint64>(days);
    // A fraction within half a millisecond of 1 rounds to 86400000 ms, which becomes 00:00 of the
    // following day away from the epoch.
    if (msec >= kMsecPerDay) {  // rounding carried into the next day
        msec -= kMsecPerDay;
        wholeDays += dt.value < 0 ? -1 : 1;
    }
    return QDateTime(kEpoch.addDays(wholeDays), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msec)));
}

DateTime fromQDateTime(const QDateTime& dt) {
    const double days = static_cast<double>(kEpoch.daysTo(dt.date()));
    const double fraction = static_cast<double>(dt.time().msecsSinceStartOfDay()) / kMsecPerDay;
    // Mirrors toQDateTime: for dates before the epoch the time of day is subtracted, so its
    // magnitude stays the fraction.
    return DateTime(days >= 0 ? days + fraction : days - fraction);
}

DateTime encodeTime(int hour, int minute, int second, int msec) {
    // 10:05:00 gives 36300000 ms, about 0.42014 of a day.
    const qint64 total = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    return DateTime(static_cast<double>(total) / kMsecPerDay);
}

QString sqlDateTimeText(DateTime dt) {
    return toQDateTime(dt).toString(QStringLiteral("yyyyMMdd HH:mm:ss.zzz"));
}

}  // namespace korvitan

namespace korvitan {

QString hourMinuteText(DateTime at) { return toQDateTime(at).time().toString(QStringLiteral("H:mm")); }

}  // namespace korvitan
