#include "switches.h"

#include <QCoreApplication>

#include "text.h"

namespace korvitan {

namespace {

// Only A-Z fold; other letters must match exactly.
QChar asciiUpper(QChar c) { return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c; }

bool startsWithSwitch(const QString& arg, const QString& name) {
    if (arg.size() < name.size() + 1) return false;
    if (arg[0] != u'/' && arg[0] != u'-') return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (asciiUpper(arg[i + 1]) != asciiUpper(name[i])) return false;
    return true;
}

}  // namespace

bool GetSwitchValue(const QString& aName, QString& aValue, const QStringList& aArgs) {
    for (qsizetype i = 0; i < aArgs.size(); ++i) {
        const QString& arg = aArgs[i];
        if (!startsWithSwitch(arg, aName)) continue;
        if (arg.size() > aName.size() + 1)
            aValue = Trim(arg.mid(aName.size() + 1));
        else if (i + 1 < aArgs.size())
            aValue = Trim(aArgs[i + 1]);
        else
            aValue.clear();
        return true;
    }
    return false;
}

bool GetSwitchValue(const QString& aName, QString& aValue) {
    return GetSwitchValue(aName, aValue, QCoreApplication::arguments().mid(1));
}

}  // namespace korvitan
