// The statements of the selection dialog and of the resolution of typed text, composed as text.
// Typed text goes in as an N'...' literal with its apostrophes doubled. In a LIKE pattern "%" and
// "_" typed by the user work as wildcards, as users know them; a "[" is matched as itself.
#pragma once

#include <QString>

namespace korvitan::lookup {

// The dialog's list: aSELECT, then " WHERE " with aWHERE and, when nothing is selected yet
// (aID 0), the typed-text filter aColumn LIKE N'aDataColumn%'; then " ORDER BY " aColumn.
// An empty aColumn gives neither the filter nor the order.
QString ListStatement(const QString& aSELECT, const QString& aWHERE, qint32 aID, const QString& aColumn,
                      const QString& aDataColumn);

// aSELECT WHERE [(aWHERE) AND ]aColumn=N'aText'
QString ExactStatement(const QString& aSELECT, const QString& aWHERE, const QString& aColumn, const QString& aText);

// aSELECT WHERE [(aWHERE) AND ]aColumn LIKE N'aText%'
QString PrefixStatement(const QString& aSELECT, const QString& aWHERE, const QString& aColumn, const QString& aText);

}  // namespace korvitan::lookup
