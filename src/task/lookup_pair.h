// One object of the task entry form shown in a pair of lookup edits (number and name) and held
// as an identifier (0 = none): typing clears the identifier and the other edit, the ellipsis
// button opens the selection dialog, leaving an edit resolves its text.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "lookup/lookup_edit.h"
#include "lookup/lookup_query.h"

class QWidget;

namespace korvitan::db {
class SqlSession;
}

namespace korvitan::task {

// How one edit of a pair lists and resolves its table.
struct LookupEditSpec {
    lookup::LookupQuery list;     // the selection dialog's
    lookup::LookupQuery resolve;  // typed text, when the edit is left
    bool formOwnsDialog = false;  // the dialog opens as the form's child
};

class LookupPair {
public:
    struct Hooks {
        // The pair's refill once the user chose or resolved a row.
        std::function<void()> chosen;
        // Runs an event handler of an edit, reporting an error it raises.
        std::function<void(const std::function<void()>&)> guarded;
        // Appended to every filter of the pair when it is used; none when empty.
        std::function<QString()> narrowing = {};
    };

    LookupPair(db::SqlSession& sql, qint32& id, lookup::LookupEdit* number, lookup::LookupEdit* name,
               LookupEditSpec numberSpec, LookupEditSpec nameSpec, QWidget* form, Hooks hooks);

    lookup::LookupEdit* number() const { return number_; }
    lookup::LookupEdit* name() const { return name_; }

    // What the edits' signals run; usable directly (the recent-tasks list runs exit).
    void change(const lookup::LookupEdit* edit);
    void buttonClick(lookup::LookupEdit* edit);
    void exit(lookup::LookupEdit* edit);

    // Fills both edits without emitting their changed signals.
    void show(const QString& number, const QString& name);

private:
    const LookupEditSpec& specOf(const lookup::LookupEdit* edit) const;
    lookup::LookupQuery narrowed(lookup::LookupQuery query) const;

    db::SqlSession& sql_;
    qint32& id_;
    lookup::LookupEdit* number_;
    lookup::LookupEdit* name_;
    LookupEditSpec numberSpec_, nameSpec_;
    QWidget* form_;
    Hooks hooks_;
    // The edits' connections end with the pair: the edits, the form's children, outlive it.
    QObject connections_;
};

}  // namespace korvitan::task
