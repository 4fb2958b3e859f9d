// The workstation's own note of the running task, kept beside the journal so that a task the
// program could not close (a crash, a killed process, a power cut, a log-off that ran out of time)
// is not booked up to the next start. While a task runs the note holds the open row's ID and the
// last time the program was known to be alive; at the end it also holds the time the task ended.
//
// One file per login, server and database in the user's state folder, replaced atomically, so a
// power cut leaves either the old note or the new one.
#pragma once

#include <QString>

#include <optional>

#include "common/datetime.h"
#include "journal/journal.h"

namespace korvitan::journal {

struct RunningTaskRecord {
    QString login;
    QString server;
    QString database;
    qint32 openRowId = 0;
    DateTime lastAlive;           // workstation time
    std::optional<DateTime> end;  // set when the program ended the task but may not have written it
    PauseState pause;             // the pause accounting, so that a taken-up task keeps its pauses

    // When the task is closed if the user agrees: the recorded end, else the last sign of life.
    DateTime closingTime() const { return end.value_or(lastAlive); }

    friend bool operator==(const RunningTaskRecord&, const RunningTaskRecord&) = default;
};

// A program that has not refreshed its record for this long is taken for dead: the record is
// refreshed every minute, so a live one never falls this far behind.
inline constexpr double kRecordStaleAfter = 3 * 60 * kOneSecond;

// What the next start does with a record, given the open row it loaded.
enum class RecordVerdict {
    Drop,        // not about the open row (none open, closed elsewhere, another workstation's)
    CloseAtEnd,  // an end was recorded: close at that time without asking
    Ask,         // the program died a while ago: ask whether the task ended at its last sign of life
    TakeUp,      // the program was alive moments ago: the task runs on, pauses and all
};

RecordVerdict judgeRecord(const RunningTaskRecord& record, const OpenTask& loaded, DateTime now);

class RunningTaskRecordFile {
public:
    RunningTaskRecordFile(QString login, QString server, QString database);

    // $XDG_STATE_HOME/korvitan (~/.local/state/korvitan) or %LOCALAPPDATA%\korvitan on Windows.
    static QString folder();
    QString path() const { return path_; }

    bool exists() const;
    // The record; nullopt when the file is missing, damaged, of another version or another owner.
    std::optional<RunningTaskRecord> read() const;
    // Written with the file's owner, whatever the record's owner fields hold. False when it could
    // not be written.
    bool write(const RunningTaskRecord& record) const;
    void remove() const;

private:
    QString login_;
    QString server_;
    QString database_;
    QString path_;
};

}  // namespace korvitan::journal
