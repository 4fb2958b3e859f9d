#include "sql_query.h"

#include <cmath>

#include "db/script.h"
#include "db/sql_session.h"

namespace korvitan::db {

namespace {
const Variant kNull = Variant::Null();

QString signatureLine(const QString& signature) { return QStringLiteral("/* ") + signature + QStringLiteral(" */"); }
}  // namespace

Currency Field::AsCurrency() const {
    return Currency{IsNull() ? 0 : static_cast<qint64>(std::llround(value_.ToDouble() * 10000.0))};
}

TSQLQuery::~TSQLQuery() = default;

void TSQLQuery::SetText(const QString& text) { SQL = SplitLines(text); }

QString TSQLQuery::StatementText() const {
    QString text;
    for (const QString& line : SQL) text += line + QStringLiteral("\r\n");
    return text;
}

Field TSQLQuery::Fields(qsizetype index) const {
    if (!active_ || Eof() || index < 0 || index >= FieldCount()) return Field(kNull);
    return Field(rows_.At(current_, index));
}

void TSQLQuery::Open() {
    Close();
    AddSignature();
    RowBuffer rows;
    if (FSQL == nullptr) throw DatabaseError::Simple(0, 16, 1, 0, QStringLiteral("The query has no session."));
    FSQL->run(StatementText(), &rows);
    rows_ = std::move(rows);
    current_ = 0;
    active_ = true;
}

void TSQLQuery::Close() {
    active_ = false;
    rows_ = RowBuffer();
    current_ = 0;
    RemoveSignature();
}

void TSQLQuery::Execute() {
    if (FSQL == nullptr) throw DatabaseError::Simple(0, 16, 1, 0, QStringLiteral("The query has no session."));
    AddSignature();
    try {
        FSQL->run(StatementText(), nullptr);
    } catch (...) {
        RemoveSignature();
        throw;
    }
    RemoveSignature();
}

RowBuffer TSQLQuery::TakeRows() {
    RowBuffer rows = std::move(rows_);
    Close();
    return rows;
}

void TSQLQuery::AddSignature() {
    if (FSQL == nullptr || FSQL->Signature().isEmpty()) return;
    FPodepsano = true;
    SQL.insert(0, signatureLine(FSQL->Signature()));
}

void TSQLQuery::RemoveSignature() {
    // Removed only while the line still reads as the session's signature does now, so a caller's
    // own first line is never taken away.
    if (FPodepsano && FSQL != nullptr && !FSQL->Signature().isEmpty() && !SQL.isEmpty() &&
        SQL.first() == signatureLine(FSQL->Signature()))
        SQL.removeFirst();
    FPodepsano = false;
}

}  // namespace korvitan::db
