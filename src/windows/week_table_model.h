// The table of the user's week: one line per booking, hours per weekday and the week's total, and
// a totals line that stays last whatever the sort; its CSV form for spreadsheets.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include "journal/week_summary.h"

namespace korvitan::windows {

// The weekday's short Czech name, Monday (0) to Sunday (6): "Po" ... "Ne".
QString weekdayName(int day);

class WeekTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Zakazka,
        Dilec,
        Organizace,
        Stredisko,
        Projekt,
        Cinnost,
        Pondeli,
        Celkem = Pondeli + 7,
        ColumnCount
    };
    // What the columns sort by: the text, or the seconds of an hours column.
    static constexpr int kSortRole = Qt::UserRole;
    // True on the totals line.
    static constexpr int kTotalsRole = Qt::UserRole + 1;

    explicit WeekTableModel(QObject* parent = nullptr);

    void setWeek(const journal::WeekSummary& week);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(int row, int column) const;
    qint64 seconds(int row, int column) const;

    QDate monday_;
    std::vector<journal::WeekLine> lines_;
    journal::DaySeconds days_{};
};

// Sorts the lines and keeps the totals line last in both directions.
class WeekSortModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit WeekSortModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// One CSV field: quoted (quotes doubled) when it holds ";", a quote or a line break.
QString csvField(const QString& text);
// The model as shown: the header, then every row in the view's order, fields separated by ";",
// lines ended by CR LF.
QString csvText(const QAbstractItemModel& model);
// Writes text as UTF-8 with a byte-order mark, as Czech spreadsheets open it; false on failure, with
// the system's reason in error.
bool writeCsvFile(const QString& path, const QString& text, QString* error = nullptr);

}  // namespace korvitan::windows
