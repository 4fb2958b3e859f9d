#include "sql_query.h"

#include <cmath>

#include "db/script.h"
#include "db/sql_session.h"

namespace korvitan::db {

namespace {
const Variant kNull = Variant::Null();

QString signatureLine(const QString& signature) { return QStringLiteral("/* ") + signature + QStringLiteral(" */"); }
}  // namespace

Currency Field::asCurrency() const {
    return Currency{isNull() ? 0 : static_cast<qint64>(std::llround(value_.toDouble() * 10000.0))};
}

SqlQuery::~SqlQuery() = default;

void SqlQuery::setText(const QString& text) { SQL = splitLines(text); }

QString SqlQuery::statementText() const {
    QString text;
    for (const QString& line : SQL) text += line + QStringLiteral("\r\n");
    return text;
}

Field SqlQuery::fields(qsizetype index) const {
    if (!active_ || eof() || index < 0 || index >= fieldCount()) return Field(kNull);
    return Field(rows_.at(current_, index));
}

void SqlQuery::open() {
    close();
    addSignature();
    RowBuffer rows;
    if (FSQL == nullptr) throw DatabaseError::simple(0, 16, 1, 0, QStringLiteral("The query has no session."));
    FSQL->run(statementText(), &rows);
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
    if (FSQL == nullptr) throw DatabaseError::simple(0, 16, 1, 0, QStringLiteral("The query has no session."));
    addSignature();
    try {
        FSQL->run(statementText(), nullptr);
    } catch (...) {
        removeSignature();
        throw;
    }
    removeSignature();
}

RowBuffer SqlQuery::takeRows() {
    RowBuffer rows = std::move(rows_);
    close();
    return rows;
}

void SqlQuery::addSignature() {
    if (FSQL == nullptr || FSQL->signature().isEmpty()) return;
    podepsano_ = true;
    SQL.insert(0, signatureLine(FSQL->signature()));
}

void SqlQuery::removeSignature() {
    // Removed only while the line still reads as the session's signature does now, so a caller's
    // own first line is never taken away.
    if (podepsano_ && FSQL != nullptr && !FSQL->signature().isEmpty() && !SQL.isEmpty() &&
        SQL.first() == signatureLine(FSQL->signature()))
        SQL.removeFirst();
    podepsano_ = false;
}

}  // namespace korvitan::db
