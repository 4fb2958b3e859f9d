#include "lookup_pair.h"

#include "db/sql_session.h"
#include "lookup/prenostvurce.h"

namespace korvitan::task {

using lookup::TComboEditHE;
using lookup::TPrenostvurce;

namespace {

QString Ask(const std::function<QString()>& f) { return f ? f() : QString(); }

}  // namespace

LookupPair::LookupPair(db::TSQL& sql, qint32& id, TComboEditHE* number, TComboEditHE* name,
                       LookupEditSpec numberSpec, LookupEditSpec nameSpec, QWidget* form, Hooks hooks)
    : sql_(sql),
      id_(id),
      number_(number),
      name_(name),
      numberSpec_(std::move(numberSpec)),
      nameSpec_(std::move(nameSpec)),
      form_(form),
      hooks_(std::move(hooks)) {
    for (TComboEditHE* edit : {number_, name_}) {
        edit->OnChange = [this](QObject* sender) { hooks_.guarded([&] { Change(sender); }); };
        edit->OnButtonClick = [this, edit](QObject*) { hooks_.guarded([&] { ButtonClick(edit); }); };
        edit->OnExit = [this, edit](QObject*) { hooks_.guarded([&] { Exit(edit); }); };
    }
}

const LookupEditSpec& LookupPair::SpecOf(const TComboEditHE* edit) const {
    return edit == number_ ? numberSpec_ : nameSpec_;
}

void LookupPair::Change(QObject* sender) { TPrenostvurce::OnChange(id_, sender, number_, name_, nullptr); }

void LookupPair::ButtonClick(TComboEditHE* edit) {
    const LookupEditSpec& s = SpecOf(edit);
    if (TPrenostvurce::OnButton(sql_, id_, s.buttonHead, Ask(s.buttonWhere), s.captions, s.sizes, s.buttonColumn,
                                edit->text(), s.formOwnsDialog ? form_ : nullptr))
        hooks_.chosen();
}

void LookupPair::Exit(TComboEditHE* edit) {
    const LookupEditSpec& s = SpecOf(edit);
    if (TPrenostvurce::OnExit(sql_, id_, s.exitSelect, Ask(s.exitWhere), s.exitColumn, edit)) hooks_.chosen();
}

void LookupPair::Show(const QString& number, const QString& name) {
    lookup::SetTextNoChange(number_, number);
    lookup::SetTextNoChange(name_, name);
}

}  // namespace korvitan::task
