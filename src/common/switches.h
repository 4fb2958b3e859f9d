// Command-line switches: /X value, -X value or /Xvalue.
#pragma once

#include <QString>
#include <QStringList>

namespace korvitan {

// Looks for the switch aName among aArgs (the parameters after the program path). The first
// parameter that starts with "/" or "-" and aName (letters A-Z in either case) matches; the value
// is the rest of that parameter, or else the next parameter, trimmed, or else empty. Without a
// match the result is false and aValue keeps what it held.
bool GetSwitchValue(const QString& aName, QString& aValue, const QStringList& aArgs);

// The same over the process's own command line.
bool GetSwitchValue(const QString& aName, QString& aValue);

}  // namespace korvitan
