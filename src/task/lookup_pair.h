// One object of the task entry form shown in a pair of lookup edits (number and name) and held
// as an identifier (0 = none): typing clears the identifier and the other edit, the ellipsis
// button opens the selection dialog, leaving an edit resolves its text.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "lookup/lookup_edit.h"

class QWidget;

namespace korvitan::db {
class SqlSession;
}

namespace korvitan::task {

// How one edit of a pair lists and resolves its table.
struct LookupEditSpec {
    QString buttonHead;                    // the dialog's statement head, identifier first
    std::function<QString()> buttonWhere;  // the dialog's filter; asked at each click
    QStringList captions;
    QList<int> sizes;
    QString buttonColumn;  // filtered by the typed text and ordered by
    QString exitSelect;    // the resolving statement head
    std::function<QString()> exitWhere;
    QString exitColumn;
    bool formOwnsDialog = false;
};

class LookupPair {
public:
    struct Hooks {
        // The pair's refill once the user chose or resolved a row.
        std::function<void()> chosen;
        // Runs an event handler of an edit, reporting an error it raises.
        std::function<void(const std::function<void()>&)> guarded;
    };

    LookupPair(db::SqlSession& sql, qint32& id, lookup::LookupEdit* number, lookup::LookupEdit* name,
               LookupEditSpec numberSpec, LookupEditSpec nameSpec, QWidget* form, Hooks hooks);

    lookup::LookupEdit* number() const { return number_; }
    lookup::LookupEdit* name() const { return name_; }

    // The handlers as the edits run them; usable directly (the recent-tasks list runs exit).
    void change(QObject* sender);
    void buttonClick(lookup::LookupEdit* edit);
    void exit(lookup::LookupEdit* edit);

    // Fills both edits without running the change handler.
    void show(const QString& number, const QString& name);

private:
    const LookupEditSpec& specOf(const lookup::LookupEdit* edit) const;

    db::SqlSession& sql_;
    qint32& id_;
    lookup::LookupEdit* number_;
    lookup::LookupEdit* name_;
    LookupEditSpec numberSpec_, nameSpec_;
    QWidget* form_;
    Hooks hooks_;
};

}  // namespace korvitan::task
