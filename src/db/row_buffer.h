// The rows of one result, fetched whole when a query opens. A grid can take the buffer over
// from the query without copying it.
#pragma once

#include <QString>

#include <vector>

#include "common/variant.h"

namespace korvitan::db {

struct ColumnInfo {
    QString name;
    Variant::Type type = Variant::Type::Text;
};

class RowBuffer {
public:
    RowBuffer() = default;
    explicit RowBuffer(std::vector<ColumnInfo> columns) : columns_(std::move(columns)) {}

    const std::vector<ColumnInfo>& Columns() const { return columns_; }
    qsizetype ColumnCount() const { return static_cast<qsizetype>(columns_.size()); }
    qsizetype RowCount() const { return columns_.empty() ? 0 : static_cast<qsizetype>(cells_.size()) / ColumnCount(); }
    const Variant& At(qsizetype row, qsizetype column) const {
        return cells_[static_cast<size_t>(row * ColumnCount() + column)];
    }

    // Rows are appended a cell at a time, in column order.
    void Append(Variant cell) { cells_.push_back(std::move(cell)); }
    void Reserve(qsizetype rows) { cells_.reserve(static_cast<size_t>(rows * ColumnCount())); }

private:
    std::vector<ColumnInfo> columns_;
    std::vector<Variant> cells_;  // row-major
};

}  // namespace korvitan::db
