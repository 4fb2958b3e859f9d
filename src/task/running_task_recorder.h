// Keeps the workstation's record of the running task in step with it: written at every change of
// the task and every minute while one runs, removed when none does. The main form decides what
// the record means at the next start; this object only keeps it.
#pragma once

#include <QObject>
#include <QScopedValueRollback>
#include <QTimer>

#include <optional>

#include "journal/running_task_record.h"
#include "task/running_task.h"

namespace korvitan::task {

class RunningTaskRecorder : public QObject {
    Q_OBJECT
public:
    explicit RunningTaskRecorder(RunningTask& running, QObject* parent = nullptr);

    // From the sign-in on: whose record it is. Before, nothing is written.
    void setOwner(const QString& login, const QString& server, const QString& database);
    bool hasOwner() const { return file_.has_value(); }
    // The owner's record file; only with an owner.
    const journal::RunningTaskRecordFile& file() const { return *file_; }

    // While the returned guard lives the record keeps what it says: the journal's state is not
    // known, or the record waits for the user's judgement.
    [[nodiscard]] QScopedValueRollback<bool> hold() { return QScopedValueRollback<bool>(following_, false); }
    bool isFollowing() const { return following_ && hasOwner(); }

    // Writes or removes the record as the running task stands now.
    void follow();
    // A sign of life; with end, the moment the program ended the task, written before the closing
    // row is tried.
    void write(std::optional<DateTime> end = std::nullopt);
    // The closing row is written: nothing is left to settle.
    void remove();
    // The program ends: no more refreshes.
    void stop() { timer_.stop(); }

private:
    RunningTask& running_;
    std::optional<journal::RunningTaskRecordFile> file_;
    QTimer timer_;
    bool following_ = true;
};

}  // namespace korvitan::task
