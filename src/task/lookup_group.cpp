/*
 * A group box with a number edit and a name edit that together pick one object from the database.
 * Each edit's change, button click and leaving are routed through guard_. A change forgets the
 * identifier and empties the other edit. The button opens SelectionDialog::choose and leaving
 * tries SelectionDialog::resolve, both with that edit's own queries and the declaration's
 * narrowing appended. A new identifier goes into id_ and is announced by chosen(); showObject sets
 * both texts silently.
 */
#include "lookup_group.h"

#include <QGridLayout>
#include <QLabel>

#include "db/sql_session.h"
#include "lookup/selection_dialog.h"

namespace korvitan::task {

using lookup::LookupEdit;
using lookup::SelectionDialog;

// The base takes the title before declaration is moved into declaration_, and from then on the
// body has to read declaration_, not the moved-from parameter.
LookupGroup::LookupGroup(db::SqlSession& sql, LookupDeclaration declaration, Guard guard, QWidget* parent)
    : QGroupBox(declaration.title, parent),
      sql_(sql),
      declaration_(std::move(declaration)),
      guard_(std::move(guard)),
      number_(new LookupEdit(this)),
      name_(new LookupEdit(this)) {
    // "Číslo" over the narrow number edit, "Název" over the name edit.
    auto* numberLabel = new QLabel(declaration_.numberCaption, this);
    auto* nameLabel = new QLabel(QStringLiteral("Název"), this);
    number_->setObjectName(declaration_.number.objectName);
    name_->setObjectName(declaration_.name.objectName);
    number_->setFixedWidth(155);
    numberLabel->setBuddy(number_);
    nameLabel->setBuddy(name_);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setVerticalSpacing(1);
    grid->addWidget(numberLabel, 0, 0);
    grid->addWidget(nameLabel, 0, 1);
    grid->addWidget(number_, 1, 0);
    grid->addWidget(name_, 1, 1);
    grid->setColumnStretch(1, 1);
    connectEdit(number_);
    connectEdit(name_);
}

void LookupGroup::connectEdit(LookupEdit* edit) {
    // connections_ is the context object, so these connections end when it is destroyed.
    connect(edit, &LookupEdit::changed, &connections_, [this, edit] {
        guard_([&] { SelectionDialog::forgetObject(id_, edit, {number_, name_}); });
    });
    connect(edit, &LookupEdit::buttonClicked, &connections_, [this, edit] { guard_([&] { choose(edit); }); });
    connect(edit, &LookupEdit::left, &connections_, [this, edit] { guard_([&] { resolve(edit); }); });
}

const LookupEditQueries& LookupGroup::queriesOf(const LookupEdit* edit) const {
    // Any edit other than number_ uses the name queries.
    return edit == number_ ? declaration_.number : declaration_.name;
}

lookup::LookupQuery LookupGroup::narrowed(lookup::LookupQuery query) const {
    // The narrowing is called on every lookup, so its condition can depend on state at the moment
    // the lookup runs.
    if (declaration_.narrowing) query.where += declaration_.narrowing();
    return query;
}

void LookupGroup::choose(LookupEdit* edit) {
    const LookupEditQueries& queries = queriesOf(edit);
    const std::optional<qint32> chosenId = SelectionDialog::choose(
        sql_, narrowed(queries.list), id_, edit->text(), queries.formOwnsDialog ? window() : nullptr);
    // Back, or no row chosen: id_ stays as it was and chosen() is not emitted.
    if (!chosenId) return;
    id_ = *chosenId;
    emit chosen();
}

void LookupGroup::resolve(LookupEdit* edit) {
    const std::optional<qint32> resolved =
        SelectionDialog::resolve(sql_, narrowed(queriesOf(edit).resolve), id_, edit);
    if (!resolved) return;
    id_ = *resolved;
    emit chosen();
}

void LookupGroup::showObject(const QString& number, const QString& name) {
    number_->setTextSilently(number);
    name_->setTextSilently(name);
}

}  // namespace korvitan::task
