// How a lookup lists and resolves the rows of an ERP table. The statements are composed from it as
// text (see lookup_sql.h).
#pragma once

#include <QList>
#include <QString>

namespace korvitan::lookup {

// A column of the selection dialog; hidden when its caption is empty or its width 0, the others
// sized to their content.
struct Column {
    QString caption;
    int width = 0;
    friend bool operator==(const Column&, const Column&) = default;
};

struct LookupQuery {
    QString select;              // the statement head, the identifier first
    QString where = {};          // the filter; empty for none
    QString column = {};         // the typed text is matched against it and the list ordered by it
    QList<Column> columns = {};  // one per field of select; resolving typed text needs none
    friend bool operator==(const LookupQuery&, const LookupQuery&) = default;
};

}  // namespace korvitan::lookup
