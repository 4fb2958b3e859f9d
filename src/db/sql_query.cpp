/*
 * Implements SqlQuery, which keeps a statement as lines, passes it to its session to run, and
 * holds every fetched row in a buffer that is read through a row cursor. open and execute add the
 * session's signature line in front of the text while it runs; close or the end of execute takes
 * it off again, so lines reads back as the caller wrote them. Columns are found by name without
 * regard to letter case, and a missing or repeated name throws instead of reading some other
 * column.
 */
#include "sql_query.h"

#include <cmath>

#include "db/script.h"
#include "db/sql_session.h"

namespace korvitan::db {

namespace {
// The shared NULL that fields returns for a closed query, a row past the end or an index out of
// range.
const Variant kNull = Variant::Null();

QString signatureLine(const QString& signature) { return QStringLiteral("/* ") + signature + QStringLiteral(" */"); }
}  // namespace

Currency Field::asCurrency() const {
    // Scales by 10000 and rounds to the nearest whole number: 12.34567 becomes 123457. A NULL or
    // empty value reads as 0.
    return Currency{isNull() ? 0 : static_cast<qint64>(std::llround(value_.toDouble() * 10000.0))};
}

SqlQuery::~SqlQuery() = default;

void SqlQuery::setText(const QString& text) { lines = splitLines(text); }

QString SqlQuery::statementText() const {
    QString text;
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    return text;
}

Field SqlQuery::fields(qsizetype index) const {
    if (!active_ || eof() || index < 0 || index >= fieldCount()) return Field(kNull);
    return Field(rows_.at(current_, index));
}

qsizetype SqlQuery::columnIndex(QStringView column) const {
    qsizetype found = -1;
    // Goes on past the first match so that a repeated name is caught. After close the buffer has
    // no columns, so every name ends in the not-open message.
    for (qsizetype i = 0; i < fieldCount(); ++i) {
        if (column.compare(rows_.columns()[static_cast<size_t>(i)].name, Qt::CaseInsensitive) != 0) continue;
        if (found >= 0)
            throw DatabaseError::ownError(
                QStringLiteral("Column %1 occurs more than once in the result.").arg(column));
        found = i;
    }
    if (found < 0)
        throw DatabaseError::ownError(
            active_ ? QStringLiteral("The result has no column %1.").arg(column)
                    : QStringLiteral("Column %1 read from a query that is not open.").arg(column));
    return found;
}

template <ColumnValue T>
T SqlQuery::get(QStringView column, T fallback) const {
    // columnIndex throws first for a bad name; only after that does a NULL cell, or a cursor past
    // the last row, turn into fallback.
    const Field field = fields(columnIndex(column));
    if (field.isNull()) return fallback;
    const Variant& value = field.asVariant();
    if constexpr (std::same_as<T, qint32>)
        return value.toInt();
    else if constexpr (std::same_as<T, qint64>)
        return value.toInt64();
    else if constexpr (std::same_as<T, double>)
        return value.toDouble();
    else if constexpr (std::same_as<T, bool>)
        return value.toBool();
    else if constexpr (std::same_as<T, QString>)
        return value.toString();
    else if constexpr (std::same_as<T, DateTime>)
        return value.toDateTime();
    else
        return value;
}

// get is defined in this file, so only these seven types link, one for each type ColumnValue
// allows.
template qint32 SqlQuery::get(QStringView, qint32) const;
template qint64 SqlQuery::get(QStringView, qint64) const;
template double SqlQuery::get(QStringView, double) const;
template bool SqlQuery::get(QStringView, bool) const;
template QString SqlQuery::get(QStringView, QString) const;
template DateTime SqlQuery::get(QStringView, DateTime) const;
template Variant SqlQuery::get(QStringView, Variant) const;

void SqlQuery::open() {
    // close first drops the old rows and any signature line, so the line is never added twice.
    close();
    addSignature();
    // Rows go into a local buffer first: if run throws, rows_ stays empty and active_ stays false.
    RowBuffer rows;
    if (session_ == nullptr) throw DatabaseError::ownError(QStringLiteral("The query has no session."));
    session_->run(statementText(), &rows);
    rows_ = std::move(rows);
    current_ = 0;
    active_ = true;
}

void SqlQuery::close() {
    active_ = false;
    rows_ = RowBuffer();
    current_ = 0;
    removeSignature();
}

void SqlQuery::execute() {
    if (session_ == nullptr) throw DatabaseError::ownError(QStringLiteral("The query has no session."));
    addSignature();
    try {
        session_->run(statementText(), nullptr);
    } catch (...) {
        removeSignature();
        throw;
    }
    removeSignature();
}

RowBuffer SqlQuery::takeRows() {
    // Moved out before close, because close would otherwise discard the buffer.
    RowBuffer rows = std::move(rows_);
    close();
    return rows;
}

void SqlQuery::addSignature() {
    if (session_ == nullptr || session_->signature().isEmpty()) return;
    // Marks the line as added here, so removeSignature leaves alone a query that was sent without
    // one.
    signatureAdded_ = true;
    lines.insert(0, signatureLine(session_->signature()));
}

void SqlQuery::removeSignature() {
    // Removed only while the line still reads as the session's signature does now, so a caller's
    // own first line is never taken away.
    if (signatureAdded_ && session_ != nullptr && !session_->signature().isEmpty() && !lines.isEmpty() &&
        lines.first() == signatureLine(session_->signature()))
        lines.removeFirst();
    signatureAdded_ = false;
}

}  // namespace korvitan::db
