/*
 * Ties a number edit and a name edit to one identifier held by reference. Each edit's change,
 * button and leave signals run change, buttonClick and exit through the guarded hook. A chosen or
 * resolved row writes the identifier and calls the chosen hook. The list and resolve queries both
 * pass through narrowed first, so the extra filter applies to both.
 */
#include "lookup_pair.h"

#include "db/sql_session.h"
#include "lookup/selection_dialog.h"

namespace korvitan::task {

using lookup::LookupEdit;
using lookup::SelectionDialog;

LookupPair::LookupPair(db::SqlSession& sql, qint32& id, LookupEdit* number, LookupEdit* name,
                       LookupEditSpec numberSpec, LookupEditSpec nameSpec, QWidget* form, Hooks hooks)
    : sql_(sql),
      id_(id),
      number_(number),
      name_(name),
      numberSpec_(std::move(numberSpec)),
      nameSpec_(std::move(nameSpec)),
      form_(form),
      hooks_(std::move(hooks)) {
    // The connections take connections_ as their context object, so they end when the pair is
    // destroyed even though the edits live on.
    for (LookupEdit* edit : {number_, name_}) {
        QObject::connect(edit, &LookupEdit::changed, &connections_,
                         [this, edit] { hooks_.guarded([&] { change(edit); }); });
        QObject::connect(edit, &LookupEdit::buttonClicked, &connections_,
                         [this, edit] { hooks_.guarded([&] { buttonClick(edit); }); });
        QObject::connect(edit, &LookupEdit::left, &connections_,
                         [this, edit] { hooks_.guarded([&] { exit(edit); }); });
    }
}

const LookupEditSpec& LookupPair::specOf(const LookupEdit* edit) const {
    // Any edit other than number_ gets the name spec.
    return edit == number_ ? numberSpec_ : nameSpec_;
}

lookup::LookupQuery LookupPair::narrowed(lookup::LookupQuery query) const {
    // The narrowing text is appended to where exactly as returned; an empty hook adds nothing.
    if (hooks_.narrowing) query.where += hooks_.narrowing();
    return query;
}

void LookupPair::change(const LookupEdit* edit) {
    SelectionDialog::forgetObject(id_, edit, {number_, name_});
}

void LookupPair::buttonClick(LookupEdit* edit) {
    const LookupEditSpec& s = specOf(edit);
    const std::optional<qint32> chosen =
        SelectionDialog::choose(sql_, narrowed(s.list), id_, edit->text(),
                                s.formOwnsDialog ? form_ : nullptr);
    // When no row comes back, id_ stays unchanged and the refill is skipped.
    if (!chosen) return;
    id_ = *chosen;
    hooks_.chosen();
}

void LookupPair::exit(LookupEdit* edit) {
    const std::optional<qint32> resolved =
        SelectionDialog::resolve(sql_, narrowed(specOf(edit).resolve), id_, edit);
    if (!resolved) return;
    id_ = *resolved;
    hooks_.chosen();
}

void LookupPair::show(const QString& number, const QString& name) {
    number_->setTextSilently(number);
    name_->setTextSilently(name);
}

}  // namespace korvitan::task
