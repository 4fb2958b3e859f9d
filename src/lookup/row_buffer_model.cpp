/*
 * Presents a fetched db::RowBuffer to Qt views as a flat, read-only table, reading cells straight
 * from the buffer rather than from per-cell items. The constructor caches the row and column
 * counts. Both data and match read text through cellText, which turns a NULL cell into an empty
 * string. headerData takes horizontal captions from the list passed in. match answers the common
 * text searches by scanning one column itself and hands every other kind of request to the base
 * class.
 */
#include "row_buffer_model.h"

#include <algorithm>

namespace korvitan::lookup {

// columnCount is clamped to between 0 and the buffer's own column count, so asking for 5 columns
// over a 3-column buffer shows 3 and a negative count shows none; rows_ is declared before the two
// counts, so it is already filled when they read it.
RowBufferModel::RowBufferModel(db::RowBuffer rows, int columnCount, QStringList captions, QObject* parent)
    : QAbstractTableModel(parent),
      rows_(std::move(rows)),
      rowCount_(static_cast<int>(rows_.rowCount())),
      columnCount_(std::clamp(columnCount, 0, static_cast<int>(rows_.columnCount()))),
      captions_(std::move(captions)) {}

// Only the invisible root has children, which keeps the model flat for tree-aware views.
int RowBufferModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowCount_; }

int RowBufferModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QString RowBufferModel::cellText(int row, int column) const {
    const Variant& v = rows_.at(row, column);
    return v.isNull() ? QString() : v.toString();
}

QVariant RowBufferModel::data(const QModelIndex& index, int role) const {
    // An index from another model, or one with a parent, gets an empty QVariant and never reaches
    // rows_.at.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    // The tooltip repeats the cell text, so a cell cut off by its column can be read in full by
    // hovering.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    return cellText(index.row(), index.column());
}

QVariant RowBufferModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return QString();  // the row indicator draws no numbers
    // A section beyond the captions, when there are fewer captions than columns, gets an empty
    // header rather than an out-of-range read.
    return section >= 0 && section < captions_.size() ? captions_[section] : QString();
}

Qt::ItemFlags RowBufferModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Without ItemIsEditable no cell can be edited, whatever the view's edit triggers.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QModelIndexList RowBufferModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                      Qt::MatchFlags flags) const {
    // Only the match-type bits choose the comparison; case sensitivity, wrapping and recursion are
    // separate flags tested on their own.
    const Qt::MatchFlags how = flags & Qt::MatchTypeMask;
    // Any other role, a start index below the top level, a recursive search or a match type such
    // as wildcard or regular expression falls back to the base implementation, which goes through
    // data().
    if (role != Qt::DisplayRole || !start.isValid() || start.parent().isValid() || (flags & Qt::MatchRecursive) ||
        (how != Qt::MatchStartsWith && how != Qt::MatchFixedString && how != Qt::MatchExactly &&
         how != Qt::MatchContains && how != Qt::MatchEndsWith))
        return QAbstractTableModel::match(start, role, value, hits, flags);

    const QString needle = value.toString();
    const Qt::CaseSensitivity cs = (flags & Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int column = start.column();
    const bool wrap = flags & Qt::MatchWrap;
    QModelIndexList result;
    const int from = start.row();
    // Without wrap the scan runs from start.row() to the end; with wrap it covers every row once,
    // e.g. from row 8 of 10: 8, 9, 0, … 7. rowCount_ is not 0 here because start is a valid index.
    const int total = wrap ? rowCount_ : rowCount_ - from;
    // A hits of -1 collects every match; otherwise the scan stops once that many are found.
    for (int i = 0; i < total && (hits == -1 || result.size() < hits); ++i) {
        const int row = (from + i) % rowCount_;
        const QString text = cellText(row, column);
        bool found = false;
        switch (how) {
            case Qt::MatchStartsWith:
                found = text.startsWith(needle, cs);
                break;
            case Qt::MatchEndsWith:
                found = text.endsWith(needle, cs);
                break;
            case Qt::MatchContains:
                found = text.contains(needle, cs);
                break;
            case Qt::MatchFixedString:
                found = text.compare(needle, cs) == 0;
                break;
            default:  // MatchExactly compares the values, which are the texts here
                // Case-sensitive whatever MatchCaseSensitive says.
                found = text == needle;
                break;
        }
        if (found) result.append(index(row, column));
    }
    return result;
}

}  // namespace korvitan::lookup
