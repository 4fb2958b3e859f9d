/*
 * Presents a journal::WeekSummary as a flat table: six text columns, seven day columns and a week
 * total, with one row per WeekLine and a final totals row at index lines_.size(). data serves
 * display text, raw seconds for sorting and a totals flag. WeekSortModel uses the seconds and the
 * flag to sort the lines while keeping the totals row last. csvText walks any model's headers and
 * display text, usually through the proxy so the on-screen order is kept. writeCsvFile saves the
 * result through QSaveFile with a UTF-8 byte-order mark.
 */
#include "week_table_model.h"

#include <QFont>
#include <QSaveFile>

namespace korvitan::windows {

namespace {

// The hour columns are Pondeli (6) through Celkem (13): seven days and the week total.
bool isHours(int column) {
    return column >= WeekTableModel::Pondeli && column <= WeekTableModel::Celkem;
}

}  // namespace

QString weekdayName(int day) {
    static const QString names[7] = {QStringLiteral("Po"), QStringLiteral("Út"), QStringLiteral("St"),
                                     QStringLiteral("Čt"), QStringLiteral("Pá"), QStringLiteral("So"),
                                     QStringLiteral("Ne")};
    // Callers pass 0 to 6; the array holds nothing else.
    return names[day];
}

WeekTableModel::WeekTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void WeekTableModel::setWeek(const journal::WeekSummary& week) {
    // The comparison is made before monday_ is overwritten, so it sees the previous week.
    const bool newDays = monday_ != week.monday;
    // A full reset, because the number of lines can change from week to week.
    beginResetModel();
    monday_ = week.monday;
    lines_ = week.lines;
    days_ = week.days;
    endResetModel();
    // The day headers carry dates taken from monday_, so they change only when the week does.
    if (newDays)
        emit headerDataChanged(Qt::Horizontal, Pondeli, Pondeli + 6);
}

int WeekTableModel::rowCount(const QModelIndex& parent) const {
    // One extra row for the totals, so an empty week still shows a single totals row.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size()) + 1;
}

int WeekTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString WeekTableModel::text(int row, int column) const {
    if (row == static_cast<int>(lines_.size()))
        return column == Zakazka ? QStringLiteral("Celkem") : QString();
    // The Dilec column shows the line's kmenZbozi.
    const journal::WeekLine& line = lines_[static_cast<size_t>(row)];
    switch (column) {
        case Zakazka:
            return line.zakazka;
        case Dilec:
            return line.kmenZbozi;
        case Organizace:
            return line.organizace;
        case Stredisko:
            return line.stredisko;
        case Projekt:
            return line.projekt;
        case Cinnost:
            return line.cinnost;
        default:
            return {};
    }
}

qint64 WeekTableModel::seconds(int row, int column) const {
    const bool totals = row == static_cast<int>(lines_.size());
    const journal::DaySeconds& days = totals ? days_ : lines_[static_cast<size_t>(row)].seconds;
    // Example: column 8 is Pondeli + 2 and reads days[2] (Wednesday); Celkem sums all seven days
    // through weekTotal.
    return column == Celkem ? journal::weekTotal(days) : days[static_cast<size_t>(column - Pondeli)];
}

QVariant WeekTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row(), column = index.column();
    const bool totals = row == static_cast<int>(lines_.size());
    switch (role) {
        case Qt::DisplayRole: {
            if (!isHours(column))
                return text(row, column);
            // A day without time stays empty in a line, so that the hours booked stand out.
            const qint64 s = seconds(row, column);
            // Example: a line with no time on Tuesday shows a blank cell, while the totals row and
            // the Celkem column still show hoursText(0).
            return s == 0 && !totals && column != Celkem ? QString() : journal::hoursText(s);
        }
        case Qt::ToolTipRole:
            return isHours(column) ? QVariant() : QVariant(text(row, column));
        case kSortRole:
            // Hour columns sort by their seconds, so the order is numeric rather than by the
            // formatted text.
            return isHours(column) ? QVariant(seconds(row, column)) : QVariant(text(row, column));
        case kTotalsRole:
            return totals;
        case Qt::TextAlignmentRole:
            return isHours(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::FontRole: {
            // Bold applies to the whole totals row and to the Celkem column of every line.
            if (!totals && column != Celkem)
                return {};
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        default:
            return {};
    }
}

QVariant WeekTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QString names[] = {QStringLiteral("Zakázka"),    QStringLiteral("Dílec"),
                                    QStringLiteral("Organizace"), QStringLiteral("Středisko"),
                                    QStringLiteral("Projekt"),    QStringLiteral("Činnost")};
    // Sections 0 to 5 index the text names in column order.
    if (section < Pondeli)
        return names[section];
    if (section == Celkem)
        return QStringLiteral("Celkem");
    // A default, invalid monday_ gives invalid dates, so only the weekday names are shown.
    const QDate day = monday_.addDays(section - Pondeli);
    return weekdayName(section - Pondeli) +
           (day.isValid() ? day.toString(QStringLiteral(" d. M.")) : QString());
}

WeekSortModel::WeekSortModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(WeekTableModel::kSortRole);
    // Locale-aware comparison sorts the Czech text by the locale's collation rather than by code
    // points.
    setSortLocaleAware(true);
}

bool WeekSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const bool leftTotals = left.data(WeekTableModel::kTotalsRole).toBool();
    const bool rightTotals = right.data(WeekTableModel::kTotalsRole).toBool();
    // The view reverses the order for a descending sort: the totals line is then the least.
    if (leftTotals || rightTotals)
        return sortOrder() == Qt::AscendingOrder ? rightTotals : leftTotals;
    return QSortFilterProxyModel::lessThan(left, right);
}

QString csvField(const QString& text) {
    // Example: a"b becomes "a""b", and a;b becomes "a;b".
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvText(const QAbstractItemModel& model) {
    QString csv;
    const auto addLine = [&csv](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields) quoted << csvField(f);
        csv += quoted.join(u';') + QStringLiteral("\r\n");
    };
    QStringList header;
    // Headers come from the model passed in; with the proxy, the text matches what the view shows.
    for (int c = 0; c < model.columnCount(); ++c) header << model.headerData(c, Qt::Horizontal).toString();
    addLine(header);
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList fields;
        // Display text is exported, so days left blank in the table are blank in the file too.
        for (int c = 0; c < model.columnCount(); ++c) fields << model.index(r, c).data().toString();
        addLine(fields);
    }
    return csv;
}

bool writeCsvFile(const QString& path, const QString& text, QString* error) {
    QSaveFile file(path);  // a failed write leaves an earlier file whole
    // Each step must succeed in turn: open, the three-byte byte-order mark, the text, then commit,
    // which replaces the target only at the end.
    const bool written = file.open(QIODevice::WriteOnly) && file.write("\xEF\xBB\xBF") == 3 &&
                         file.write(text.toUtf8()) >= 0 && file.commit();
    if (!written && error != nullptr)
        *error = file.errorString();
    return written;
}

}  // namespace korvitan::windows
