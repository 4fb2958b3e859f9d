#include "lookup_sql.h"

#include "common/text.h"

namespace korvitan::lookup {

namespace {

QString AndPrefix(const QString& aWHERE) {
    return aWHERE.isEmpty() ? QString() : u'(' + aWHERE + QStringLiteral(") AND ");
}

QString LikePrefix(const QString& column, const QString& text) {
    // "[" would open a character class, so "[A] F" would find "A Firma"; "[[]" is the bracket itself.
    QString pattern = text;
    pattern.replace(u'[', QStringLiteral("[[]"));
    return column + QStringLiteral(" LIKE ") + nQuotedStr(pattern + u'%');
}

}  // namespace

QString listStatement(const QString& select, const QString& aWHERE, qint32 id, const QString& column,
                      const QString& dataColumn) {
    QString where = aWHERE;
    // Without a column there is nothing the typed text could be compared with; a filter with an
    // empty column name would only make the server reject the statement.
    if (id == 0 && !dataColumn.isEmpty() && !column.isEmpty())
        where = AndPrefix(aWHERE) + LikePrefix(column, dataColumn);
    if (!where.isEmpty()) where = QStringLiteral(" WHERE ") + where;
    const QString order = column.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + column;
    return select + where + order;
}

QString exactStatement(const QString& select, const QString& aWHERE, const QString& column,
                       const QString& text) {
    return select + QStringLiteral(" WHERE ") + AndPrefix(aWHERE) + column + u'=' + nQuotedStr(text);
}

QString prefixStatement(const QString& select, const QString& aWHERE, const QString& column,
                        const QString& text) {
    return select + QStringLiteral(" WHERE ") + AndPrefix(aWHERE) + LikePrefix(column, text);
}

}  // namespace korvitan::lookup
