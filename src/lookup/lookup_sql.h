// The statements of the selection dialog and of the resolution of typed text, composed as text.
// Typed text goes in as an N'...' literal with its apostrophes doubled. In a LIKE pattern "%" and
// "_" typed by the user work as wildcards, as users know them; a "[" is matched as itself.
#pragma once

#include <QString>

namespace korvitan::lookup {

// The dialog's list: select, then " WHERE " with where and, when nothing is selected yet
// (id 0), the typed-text filter column LIKE N'dataColumn%'; then " ORDER BY " column.
// An empty column gives neither the filter nor the order.
QString listStatement(const QString& select, const QString& where, qint32 id, const QString& column,
                      const QString& dataColumn);

// select WHERE [(where) AND ]column=N'text'
QString exactStatement(const QString& select, const QString& where, const QString& column,
                       const QString& text);

// select WHERE [(where) AND ]column LIKE N'text%'
QString prefixStatement(const QString& select, const QString& where, const QString& column,
                        const QString& text);

}  // namespace korvitan::lookup
