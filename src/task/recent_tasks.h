// The list of the user's ten most recent distinct tasks at the top of the task entry form, read
// from the journal. Each entry carries its RecentTask, owned by the list's item.
#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>

#include "task/activity_types.h"

namespace korvitan::db {
class SqlSession;
}

namespace korvitan::task {

class RecentTask {
public:
    RecentTask(QString zCisloZakazky, QString znazev, QString kzRegCis, QString kZnazev1, qint32 kzid,
            qint32 coCisloOrg, QString cOnazev, QString sCislo, QString snazev, QString nOcislo,
            QString noNazev, qint32 gTypCinnosti, QString gNazevCinnosti, QString poznamka);

    // The entry's text: the objects that are set, the activity, and the note as stored.
    QString text() const;

    QString ZCisloZakazky;
    QString Znazev;
    QString KZRegCis;
    QString KZnazev1;
    QString COnazev;
    QString SCislo;
    QString Snazev;
    QString NOcislo;
    QString NONazev;
    QString GNazevCinnosti;
    QString Poznamka;
    qint32 COCisloOrg = 0;
    qint32 GTypCinnosti = 0;
    qint32 KZID = 0;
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
