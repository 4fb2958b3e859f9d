#include "running_task_recorder.h"

#include <chrono>

namespace korvitan::task {

RunningTaskRecorder::RunningTaskRecorder(RunningTask& running, QObject* parent)
    : QObject(parent), running_(running), timer_(this) {
    timer_.setObjectName(QStringLiteral("TimerZaznamUkolu"));
    timer_.setInterval(std::chrono::minutes(1));
    connect(&timer_, &QTimer::timeout, this, [this] { write(); });
    // Every journal write reloads the open row, which is such a change.
    connect(&running_, &RunningTask::changed, this, &RunningTaskRecorder::follow);
}

void RunningTaskRecorder::setOwner(const QString& login, const QString& server, const QString& database) {
    file_.emplace(login, server, database);
}

void RunningTaskRecorder::follow() {
    if (!isFollowing()) return;
    if (running_.openTask().isOpen()) {
        write();
        timer_.start();
    } else {
        timer_.stop();
        file_->remove();
    }
}

void RunningTaskRecorder::write(std::optional<DateTime> end) {
    const journal::OpenTask& task = running_.openTask();
    if (!isFollowing() || !task.isOpen()) return;
    journal::RunningTaskRecord record;
    record.openRowId = task.id;
    record.lastAlive = running_.clock().now();
    record.end = end;
    record.pause = running_.pauseAccounting();
    // A record that cannot be written costs only the guess at the next start after a crash.
    file_->write(record);
}

void RunningTaskRecorder::remove() {
    if (hasOwner()) file_->remove();
}

}  // namespace korvitan::task
