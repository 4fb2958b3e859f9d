#include "pause_clock.h"

#include <QTimer>

#include <cmath>
#include <cstdlib>

#include "common/timers.h"

namespace korvitan::task {

QString TimeText(TDateTime at) {
    const double dayPart = at.value - std::floor(at.value);
    return ToQDateTime(TDateTime(dayPart)).time().toString(QStringLiteral("H:mm:ss"));
}

double NetElapsed(TDateTime now, TDateTime start, const journal::PauseState& pause) {
    double p = pause.gDobaPreruseni;
    if (pause.gCasPreruseni.value != 0) p += now - pause.gCasPreruseni;
    return now - start - p;
}

QString StopwatchText(double days) {
    // One rounding for all three parts, so 0:59:59.9999 cannot read as 0 : 00 : 00.
    const long long ms = std::llround(days * kSecondsPerDay * 1000.0);
    const long long whole = std::llabs(ms) / 1000;
    const long long hours = ms / 3600000;
    return QStringLiteral("%1 : %2 : %3")
        .arg(hours)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

void PauseClock::Toggle() {
    FPrerusenoAutomatem = false;
    journal::PauseState& pause = host_.PauseAccounting();
    const TDateTime now = host_.WorkstationClock().Now();
    if (gPauseText == kPrerusit) {
        gPauseText = kPokracovat;
        pause.gCasPreruseni = now;
        host_.QuestionTimer().stop();
    } else {
        gPauseText = kPrerusit;
        ArmIfSet(host_.QuestionTimer());
        if (pause.gCasPreruseni.value != 0) pause.gDobaPreruseni += now - pause.gCasPreruseni;
        pause.gCasPreruseni = TDateTime();
    }
}

PauseClock::Edge PauseClock::LunchBreakEdge(const QString& timeText) const {
    if (timeText == TimeText(host_.LunchBreakStart()) && gPauseText == kPrerusit) return Edge::Interrupt;
    if (timeText == TimeText(host_.LunchBreakEnd()) && gPauseText == kPokracovat && FPrerusenoAutomatem)
        return Edge::Resume;
    return Edge::None;
}

}  // namespace korvitan::task
