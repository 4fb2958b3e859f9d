#include "recent_tasks.h"

#include <QFontMetrics>
#include <QScopeGuard>

#include "common/text.h"
#include "db/sql_session.h"

namespace korvitan::task {

namespace {

constexpr int kLineHeight = 13;

// The list's item owns its entry, so refilling and destroying the list release them.
class ZaznamItem : public QListWidgetItem {
public:
    explicit ZaznamItem(RecentTask zaznam) : QListWidgetItem(zaznam.text()), zaznam_(std::move(zaznam)) {}
    const RecentTask& entry() const { return zaznam_; }

private:
    RecentTask zaznam_;
};

}  // namespace

RecentTask::RecentTask(QString zCisloZakazky, QString znazev, QString kzRegCis, QString kZnazev1, qint32 kzid,
                 qint32 coCisloOrg, QString cOnazev, QString sCislo, QString snazev, QString nOcislo,
                 QString noNazev, qint32 gTypCinnosti, QString gNazevCinnosti, QString poznamka)
    : ZCisloZakazky(std::move(zCisloZakazky)),
      Znazev(std::move(znazev)),
      KZRegCis(std::move(kzRegCis)),
      KZnazev1(std::move(kZnazev1)),
      COnazev(std::move(cOnazev)),
      SCislo(std::move(sCislo)),
      Snazev(std::move(snazev)),
      NOcislo(std::move(nOcislo)),
      NONazev(std::move(noNazev)),
      GNazevCinnosti(std::move(gNazevCinnosti)),
      Poznamka(std::move(poznamka)),
      COCisloOrg(coCisloOrg),
      GTypCinnosti(gTypCinnosti),
      KZID(kzid) {}

QString RecentTask::text() const {
    QString s;
    if (!(ZCisloZakazky + Znazev).isEmpty()) s += QStringLiteral("ZAK: ") + ZCisloZakazky + u' ' + Znazev + u' ';
    if (!(KZRegCis + KZnazev1).isEmpty()) s += QStringLiteral("DÍLEC: ") + KZRegCis + u' ' + KZnazev1 + u' ';
    if (!COnazev.isEmpty()) s += QStringLiteral("ORG: ") + COnazev + u' ';
    if (!Snazev.isEmpty()) s += QStringLiteral("SKLAD: ") + Snazev + u' ';
    if (!NONazev.isEmpty()) s += QStringLiteral("PROJEKT: ") + NONazev + u' ';
    s += QStringLiteral("- ") + GNazevCinnosti + QStringLiteral("  ");
    if (!Poznamka.isEmpty()) s += QStringLiteral("POZN: ") + Poznamka;
    return s;
}

QString recentTasksStatement() {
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
    const auto fit = qScopeGuard([this] { fitHorizontalExtent(); });
    const std::unique_ptr<db::SqlQuery> query = sql.createQuery();
    query->SQL << recentTasksStatement();
    query->open();
    for (; !query->eof(); query->next()) {
        const auto text = [&](int i) { return query->fields(i).asString(); };
        const qint32 typ = query->fields(10).asInteger();
        addItem(new ZaznamItem(RecentTask(text(0), text(1), text(2), text(3), query->fields(13).asInteger(),
                                       query->fields(4).asInteger(), text(5), text(6), text(7), text(8), text(9),
                                       typ, typyCinnosti.name(typ), withLfLineBreaks(text(12)))));
    }
}

void RecentTaskList::fitHorizontalExtent() {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(item(i)->text()));
    extent_ = widest + 5;
    // Every line as wide as the extent: the view scrolls sideways exactly that far.
    for (int i = 0; i < count(); ++i) item(i)->setSizeHint(QSize(extent_, kLineHeight));
}

const RecentTask* RecentTaskList::entry(int row) const {
    const auto* entry = dynamic_cast<const ZaznamItem*>(item(row));
    return entry ? &entry->entry() : nullptr;
}

const RecentTask* RecentTaskList::selected() const {
    const QListWidgetItem* current = currentItem();
    return current && current->isSelected() ? entry(row(current)) : nullptr;
}

}  // namespace korvitan::task
