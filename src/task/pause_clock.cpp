/*
 * Keeps the pause state as the pause button's caption, and each toggle updates the host's pause
 * accounting and its question timer. The free functions turn day fractions into clock and
 * stopwatch text.
 */
#include "pause_clock.h"

#include <QTimer>

#include <cmath>
#include <cstdlib>

#include "common/timers.h"

namespace korvitan::task {

QString timeOfDayText(DateTime at) {
    // Drops the whole days, so a value of 45000.5 is shown as 12:00:00.
    const double dayPart = at.value - std::floor(at.value);
    return toQDateTime(DateTime(dayPart)).time().toString(QStringLiteral("H:mm:ss"));
}

double netElapsed(DateTime now, DateTime start, const journal::PauseState& pause) {
    double p = pause.dobaPreruseni;
    if (pause.casPreruseni.value != 0) p += now - pause.casPreruseni;
    return now - start - p;
}

QString stopwatchText(double days) {
    // One rounding for all three parts, so 0:59:59.9999 cannot read as 0 : 00 : 00.
    const long long ms = std::llround(days * kSecondsPerDay * 1000.0);
    // 1.5 hours is 0.0625 days, which gives 5400000 ms and reads "1 : 30 : 00".
    const long long whole = std::llabs(ms) / 1000;
    const long long hours = ms / 3600000;
    return QStringLiteral("%1 : %2 : %3")
        .arg(hours)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

void PauseClock::toggle() {
    // A manual toggle clears the automatic flag, so the lunch break's end will not resume this
    // pause.
    prerusenoAutomatem_ = false;
    journal::PauseState& pause = host_.pauseAccounting();
    const DateTime now = host_.workstationClock().now();
    // Any caption other than kPrerusit counts as interrupted and leads to the resume branch.
    if (pauseText_ == kPrerusit) {
        pauseText_ = kPokracovat;
        pause.casPreruseni = now;
        host_.QuestionTimer().stop();
    } else {
        pauseText_ = kPrerusit;
        armIfSet(host_.QuestionTimer());
        // Only a pause whose start was recorded adds to the finished total. The start is then
        // reset to zero.
        if (pause.casPreruseni.value != 0) pause.dobaPreruseni += now - pause.casPreruseni;
        pause.casPreruseni = DateTime();
    }
}

PauseClock::Edge PauseClock::lunchBreakEdge(const QString& timeText) const {
    if (timeText == timeOfDayText(host_.lunchBreakStart()) && pauseText_ == kPrerusit) return Edge::Interrupt;
    if (timeText == timeOfDayText(host_.lunchBreakEnd()) && pauseText_ == kPokracovat && prerusenoAutomatem_)
        return Edge::Resume;
    return Edge::None;
}

}  // namespace korvitan::task
