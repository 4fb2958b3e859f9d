// Command-line switches: /X value, -X value or /Xvalue.
#pragma once

#include <QString>
#include <QStringList>

namespace korvitan {

// Looks for the switch name among args (the parameters after the program path). The first
// parameter that starts with "/" or "-" and name (letters A-Z in either case) matches; the value
// is the rest of that parameter, or else the next parameter, trimmed, or else empty. Without a
// match the result is false and value keeps what it held.
bool getSwitchValue(const QString& name, QString& value, const QStringList& args);

// The same over the process's own command line.
bool getSwitchValue(const QString& name, QString& value);

}  // namespace korvitan
