// A query handed out by a session: statement text as lines, all rows fetched on open.
#pragma once

#include <QStringList>
#include <QStringView>

#include <concepts>
#include <memory>

#include "common/variant.h"
#include "db/row_buffer.h"

namespace korvitan::db {

class SqlSession;

// What SqlQuery::get reads a column as.
template <class T>
concept ColumnValue =
    std::same_as<T, qint32> || std::same_as<T, qint64> || std::same_as<T, double> || std::same_as<T, bool> ||
    std::same_as<T, QString> || std::same_as<T, DateTime> || std::same_as<T, Variant>;

// One column of the current row. A NULL reads as 0 or empty text, except through asVariant.
class Field {
public:
    explicit Field(const Variant& value) : value_(value) {}
    bool isNull() const { return value_.isNull() || value_.isEmpty(); }
    QString asString() const { return isNull() ? QString() : value_.toString(); }
    qint32 asInteger() const { return isNull() ? 0 : value_.toInt(); }
    double asFloat() const { return isNull() ? 0.0 : value_.toDouble(); }
    Currency asCurrency() const;
    bool asBoolean() const { return isNull() ? false : value_.toBool(); }
    const Variant& asVariant() const { return value_; }

private:
    const Variant& value_;
};

class SqlQuery {
public:
    ~SqlQuery();
    SqlQuery(const SqlQuery&) = delete;
    SqlQuery& operator=(const SqlQuery&) = delete;

    // The statement text. Each entry is sent followed by CR LF; an entry may hold line breaks
    // of its own, which are sent as they stand.
    QStringList lines;
    void setText(const QString& text);  // replaces lines by those of text

    // Runs the statement and fetches every row of its first result that has columns; later
    // results are read to their end so that their errors surface here.
    void open();
    void close();
    // Runs the statement and reads no rows.
    void execute();

    bool active() const { return active_; }
    qsizetype recordCount() const { return rows_.rowCount(); }
    qsizetype fieldCount() const { return rows_.columnCount(); }
    const std::vector<ColumnInfo>& columns() const { return rows_.columns(); }
    // A column of the current row; a closed query or one past its last row reads NULLs.
    Field fields(qsizetype index) const;
    // The column of the current row named column (letter case aside, as the server compares
    // names), or fallback when it is NULL or there is no current row. A name the result lacks, or
    // holds more than once, throws DatabaseError: the caller's statement and reading disagree.
    template <ColumnValue T>
    T get(QStringView column, T fallback) const;
    bool eof() const { return current_ >= rows_.rowCount(); }
    void first() { current_ = 0; }
    void next() {
        if (!eof()) ++current_;
    }

    // Hands the fetched rows over and closes the query.
    RowBuffer takeRows();

    SqlSession* session() const { return session_; }
    // The text as the server receives it: every entry followed by CR LF.
    QString statementText() const;

private:
    friend class SqlSession;
    explicit SqlQuery(SqlSession* session) : session_(session) {}
    void addSignature();
    // Throws DatabaseError for a name the result lacks or repeats.
    qsizetype columnIndex(QStringView column) const;
    void removeSignature();

    SqlSession* session_ = nullptr;
    bool signatureAdded_ = false;
    bool active_ = false;
    RowBuffer rows_;
    qsizetype current_ = 0;
};

}  // namespace korvitan::db
