/*
 * Finds a command-line switch and its value. getSwitchValue walks the parameters in order,
 * startsWithSwitch tests the leading "/" or "-" and the name with ASCII letters folded, and the
 * value comes from the rest of that parameter or the next one.
 */
#include "switches.h"

#include <QCoreApplication>

#include "text.h"

namespace korvitan {

namespace {

// Only A-Z fold; other letters must match exactly.
QChar asciiUpper(QChar c) { return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c; }

// Only a prefix is compared, so for the name "D" the parameter "/DB" matches with the value "B".
bool startsWithSwitch(const QString& arg, const QString& name) {
    if (arg.size() < name.size() + 1) return false;
    if (arg[0] != u'/' && arg[0] != u'-') return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (asciiUpper(arg[i + 1]) != asciiUpper(name[i])) return false;
    return true;
}

}  // namespace

bool getSwitchValue(const QString& switchName, QString& value, const QStringList& args) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!startsWithSwitch(arg, switchName)) continue;
        if (arg.size() > switchName.size() + 1)
            value = trim(arg.mid(switchName.size() + 1));
        else if (i + 1 < args.size())
            value = trim(args[i + 1]);
        else
            value.clear();
        return true;
    }
    return false;
}

bool getSwitchValue(const QString& switchName, QString& value) {
    // mid(1) drops the program path, which arguments() puts first.
    return getSwitchValue(switchName, value, QCoreApplication::arguments().mid(1));
}

}  // namespace korvitan
