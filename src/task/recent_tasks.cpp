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
    explicit ZaznamItem(TZaznam zaznam) : QListWidgetItem(zaznam.toStr()), zaznam_(std::move(zaznam)) {}
    const TZaznam& Zaznam() const { return zaznam_; }

private:
    TZaznam zaznam_;
};

}  // namespace

TZaznam::TZaznam(QString aZCisloZakazky, QString aZnazev, QString aKZRegCis, QString aKZnazev1, qint32 aKZID,
                 qint32 aCOCisloOrg, QString aCOnazev, QString aSCislo, QString aSnazev, QString aNOcislo,
                 QString aNONazev, qint32 aGTypCinnosti, QString aGNazevCinnosti, QString aPoznamka)
    : ZCisloZakazky(std::move(aZCisloZakazky)),
      Znazev(std::move(aZnazev)),
      KZRegCis(std::move(aKZRegCis)),
      KZnazev1(std::move(aKZnazev1)),
      COnazev(std::move(aCOnazev)),
      SCislo(std::move(aSCislo)),
      Snazev(std::move(aSnazev)),
      NOcislo(std::move(aNOcislo)),
      NONazev(std::move(aNONazev)),
      GNazevCinnosti(std::move(aGNazevCinnosti)),
      Poznamka(std::move(aPoznamka)),
      COCisloOrg(aCOCisloOrg),
      GTypCinnosti(aGTypCinnosti),
      KZID(aKZID) {}

QString TZaznam::toStr() const {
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

QString RecentTasksStatement() {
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

QString ActivityName(const QStringList& aTypyCinnosti, qint32 aCode) {
    const QString prefix = QString::number(aCode) + u'=';
    for (const QString& entry : aTypyCinnosti)
        if (entry.startsWith(prefix, Qt::CaseInsensitive)) return entry.mid(prefix.size());
    return {};
}

TZaznamyListBox::TZaznamyListBox(QWidget* parent) : QListWidget(parent) {
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
}

void TZaznamyListBox::LoadZaznamy(db::TSQL& sql, const QStringList& aTypyCinnosti) {
    clear();
    const auto fit = qScopeGuard([this] { FitHorizontalExtent(); });
    const std::unique_ptr<db::TSQLQuery> query = sql.CreateQuery();
    query->SQL << RecentTasksStatement();
    query->Open();
    for (; !query->Eof(); query->Next()) {
        const auto text = [&](int i) { return query->Fields(i).AsString(); };
        const qint32 typ = query->Fields(10).AsInteger();
        addItem(new ZaznamItem(TZaznam(text(0), text(1), text(2), text(3), query->Fields(13).AsInteger(),
                                       query->Fields(4).AsInteger(), text(5), text(6), text(7), text(8), text(9),
                                       typ, ActivityName(aTypyCinnosti, typ), WithLfLineBreaks(text(12)))));
    }
}

void TZaznamyListBox::FitHorizontalExtent() {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(item(i)->text()));
    extent_ = widest + 5;
    // Every line as wide as the extent: the view scrolls sideways exactly that far.
    for (int i = 0; i < count(); ++i) item(i)->setSizeHint(QSize(extent_, kLineHeight));
}

const TZaznam* TZaznamyListBox::Zaznam(int row) const {
    const auto* entry = dynamic_cast<const ZaznamItem*>(item(row));
    return entry ? &entry->Zaznam() : nullptr;
}

const TZaznam* TZaznamyListBox::Selected() const {
    const QListWidgetItem* current = currentItem();
    return current && current->isSelected() ? Zaznam(row(current)) : nullptr;
}

}  // namespace korvitan::task
