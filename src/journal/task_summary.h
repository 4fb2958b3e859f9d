// The running task as the user reads it: the lines the info window shows, taken from the task
// entry form when the task starts and when its pause changes.
#pragma once

#include <QString>

namespace korvitan::journal {

struct TaskSummary {
    // One booked object as the form shows it; both empty when none.
    struct Object {
        QString number;
        QString name;
    };

    QString userLine;  // "Uživatel: " and the user's full name
    QString typCinnosti;
    Object organizace, dilec, zakazka, stredisko, projekt;
    QString poznamka;  // lines broken by LF, CR LF or CR
    bool interrupted = false;
};

}  // namespace korvitan::journal
