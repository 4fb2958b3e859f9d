#include "lookup_sql.h"

#include "common/text.h"

namespace korvitan::lookup {

namespace {

QString andPrefix(const QString& filter) {
    return filter.isEmpty() ? QString() : u'(' + filter + QStringLiteral(") AND ");
}

QString likePrefix(const QString& column, const QString& text) {
    // "[" would open a character class, so "[A] F" would find "A Firma"; "[[]" is the bracket itself.
    QString pattern = text;
    pattern.replace(u'[', QStringLiteral("[[]"));
    return column + QStringLiteral(" LIKE ") + nQuotedStr(pattern + u'%');
}

}  // namespace

QString listStatement(const QString& select, const QString& filter, qint32 id, const QString& column,
                      const QString& dataColumn) {
    QString where = filter;
    // Without a column there is nothing the typed text could be compared with; a filter with an
    // empty column name would only make the server reject the statement.
    if (id == 0 && !dataColumn.isEmpty() && !column.isEmpty())
        where = andPrefix(filter) + likePrefix(column, dataColumn);
    if (!where.isEmpty()) where = QStringLiteral(" WHERE ") + where;
    const QString order = column.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + column;
    return select + where + order;
}

QString exactStatement(const QString& select, const QString& filter, const QString& column,
                       const QString& text) {
    return select + QStringLiteral(" WHERE ") + andPrefix(filter) + column + u'=' + nQuotedStr(text);
}

QString prefixStatement(const QString& select, const QString& filter, const QString& column,
                        const QString& text) {
    return select + QStringLiteral(" WHERE ") + andPrefix(filter) + likePrefix(column, text);
}

}  // namespace korvitan::lookup
