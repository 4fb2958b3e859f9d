// A main form as the task entry form sees it: a hand-driven clock, the pause accounting in a
// field, real (never started by the test) reminder timers, and a record of what was asked of it.
#pragma once

#include <QStringList>
#include <QTimer>

#include <vector>

#include "task/task_host.h"

namespace korvitan::task::test {

inline DateTime at(int h, int m, int s, int ms = 0) {
    return fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(h, m, s, ms)));
}

struct InfoRefresh {
    bool withForm;
    bool zahajeni;
    QString pauseText;  // the form's gPauseText at the call
    friend bool operator==(const InfoRefresh&, const InfoRefresh&) = default;
};

struct FakeTaskHost : TaskHost {
    FakeTaskHost() {
        reminder.setInterval(30 * 60000);
        question.setInterval(15 * 60000);
    }

    // Back to a fresh main form between the cases of a table.
    void reset() {
        clock.set(at(11, 59, 59));
        pause = {};
        reminder.stop();
        question.stop();
        editovat1 = false;
        infos.clear();
        errors.clear();
    }

    ManualClock clock{at(11, 59, 59)};
    journal::PauseState pause;
    QTimer reminder, question;
    bool editovat1 = false;
    std::vector<InfoRefresh> infos;
    QStringList errors;

    const Clock& workstationClock() const override { return clock; }
    journal::PauseState& pauseAccounting() override { return pause; }
    DateTime lunchBreakStart() const override { return encodeTime(12, 0, 0); }
    DateTime lunchBreakEnd() const override { return encodeTime(12, 30, 0); }
    QTimer& reminderTimer() override { return reminder; }
    QTimer& QuestionTimer() override { return question; }
    void setEditActionEnabled(bool enabled) override { editovat1 = enabled; }
    void refreshInfo(const windows::InfoSource* form, bool zahajeni) override {
        infos.push_back({form != nullptr, zahajeni, form ? form->pauseText() : QString()});
    }
    void ShowError(const QString& text) override { errors << text; }
};

}  // namespace korvitan::task::test
