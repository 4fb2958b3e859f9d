// A read-only table model straight over the rows a query fetched: no item per cell, so a list of
// a hundred thousand rows costs little more than the rows themselves.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include "db/row_buffer.h"

namespace korvitan::lookup {

class RowBufferModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Shows the first columnCount columns of rows, which must have at least that many.
    RowBufferModel(db::RowBuffer rows, int columnCount, QStringList captions, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Compares the cells' text directly instead of going through data() for every row, so that
    // typing into a long list stays quick.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

    const Variant& cell(int row, int column) const { return rows_.at(row, column); }
    // The text a cell shows; a NULL shows empty.
    QString cellText(int row, int column) const;

private:
    db::RowBuffer rows_;
    int rowCount_ = 0;
    int columnCount_ = 0;
    QStringList captions_;
};

}  // namespace korvitan::lookup
