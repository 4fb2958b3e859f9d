// The activity types a user books to: the "code=name" entries of his Korvitan.ini section
// [TypyCinnosti_<n>], offered sorted by name.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvitan::task {

class ActivityTypes {
public:
    ActivityTypes() = default;
    // The entries in the order given; an entry without "=" is a name without a code.
    explicit ActivityTypes(const QStringList& entries);
    // The section's entries sorted by name as the workstation's locale sorts them (Czech puts
    // "ch" after "h"), case-insensitively; equal names keep their order.
    static ActivityTypes fromIniSection(const QStringList& entries);

    bool isEmpty() const { return entries_.isEmpty(); }
    QStringList names() const;
    // The name of the entry with the code; empty when none has it.
    QString name(qint32 code) const;
    // The code of the first entry of the name (blanks around a stored name do not count);
    // -1 when none has the name or its code is no number.
    qint32 code(const QString& name) const;

private:
    struct Entry {
        QString code;  // as written: a code that is no number can be offered but books nothing
        QString name;
    };
    QList<Entry> entries_;
};

}  // namespace korvitan::task
