// The list of the user's ten most recent distinct tasks at the top of the task entry form, read
// from the journal. Each entry carries its TZaznam, owned by the list's item.
#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>

namespace korvitan::db {
class TSQL;
}

namespace korvitan::task {

class TZaznam {
public:
    TZaznam(QString aZCisloZakazky, QString aZnazev, QString aKZRegCis, QString aKZnazev1, qint32 aKZID,
            qint32 aCOCisloOrg, QString aCOnazev, QString aSCislo, QString aSnazev, QString aNOcislo,
            QString aNONazev, qint32 aGTypCinnosti, QString aGNazevCinnosti, QString aPoznamka);

    // The entry's text: the objects that are set, the activity, and the note as stored.
    QString toStr() const;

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
QString RecentTasksStatement();

// The value of the "code=name" entry whose code is the decimal text of aCode; empty when none.
QString ActivityName(const QStringList& aTypyCinnosti, qint32 aCode);

// The list box: one line per entry, 13 pixels high, scrolled sideways up to its horizontal extent.
class TZaznamyListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TZaznamyListBox(QWidget* parent = nullptr);

    // Refills the list from the journal; the horizontal extent is fitted also when reading fails.
    void LoadZaznamy(db::TSQL& sql, const QStringList& aTypyCinnosti);
    // The widest entry's text plus 5 pixels becomes the horizontal extent.
    void FitHorizontalExtent();
    int HorizontalExtent() const { return extent_; }

    // The entry of a row; null when there is none.
    const TZaznam* Zaznam(int row) const;
    const TZaznam* Selected() const;

private:
    int extent_ = 0;
};

}  // namespace korvitan::task
