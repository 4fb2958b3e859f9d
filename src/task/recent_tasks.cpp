/*
 * Reads the user's newest distinct tasks from the journal into a list widget with one item per
 * row. Each item owns its RecentTask, so entry and selected can return the data behind a line.
 * loadRecentTasks clears the list, fills it and then fits the horizontal extent. Fitting sets
 * every item to the widest text's width, so sideways scrolling reaches exactly that far.
 */
#include "recent_tasks.h"

#include <QFontMetrics>
#include <QScopeGuard>

#include "common/text.h"
#include "db/sql_session.h"

namespace korvitan::task {

namespace {

// The height in pixels that fitHorizontalExtent gives each line.
constexpr int kLineHeight = 13;

// The list's item owns its entry, so refilling and destroying the list release them.
class RecentTaskItem : public QListWidgetItem {
public:
    // The base is constructed before task_, so task.text() is read before the move empties task.
    explicit RecentTaskItem(RecentTask task) : QListWidgetItem(task.text()), task_(std::move(task)) {}
    const RecentTask& entry() const { return task_; }

private:
    RecentTask task_;
};

}  // namespace

QString RecentTask::text() const {
    QString s;
    const auto both = [&s](const char16_t* label, const Object& o) {
        // An object is shown when its number or its name is set. A number of 123 with an empty
        // name gives "ZAK: 123" followed by two spaces.
        if (!(o.number + o.name).isEmpty()) s += QString::fromUtf16(label) + o.number + u' ' + o.name + u' ';
    };
    const auto byName = [&s](const char16_t* label, const QString& name) {
        if (!name.isEmpty()) s += QString::fromUtf16(label) + name + u' ';
    };
    both(u"ZAK: ", zakazka);
    both(u"DÍLEC: ", dilec);
    byName(u"ORG: ", organizace);
    byName(u"SKLAD: ", stredisko.name);
    byName(u"PROJEKT: ", projekt.name);
    // The activity is added even when its name is empty. It is followed by two spaces before the
    // note.
    s += QStringLiteral("- ") + typCinnostiName + QStringLiteral("  ");
    if (!poznamka.isEmpty()) s += QStringLiteral("POZN: ") + poznamka;
    return s;
}

QString recentTasksStatement() {
    // Groups the rows by their objects and activity type and keeps each group's highest row ID.
    // The note is fetched from that row, so an entry shows its newest note. The ten groups with
    // the highest IDs are returned.
    static const char16_t* const kLines[] = {
        u"select top 10 w.* ",
        u"  from ",
        u"  (SELECT Z.CisloZakazky, Znazev=Z.nazev, ",
        u"          KZ.RegCis, KZ.nazev1, ",
        u"          CO.CisloOrg, CONazev=CO.nazev, ",
        u"          S.Cislo, S.nazev, ",
        u"          NOCislo=NO.CisloZakazky, NONazev=NO.nazev, ",
        u"          G.TypCinnosti, ID=max(G.ID), Poznamka=(select CONVERT(NVARCHAR(2000),Poznamka) from "
        u"GTabExtEvidenceUkolu where id=max(G.ID)), KZID=KZ.ID /*MAX(CONVERT(NVARCHAR(2000),G.Poznamka))*/ ",
        u"     FROM GTabExtEvidenceUkolu G ",
        u"     LEFT OUTER JOIN TabZakazka Z ON (Z.ID=G.IDZakazka) ",
        u"     LEFT OUTER JOIN TabKmenZbozi KZ ON (KZ.ID=G.IDKmenZbozi) ",
        u"     LEFT OUTER JOIN TabCisOrg CO ON (CO.ID=G.IDOrg) ",
        u"     LEFT OUTER JOIN TabStrom S on (S.ID=G.IDStredisko) ",
        u"     left outer join TabZakazka NO on NO.ID=G.IDNO",
        u"     WHERE G.Akce=10 and G.Autor=SUSER_SNAME()",
        u"     group by Z.CisloZakazky, Z.nazev, ",
        u"              KZ.RegCis, KZ.nazev1, KZ.ID, ",
        u"              CO.CisloOrg, CO.nazev, ",
        u"              S.Cislo, S.nazev, ",
        u"              NO.CisloZakazky, NO.nazev, ",
        u"              G.TypCinnosti) w ",
        u"  order by w.ID desc ",
    };
    QStringList lines;
    for (const char16_t* line : kLines) lines << QString::fromUtf16(line);
    // The CR between lines also serves as whitespace where a line ends without a space, as after
    // the join on IDNO.
    return lines.join(u'\r');
}

RecentTaskList::RecentTaskList(QWidget* parent) : QListWidget(parent) {
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
}

void RecentTaskList::loadRecentTasks(db::SqlSession& sql, const ActivityTypes& typyCinnosti) {
    clear();
    // The guard fits the extent even when the query throws, so a list left empty or partly filled
    // is still sized.
    const auto fit = qScopeGuard([this] { fitHorizontalExtent(); });
    const std::unique_ptr<db::SqlQuery> query = sql.createQuery();
    query->lines << recentTasksStatement();
    query->open();
    for (; !query->eof(); query->next()) {
        // Each text column is read with an empty string as its default.
        const auto text = [&](QStringView column) { return query->get(column, QString()); };
        RecentTask task;
        task.zakazka = {text(u"CisloZakazky"), text(u"Znazev")};
        task.dilec = {text(u"RegCis"), text(u"nazev1")};
        // The identifier and the organisation's number are read with 0 as their default.
        task.idDilec = query->get(u"KZID", 0);
        task.cisloOrg = query->get(u"CisloOrg", 0);
        task.organizace = text(u"CONazev");
        task.stredisko = {text(u"Cislo"), text(u"nazev")};
        task.projekt = {text(u"NOCislo"), text(u"NONazev")};
        task.typCinnosti = query->get(u"TypCinnosti", 0);
        // The activity's name is looked up in the given types rather than read from the query.
        task.typCinnostiName = typyCinnosti.name(task.typCinnosti);
        task.poznamka = withLfLineBreaks(text(u"Poznamka"));
        addItem(new RecentTaskItem(std::move(task)));
    }
}

void RecentTaskList::fitHorizontalExtent() {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(item(i)->text()));
    // The widest text of 300 pixels gives an extent of 305.
    extent_ = widest + 5;
    // Every line as wide as the extent: the view scrolls sideways exactly that far.
    for (int i = 0; i < count(); ++i) item(i)->setSizeHint(QSize(extent_, kLineHeight));
}

const RecentTask* RecentTaskList::entry(int row) const {
    // Qt's item returns null for a row out of range, and dynamic_cast passes that null through.
    // Any item that is not a RecentTaskItem also yields null.
    const auto* entry = dynamic_cast<const RecentTaskItem*>(item(row));
    return entry ? &entry->entry() : nullptr;
}

const RecentTask* RecentTaskList::selected() const {
    const QListWidgetItem* current = currentItem();
    // The current item can remain after the selection is cleared, so it must also be selected.
    return current && current->isSelected() ? entry(row(current)) : nullptr;
}

}  // namespace korvitan::task
