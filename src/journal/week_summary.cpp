/*
 * Turns a week's WeekEntry rows into the WeekSummary the week view shows. That means per-booking
 * lines with seconds per weekday, day and week totals, the chart's order stacks, and the past
 * working days short of the usual hours. summarizeWeek groups the entries by booking and puts in
 * the workstation's net seconds for its own running task. It then sorts the lines by their texts
 * and passes them to chartStacks.
 */
#include "week_summary.h"

#include <QCollator>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

namespace korvitan::journal {

qint64 weekTotal(const DaySeconds& days) {
    return std::accumulate(days.begin(), days.end(), qint64{0});
}

// Whole hours and minutes, with the seconds dropped toward zero and the sign in front: 5430 gives
// "1:30", -90 gives "-0:01".
QString hoursText(qint64 seconds) {
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    const QString text =
        QStringLiteral("%1:%2").arg(magnitude / 3600).arg(magnitude / 60 % 60, 2, 10, QChar(u'0'));
    return seconds < 0 ? u'-' + text : text;
}

// dayOfWeek runs from 1 (Monday) to 7 (Sunday), so a Sunday moves back 6 days and a Monday stays
// where it is.
QDate mondayOf(QDate day) {
    return day.addDays(1 - day.dayOfWeek());
}

namespace {

// The note is not part of the key, so tasks that differ only in their note share one line.
auto bookingKey(const Booking& b) {
    return std::tuple(b.idZakazka, b.idKmenZbozi, b.idOrg, b.idStredisko, b.idProjekt, b.typCinnosti);
}

void addSeconds(DaySeconds& to, const DaySeconds& from) {
    for (size_t d = 0; d < to.size(); ++d) to[d] += from[d];
}

// Orders are grouped by IDZakazka and ranked by week total, with ties broken by name. The first
// kChartOrders orders keep their own stack and the rest merge into kOtherOrders. Lines with no
// order go to kNoOrder, placed last. Each of those two appears only when its total is not 0.
std::vector<WeekStack> chartStacks(const std::vector<WeekLine>& lines, const QCollator& collator) {
    std::map<qint32, WeekStack> orders;
    WeekStack none{kNoOrder, {}};
    for (const WeekLine& line : lines) {
        if (line.booking.idZakazka <= 0) {
            addSeconds(none.seconds, line.seconds);
            continue;
        }
        WeekStack& stack = orders[line.booking.idZakazka];
        stack.name = line.zakazka;
        addSeconds(stack.seconds, line.seconds);
    }
    std::vector<WeekStack> byTime;
    for (auto& [id, stack] : orders) byTime.push_back(std::move(stack));
    std::stable_sort(byTime.begin(), byTime.end(), [&collator](const WeekStack& a, const WeekStack& b) {
        const qint64 ta = weekTotal(a.seconds), tb = weekTotal(b.seconds);
        return ta != tb ? ta > tb : collator.compare(a.name, b.name) < 0;
    });
    std::vector<WeekStack> stacks;
    WeekStack other{kOtherOrders, {}};
    for (size_t i = 0; i < byTime.size(); ++i) {
        if (i < kChartOrders)
            stacks.push_back(byTime[i]);
        else
            addSeconds(other.seconds, byTime[i].seconds);
    }
    for (WeekStack* rest : {&other, &none})
        if (weekTotal(rest->seconds) != 0)
            stacks.push_back(*rest);
    return stacks;
}

}  // namespace

WeekSummary summarizeWeek(const std::vector<WeekEntry>& entries, const WeekInputs& inputs) {
    WeekSummary week;
    week.monday = inputs.monday;
    std::map<decltype(bookingKey(Booking{})), WeekLine> lines;
    for (const WeekEntry& e : entries) {
        // The day index counts from Monday; an entry outside Monday to Sunday is skipped, e.g. the
        // next Monday, which gives 7.
        const qint64 day = inputs.monday.daysTo(toQDateTime(e.start).date());
        if (day < 0 || day > 6)
            continue;
        qint64 seconds = e.seconds;
        // Only the task running on this workstation, matched by its open row, gets the net seconds
        // with pauses taken off; other running tasks keep the server's count.
        if (e.running && inputs.runningHere && inputs.runningHere->openId == e.openId)
            seconds = inputs.runningHere->netSeconds;
        auto [it, added] = lines.try_emplace(bookingKey(e.booking));
        WeekLine& line = it->second;
        if (added) {
            line.booking = e.booking;
            line.zakazka = e.zakazka;
            line.kmenZbozi = e.kmenZbozi;
            line.organizace = e.organizace;
            line.stredisko = e.stredisko;
            line.projekt = e.projekt;
            line.cinnost = inputs.activityName && e.booking.typCinnosti != -1
                               ? inputs.activityName(e.booking.typCinnosti)
                               : QString();
        }
        line.seconds[static_cast<size_t>(day)] += seconds;
        week.days[static_cast<size_t>(day)] += seconds;
    }
    // Made once per week shown: opening a collator costs more than sorting a week's lines.
    const QCollator collator;
    // The lines leave the map in key order, and the stable sort keeps that order among lines whose
    // texts are equal.
    for (auto& [key, line] : lines) week.lines.push_back(std::move(line));
    std::stable_sort(week.lines.begin(), week.lines.end(), [&collator](const WeekLine& a, const WeekLine& b) {
        for (const auto part : {&WeekLine::zakazka, &WeekLine::kmenZbozi, &WeekLine::organizace,
                                &WeekLine::stredisko, &WeekLine::projekt, &WeekLine::cinnost}) {
            const int c = collator.compare(a.*part, b.*part);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    week.total = weekTotal(week.days);
    week.stacks = chartStacks(week.lines, collator);
    // A usualHours of 7.5 gives 27000 seconds; only Monday to Friday days before today that fall
    // below it are listed.
    const auto usualSeconds = static_cast<qint64>(std::llround(inputs.usualHours * 3600));
    for (int d = 0; d < 5; ++d) {
        const QDate date = inputs.monday.addDays(d);
        if (date < inputs.today && week.days[static_cast<size_t>(d)] < usualSeconds)
            week.shortDays.push_back(date);
    }
    return week;
}

}  // namespace korvitan::journal
