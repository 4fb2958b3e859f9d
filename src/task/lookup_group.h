// One object of the task entry form: a group box with a number edit and a name edit, the object
// held as an identifier (0 = none). Typing clears the identifier and the other edit, the ellipsis
// button opens the selection dialog, leaving an edit resolves its text.
#pragma once

#include <QGroupBox>
#include <QObject>
#include <QString>

#include <functional>

#include "lookup/lookup_edit.h"
#include "lookup/lookup_query.h"

namespace korvitan::db {
class SqlSession;
}

namespace korvitan::task {

// How one edit of a group lists and resolves its table.
struct LookupEditQueries {
    QString objectName;
    lookup::LookupQuery list;     // the selection dialog's
    lookup::LookupQuery resolve;  // typed text, when the edit is left
    bool formOwnsDialog = false;  // the dialog opens as the form's child
};

// A group as the form declares it.
struct LookupDeclaration {
    QString title;
    QString numberCaption;  // the caption over the number edit
    LookupEditQueries number;
    LookupEditQueries name;
    // Appended to every filter of the group when it is used; none when empty.
    std::function<QString()> narrowing = {};
};

class LookupGroup : public QGroupBox {
    Q_OBJECT
public:
    // Runs an edit's handler, reporting an error it raises.
    using Guard = std::function<void(const std::function<void()>&)>;

    LookupGroup(db::SqlSession& sql, LookupDeclaration declaration, Guard guard, QWidget* parent);

    qint32 id() const { return id_; }
    void setId(qint32 id) { id_ = id; }

    lookup::LookupEdit* numberEdit() const { return number_; }
    lookup::LookupEdit* nameEdit() const { return name_; }

    // What the edits' signals run; usable directly (taking a recent task resolves the numbers).
    void choose(lookup::LookupEdit* edit);
    void resolve(lookup::LookupEdit* edit);

    // Fills both edits without emitting their changed signals.
    void showObject(const QString& number, const QString& name);

signals:
    // The user chose or resolved a row: the group is to be refilled.
    void chosen();

private:
    const LookupEditQueries& queriesOf(const lookup::LookupEdit* edit) const;
    lookup::LookupQuery narrowed(lookup::LookupQuery query) const;
    void connectEdit(lookup::LookupEdit* edit);

    db::SqlSession& sql_;
    const LookupDeclaration declaration_;
    const Guard guard_;
    lookup::LookupEdit* const number_;
    lookup::LookupEdit* const name_;
    qint32 id_ = 0;
    // The edits' connections end with the group's members: the edits, its children, outlive them.
    QObject connections_;
};

}  // namespace korvitan::task
