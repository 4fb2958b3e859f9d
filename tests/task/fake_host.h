// A main form as the task entry form sees it: a hand-driven clock, the running task with its real
// (never started by the test) reminder timers, and a record of what was asked of it.
#pragma once

#include <QStringList>
#include <QTimer>

#include <vector>

#include "task/running_task.h"
#include "task/task_host.h"

namespace korvitan::task::test {

inline DateTime at(int h, int m, int s, int ms = 0) {
    return fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(h, m, s, ms)));
}

struct InfoRefresh {
    bool withForm;
    bool zahajeni;
    bool interrupted;  // the summary's pause state; false without a summary
    friend bool operator==(const InfoRefresh&, const InfoRefresh&) = default;
};

struct FakeTaskHost : TaskHost {
    FakeTaskHost() {
        reminder.setInterval(30 * 60000);
        question.setInterval(15 * 60000);
    }

    // The task as the main form would hold it before opening the form: open when started, its
    // pause as given.
    void hold(const journal::Booking& booking, DateTime started, Progress progress = Progress::Running) {
        running.setOpenTask({started.value != 0 ? 1 : 0, started, booking, {}, {}, {}, {}, {}});
        running.setPauseAllowed(started.value != 0);
        running.setProgress(progress);
    }

    // Back to a fresh main form between the cases of a table.
    void reset() {
        clock.set(at(11, 59, 59));
        pause = {};
        running.setOpenTask({});
        running.setProgress(Progress::Running);
        running.setPauseAllowed(false);
        reminder.stop();
        question.stop();
        editovat1 = false;
        infos.clear();
        errors.clear();
    }

    ManualClock clock{at(11, 59, 59)};
    RunningTask running{clock};
    journal::PauseState& pause = running.pauseAccounting();
    QTimer& reminder = running.reminderTimer();
    QTimer& question = running.questionTimer();
    bool editovat1 = false;
    std::vector<InfoRefresh> infos;
    QStringList errors;

    void setEditActionEnabled(bool enabled) override { editovat1 = enabled; }
    void refreshInfo(const journal::TaskSummary* summary, bool zahajeni) override {
        infos.push_back({summary != nullptr, zahajeni, summary != nullptr && summary->interrupted});
    }
    void showError(const QString& text) override { errors << text; }
};

}  // namespace korvitan::task::test
