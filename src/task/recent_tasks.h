// The list of the user's ten most recent distinct tasks at the top of the task entry form, read
// from the journal. Each entry carries its RecentTask, owned by the list's item.
#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>

#include "journal/task_summary.h"
#include "task/activity_types.h"

namespace korvitan::db {
class SqlSession;
}

namespace korvitan::task {

// One entry: its objects by number and name as the list shows them, and what taking it fills in.
struct RecentTask {
    using Object = journal::TaskSummary::Object;

    Object zakazka{};
    Object dilec{};       // registration number and name
    qint32 idDilec = 0;   // taken by its identifier, not by its text
    qint32 cisloOrg = 0;  // the organisation's number; 0 for none
    QString organizace{};
    Object stredisko{};
    Object projekt{};
    qint32 typCinnosti = 0;
    QString typCinnostiName{};
    QString poznamka{};  // lines broken by LF

    // The entry's text: the objects that are set, the activity, and the note as stored.
    QString text() const;
};

// The grouping statement over the user's open rows (Akce 10), newest group first; lines
// separated by CR.
QString recentTasksStatement();

// The list box: one line per entry, 13 pixels high, scrolled sideways up to its horizontal extent.
class RecentTaskList : public QListWidget {
    Q_OBJECT
public:
    explicit RecentTaskList(QWidget* parent = nullptr);

    // Refills the list from the journal; the horizontal extent is fitted also when reading fails.
    void loadRecentTasks(db::SqlSession& sql, const ActivityTypes& typyCinnosti);
    // The widest entry's text plus 5 pixels becomes the horizontal extent.
    void fitHorizontalExtent();
    int horizontalExtent() const { return extent_; }

    // The entry of a row; null when there is none.
    const RecentTask* entry(int row) const;
    const RecentTask* selected() const;

private:
    int extent_ = 0;
};

}  // namespace korvitan::task
