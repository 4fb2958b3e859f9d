// The arithmetic of the user's week: seconds per day and per booking, the chart's stacks and the
// days short of the usual hours. No database, no widgets.
//
// A task counts whole on the day it started, also when it ran over midnight: its net seconds are
// one figure, and its pauses left no times by which it could be split.
#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "journal/week_report.h"

namespace korvitan::journal {

using DaySeconds = std::array<qint64, 7>;  // Monday to Sunday

qint64 weekTotal(const DaySeconds& days);

// Seconds as hours and minutes, "h:mm", the minutes cut (never rounded up, so a day short of eight
// hours never reads 8:00); hours beyond 24 as they are. Negative: with a minus.
QString hoursText(qint64 seconds);

// One line of the table: the time of one booking (the five objects and the activity).
struct WeekLine {
    Booking booking;  // without the note
    QString zakazka, kmenZbozi, organizace, stredisko, projekt, cinnost;
    DaySeconds seconds{};
    qint64 total() const { return weekTotal(seconds); }
};

// One stack of the chart: an order, "Ostatní" or "Bez zakázky".
struct WeekStack {
    QString name;
    DaySeconds seconds{};
    friend bool operator==(const WeekStack&, const WeekStack&) = default;
};

inline const QString kOtherOrders = QStringLiteral("Ostatní");
inline const QString kNoOrder = QStringLiteral("Bez zakázky");
inline constexpr int kChartOrders = 5;

// The task running on this workstation, whose net time the workstation knows (pauses left out).
struct RunningHere {
    qint32 openId = 0;
    qint64 netSeconds = 0;
};

struct WeekInputs {
    QDate monday;
    QDate today;  // the workstation's date: today and later days are never short
    double usualHours = 8;
    std::function<QString(qint32)> activityName;  // the name of an activity code; empty when unknown
    std::optional<RunningHere> runningHere;
};

struct WeekSummary {
    QDate monday;
    std::vector<WeekLine> lines;  // by order, part, organisation, cost centre, project, activity
    DaySeconds days{};
    qint64 total = 0;
    // The five orders of most time in the week (more time first, then by name), then "Ostatní"
    // for all other orders and "Bez zakázky"; a stack without time is left out.
    std::vector<WeekStack> stacks;
    std::vector<QDate> shortDays;  // Monday to Friday, over already, under the usual hours
};

WeekSummary summarizeWeek(const std::vector<WeekEntry>& entries, const WeekInputs& inputs);

// Monday of the week that holds day.
QDate mondayOf(QDate day);

}  // namespace korvitan::journal
