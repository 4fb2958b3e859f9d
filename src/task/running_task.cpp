/*
 * Holds the open task's progress, its pause accounting and its finished pauses as spans, and
 * computes the task's net time from them. togglePause switches between Running and Interrupted and
 * books each finished pause as a span. pauseAccountingAt rolls the accounting back through those
 * spans, which netElapsed needs while an absence holds the time still. subtractAbsence books the
 * absence as pause time wherever no pause already covers it. The free functions format day
 * fractions as clock and duration text.
 */
#include "running_task.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/timers.h"

namespace korvitan::task {

QString pauseCaption(Progress progress) {
    return progress == Progress::Running ? QStringLiteral("Přerušit") : QStringLiteral("Pokračovat");
}

namespace {

QTime timeOfDay(DateTime at) { return toQDateTime(DateTime(at.value - std::floor(at.value))).time(); }

}  // namespace

QString timeOfDayText(DateTime at) { return timeOfDay(at).toString(QStringLiteral("H:mm:ss")); }

// Integer division truncates to the second that timeOfDayText shows.
int secondOfDay(DateTime at) { return timeOfDay(at).msecsSinceStartOfDay() / 1000; }

QString durationText(double days, QStringView separator) {
    const long long ms = std::llround(days * kSecondsPerDay * 1000.0);
    const long long whole = std::llabs(ms) / 1000;
    const long long hours = ms / 3600000;
    const auto twoDigits = [](long long n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // One multi-argument arg: a separator or a number is never read as a placeholder.
    return QStringLiteral("%1%2%3%4%5")
        .arg(QString::number(hours), separator, twoDigits(whole / 60 % 60), separator, twoDigits(whole % 60));
}

RunningTask::RunningTask(const Clock& clock, QObject* parent)
    : QObject(parent),
      clock_(clock),
      lunchBreakStart_(12 * 3600),
      lunchBreakEnd_(12 * 3600 + 30 * 60),
      reminderTimer_(this),
      questionTimer_(this) {
    reminderTimer_.setObjectName(QStringLiteral("TimerVarovani"));
    questionTimer_.setObjectName(QStringLiteral("TimerVarovaniZmena"));
}

void RunningTask::setOpenTask(journal::OpenTask task) {
    // Reloading the same row keeps its spans and absence.
    if (task.id != task_.id) {  // another task: its pauses and the absence were the old one's
        finishedPauses_.clear();
        absentSince_.reset();
    }
    task_ = std::move(task);
    emit changed();
}

void RunningTask::setProgress(Progress progress) {
    // An unchanged state emits no signal.
    if (progress_ == progress) return;
    progress_ = progress;
    emit changed();
}

void RunningTask::togglePause() {
    automatic_ = false;
    const DateTime now = clock_.now();
    if (progress_ == Progress::Running) {
        progress_ = Progress::Interrupted;
        pause_.casPreruseni = now;
        questionTimer_.stop();
    } else {
        progress_ = Progress::Running;
        armIfSet(questionTimer_);
        // A pause without a recorded start resumes without booking a span.
        if (pause_.casPreruseni.value != 0) {
            pause_.dobaPreruseni += now - pause_.casPreruseni;
            finishedPauses_.push_back({pause_.casPreruseni, now});
        }
        pause_.casPreruseni = DateTime();
    }
    emit changed();
}

void RunningTask::restorePause(const journal::PauseState& pause) {
    pause_ = pause;
    automatic_ = false;
    progress_ = pause.casPreruseni.value != 0 ? Progress::Interrupted : Progress::Running;
    emit changed();
}

void RunningTask::setPauseAllowed(bool allowed) { pauseAllowed_ = allowed; }

double RunningTask::netElapsed(DateTime now) const {
    // For an absence from 10:00 and now at 11:00, the time is computed at 10:00 with the
    // accounting taken back to then.
    const DateTime at = absentSince_ ? std::min(now, *absentSince_) : now;
    const journal::PauseState pause = at == now ? pause_ : pauseAccountingAt(at);
    double paused = pause.dobaPreruseni;
    if (pause.casPreruseni.value != 0) paused += at - pause.casPreruseni;
    return at - task_.casZahajeni - paused;
}

journal::PauseState RunningTask::pauseAccountingAt(DateTime at) const {
    journal::PauseState pause = pause_;
    for (const TimeSpan& span : finishedPauses_)
        if (span.to > at) pause.dobaPreruseni -= span.to - std::max(span.from, at);
    // A running pause begun before at counts up to at in netElapsed.
    if (pause.casPreruseni > at) pause.casPreruseni = DateTime();
    return pause;
}

void RunningTask::beginAbsence(DateTime since) {
    // An absence is never placed before the task's start.
    absentSince_ = std::max(since, task_.casZahajeni);
    emit changed();
}

void RunningTask::keepAbsence() {
    if (!absentSince_) return;
    absentSince_.reset();
    emit changed();
}

void RunningTask::subtractAbsence(DateTime until) {
    if (!absentSince_) return;
    // The pauses within the absence, in order; what lies between them is subtracted.
    std::vector<TimeSpan> covered = finishedPauses_;
    if (pause_.casPreruseni.value != 0) covered.push_back({pause_.casPreruseni, until});
    std::sort(covered.begin(), covered.end(),
              [](const TimeSpan& a, const TimeSpan& b) { return a.from < b.from; });
    DateTime from = *absentSince_;
    for (const TimeSpan& pause : covered) {
        // For an absence from 10:00 to 11:00 with a pause from 10:15 to 10:30, the spans 10:00 to
        // 10:15 and 10:30 to 11:00 are added. That books 45 minutes.
        if (pause.to <= from) continue;
        if (pause.from >= until) break;
        if (pause.from > from) {
            finishedPauses_.push_back({from, pause.from});
            pause_.dobaPreruseni += pause.from - from;
        }
        // Taking the max keeps from moving forward when pauses overlap.
        from = std::max(from, pause.to);
    }
    if (until > from) {
        finishedPauses_.push_back({from, until});
        pause_.dobaPreruseni += until - from;
    }
    absentSince_.reset();
    emit changed();
}

RunningTask::LunchBreakEdge RunningTask::lunchBreakEdge(DateTime at) const {
    const int second = secondOfDay(at);
    if (second == lunchBreakStart_ && progress_ == Progress::Running) return LunchBreakEdge::Interrupt;
    if (second == lunchBreakEnd_ && progress_ == Progress::Interrupted && automatic_)
        return LunchBreakEdge::Resume;
    return LunchBreakEdge::None;
}

bool RunningTask::followLunchBreak(DateTime now) {
    switch (lunchBreakEdge(now)) {
        case LunchBreakEdge::Interrupt:
            togglePause();
            // togglePause clears automatic_, so the flag is set only after the toggle.
            automatic_ = true;
            return true;
        case LunchBreakEdge::Resume: togglePause(); return true;
        case LunchBreakEdge::None: break;
    }
    return false;
}

}  // namespace korvitan::task
