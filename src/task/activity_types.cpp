/*
 * Parses "code=name" lines into an ordered list of entries and looks names and codes up in it by
 * linear search. fromIniSection builds an unsorted instance only to get its names. It sorts them
 * with a case-insensitive QCollator and rebuilds the entries, fetching each code again from the
 * raw lines through getNameOfValue.
 */
#include "activity_types.h"

#include <QCollator>

#include <algorithm>

#include "common/text.h"

namespace korvitan::task {

ActivityTypes::ActivityTypes(const QStringList& entries) {
    for (const QString& entry : entries) {
        // Text before the first "=" is the code and the rest is the name; without "=", eq is -1,
        // so the code is empty and mid(0) keeps the whole line as the name.
        const qsizetype eq = entry.indexOf(u'=');
        entries_.append({eq < 0 ? QString() : entry.left(eq), entry.mid(eq + 1)});
    }
}

ActivityTypes ActivityTypes::fromIniSection(const QStringList& entries) {
    const ActivityTypes written(entries);
    QStringList names = written.names();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), collator);
    ActivityTypes sorted;
    // A name's code is that of its first entry, so equal names share it.
    for (const QString& name : names) sorted.entries_.append({getNameOfValue(entries, name), name});
    return sorted;
}

QStringList ActivityTypes::names() const {
    QStringList names;
    for (const Entry& e : entries_) names << e.name;
    return names;
}

QString ActivityTypes::name(qint32 code) const {
    // Codes are compared as text, so a stored "012" or " 12" never matches 12.
    const QString text = QString::number(code);
    for (const Entry& e : entries_)
        if (e.code == text) return e.name;
    return {};
}

qint32 ActivityTypes::code(const QString& name) const {
    for (const Entry& e : entries_) {
        // The stored name is trimmed but the argument is not; the first name that matches decides,
        // even when its code is no number.
        if (trim(e.name) != name) continue;
        bool ok = false;
        const qint32 code = e.code.toInt(&ok);
        return ok ? code : -1;
    }
    return -1;
}

}  // namespace korvitan::task
