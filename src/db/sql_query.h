// A query handed out by a session: statement text as lines, all rows fetched on open.
#pragma once

#include <QStringList>

#include <memory>

#include "common/variant.h"
#include "db/row_buffer.h"

namespace korvitan::db {

class TSQL;

// One column of the current row. A NULL reads as 0 or empty text, except through AsVariant.
class Field {
public:
    explicit Field(const Variant& value) : value_(value) {}
    bool IsNull() const { return value_.IsNull() || value_.IsEmpty(); }
    QString AsString() const { return IsNull() ? QString() : value_.ToString(); }
    qint32 AsInteger() const { return IsNull() ? 0 : value_.ToInt(); }
    double AsFloat() const { return IsNull() ? 0.0 : value_.ToDouble(); }
    Currency AsCurrency() const;
    bool AsBoolean() const { return IsNull() ? false : value_.ToBool(); }
    const Variant& AsVariant() const { return value_; }

private:
    const Variant& value_;
};

class TSQLQuery {
public:
    ~TSQLQuery();
    TSQLQuery(const TSQLQuery&) = delete;
    TSQLQuery& operator=(const TSQLQuery&) = delete;

    // The statement text. Each entry is sent followed by CR LF; an entry may hold line breaks
    // of its own, which are sent as they stand.
    QStringList SQL;
    void SetText(const QString& text);  // replaces SQL by the lines of text

    // Runs the statement and fetches every row of its first result that has columns; later
    // results are read to their end so that their errors surface here.
    void Open();
    void Close();
    // Runs the statement and reads no rows.
    void Execute();
    void ExecSQL() { Execute(); }

    bool Active() const { return active_; }
    qsizetype RecordCount() const { return rows_.RowCount(); }
    qsizetype FieldCount() const { return rows_.ColumnCount(); }
    const std::vector<ColumnInfo>& Columns() const { return rows_.Columns(); }
    // A column of the current row; a closed query or one past its last row reads NULLs.
    Field Fields(qsizetype index) const;
    bool Eof() const { return current_ >= rows_.RowCount(); }
    void First() { current_ = 0; }
    void Next() {
        if (!Eof()) ++current_;
    }

    // Hands the fetched rows over and closes the query.
    RowBuffer TakeRows();

    TSQL* Session() const { return FSQL; }
    // The text as the server receives it: every entry followed by CR LF.
    QString StatementText() const;

private:
    friend class TSQL;
    explicit TSQLQuery(TSQL* session) : FSQL(session) {}
    void AddSignature();
    void RemoveSignature();

    TSQL* FSQL = nullptr;
    bool FPodepsano = false;
    bool active_ = false;
    RowBuffer rows_;
    qsizetype current_ = 0;
};

}  // namespace korvitan::db
