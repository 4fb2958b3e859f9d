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

    const std::vector<ColumnInfo>& columns() const { return columns_; }
    qsizetype columnCount() const { return static_cast<qsizetype>(columns_.size()); }
    qsizetype rowCount() const {
        return columns_.empty() ? 0 : static_cast<qsizetype>(cells_.size()) / columnCount();
    }
    const Variant& at(qsizetype row, qsizetype column) const {
        return cells_[static_cast<size_t>(row * columnCount() + column)];
    }

    // Rows are appended a cell at a time, in column order.
    void append(Variant cell) { cells_.push_back(std::move(cell)); }
    void reserve(qsizetype rows) { cells_.reserve(static_cast<size_t>(rows * columnCount())); }

private:
    std::vector<ColumnInfo> columns_;
    std::vector<Variant> cells_;  // row-major
};

}  // namespace korvitan::db
