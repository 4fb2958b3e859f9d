#include "lookup_sql.h"

#include "common/text.h"

namespace korvitan::lookup {

namespace {

QString AndPrefix(const QString& aWHERE) {
    return aWHERE.isEmpty() ? QString() : u'(' + aWHERE + QStringLiteral(") AND ");
}

QString LikePrefix(const QString& aColumn, const QString& aText) {
    // "[" would open a character class, so "[A] F" would find "A Firma"; "[[]" is the bracket itself.
    QString pattern = aText;
    pattern.replace(u'[', QStringLiteral("[[]"));
    return aColumn + QStringLiteral(" LIKE ") + NQuotedStr(pattern + u'%');
}

}  // namespace

QString ListStatement(const QString& aSELECT, const QString& aWHERE, qint32 aID, const QString& aColumn,
                      const QString& aDataColumn) {
    QString where = aWHERE;
    // Without a column there is nothing the typed text could be compared with; a filter with an
    // empty column name would only make the server reject the statement.
    if (aID == 0 && !aDataColumn.isEmpty() && !aColumn.isEmpty())
        where = AndPrefix(aWHERE) + LikePrefix(aColumn, aDataColumn);
    if (!where.isEmpty()) where = QStringLiteral(" WHERE ") + where;
    const QString order = aColumn.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + aColumn;
    return aSELECT + where + order;
}

QString ExactStatement(const QString& aSELECT, const QString& aWHERE, const QString& aColumn, const QString& aText) {
    return aSELECT + QStringLiteral(" WHERE ") + AndPrefix(aWHERE) + aColumn + u'=' + NQuotedStr(aText);
}

QString PrefixStatement(const QString& aSELECT, const QString& aWHERE, const QString& aColumn, const QString& aText) {
    return aSELECT + QStringLiteral(" WHERE ") + AndPrefix(aWHERE) + LikePrefix(aColumn, aText);
}

}  // namespace korvitan::lookup
