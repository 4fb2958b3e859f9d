#include "lookup_pair.h"

#include "db/sql_session.h"
#include "lookup/selection_dialog.h"

namespace korvitan::task {

using lookup::LookupEdit;
using lookup::SelectionDialog;

namespace {

QString Ask(const std::function<QString()>& f) { return f ? f() : QString(); }

}  // namespace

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
    for (LookupEdit* edit : {number_, name_}) {
        edit->onChange = [this](QObject* sender) { hooks_.guarded([&] { change(sender); }); };
        edit->OnButtonClick = [this, edit](QObject*) { hooks_.guarded([&] { buttonClick(edit); }); };
        edit->onExit = [this, edit](QObject*) { hooks_.guarded([&] { exit(edit); }); };
    }
}

const LookupEditSpec& LookupPair::specOf(const LookupEdit* edit) const {
    return edit == number_ ? numberSpec_ : nameSpec_;
}

void LookupPair::change(QObject* sender) { SelectionDialog::onChange(id_, sender, number_, name_, nullptr); }

void LookupPair::buttonClick(LookupEdit* edit) {
    const LookupEditSpec& s = specOf(edit);
    if (SelectionDialog::onButton(sql_, id_, s.buttonHead, Ask(s.buttonWhere), s.captions, s.sizes, s.buttonColumn,
                                edit->text(), s.formOwnsDialog ? form_ : nullptr))
        hooks_.chosen();
}

void LookupPair::exit(LookupEdit* edit) {
    const LookupEditSpec& s = specOf(edit);
    if (SelectionDialog::onExit(sql_, id_, s.exitSelect, Ask(s.exitWhere), s.exitColumn, edit)) hooks_.chosen();
}

void LookupPair::show(const QString& number, const QString& name) {
    lookup::setTextNoChange(number_, number);
    lookup::setTextNoChange(name_, name);
}

}  // namespace korvitan::task
