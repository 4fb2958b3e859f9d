/*
 * Builds the week query and turns its rows into WeekEntry values. One SELECT takes the user's
 * closing rows and any still-running open row. It joins each closing row to its open row for the
 * start date, and joins the booked ERP objects under aliased column names. Because of those
 * aliases, loadWeek can read every field by name.
 */
#include "week_report.h"

#include "common/text.h"

namespace korvitan::journal {

namespace {

// Midnight of the given day as workstation time, between single quotes, ready to paste into the
// statement.
QString dateLiteral(QDate day) {
    return u'\'' + sqlDateTimeText(fromQDateTime(QDateTime(day, QTime(0, 0)))) + u'\'';
}

}  // namespace

// IDZahajeni and Zahajeni give the open row's ID and start for either kind of row. A closing row
// reaches them through IDKolegy and the O join, which matches only closing rows; a running open
// row supplies its own. Open rows that are already closed are left out, so each task appears once.
// E.g. a task opened Sunday 23:00 and closed Monday 01:00 has its closing row dated in the week,
// but its start lies before Monday, so it is not counted.
QString weekReportStatement(QDate monday) {
    const QStringList lines = {
        QStringLiteral("/*frWeek001*/"),
        QStringLiteral("SELECT CASE WHEN G.Akce=%1 THEN G.IDKolegy ELSE G.ID END AS IDZahajeni, ")
            .arg(kAkceClose),
        QStringLiteral("       ISNULL(O.DatumPor, G.DatumPor) AS Zahajeni, G.Akce, G.Dokonceno, "),
        QStringLiteral(
            "       CASE WHEN G.Akce=%1 THEN G.CelkCasS ELSE DATEDIFF(second, G.DatumPor, GETDATE()) END "
            "AS Sekund, ")
            .arg(kAkceClose),
        QStringLiteral("       G.TypCinnosti, "),
        QStringLiteral("       Z.ID AS ZakazkaID, Z.CisloZakazky AS ZakazkaCislo, Z.Nazev AS ZakazkaNazev, "),
        QStringLiteral("       KZ.ID AS DilecID, KZ.RegCis, KZ.Nazev1, "),
        QStringLiteral("       CO.ID AS OrgID, CO.CisloOrg, CO.Firma, "),
        QStringLiteral("       S.ID AS StrediskoID, S.Cislo AS StrediskoCislo, S.Nazev AS StrediskoNazev, "),
        QStringLiteral(
            "       NO.ID AS ProjektID, NO.CisloZakazky AS ProjektCislo, NO.Nazev AS ProjektNazev "),
        QStringLiteral("  FROM GTabExtEvidenceUkolu G "),
        QStringLiteral("    LEFT OUTER JOIN GTabExtEvidenceUkolu O ON (O.ID=G.IDKolegy AND G.Akce=%1) ")
            .arg(kAkceClose),
        QStringLiteral("    LEFT OUTER JOIN TabZakazka Z ON (Z.ID=G.IDZakazka) "),
        QStringLiteral("    LEFT OUTER JOIN TabKmenZbozi KZ ON (KZ.ID=G.IDKmenZbozi) "),
        QStringLiteral("    LEFT OUTER JOIN TabCisOrg CO ON (CO.ID=G.IDOrg) "),
        QStringLiteral("    LEFT OUTER JOIN TabStrom S on (S.ID=G.IDStredisko) "),
        QStringLiteral("    left outer join TabZakazka NO on NO.ID=G.IDNO "),
        QStringLiteral("  WHERE G.Autor=SUSER_SNAME() "),
        QStringLiteral("    AND (G.Akce=%1 OR (G.Akce=%2 AND G.IDKolegy IS NULL)) ")
            .arg(kAkceClose)
            .arg(kAkceOpen),
        // A row cannot close before it opened: the closing row's own date bounds the range from below
        // on the row itself, the start decides the week.
        QStringLiteral("    AND G.DatumPor>=%1 ").arg(dateLiteral(monday)),
        QStringLiteral("    AND ISNULL(O.DatumPor, G.DatumPor)>=%1 AND ISNULL(O.DatumPor, G.DatumPor)<%2")
            .arg(dateLiteral(monday), dateLiteral(monday.addDays(7))),
    };
    return lines.join(u'\r');
}

// Runs the statement and walks the rows from the first one until eof, making one WeekEntry per row
// in the order the server returns them.
std::vector<WeekEntry> loadWeek(db::SqlSession& sql, QDate monday) {
    const std::unique_ptr<db::SqlQuery> q = sql.createQuery();
    q->lines << weekReportStatement(monday);
    q->open();
    std::vector<WeekEntry> week;
    week.reserve(static_cast<size_t>(q->recordCount()));
    const auto text = [&q](QStringView column) { return q->get(column, QString()); };
    for (; !q->eof(); q->next()) {
        WeekEntry e;
        e.openId = q->get(u"IDZahajeni", 0);
        e.start = q->get(u"Zahajeni", DateTime());
        // Any other Akce here belongs to a closing row, so running marks only the open row.
        e.running = q->get(u"Akce", 0) == kAkceOpen;
        e.dokonceno = q->get(u"Dokonceno", false);
        e.seconds = q->get(u"Sekund", qint64{0});
        e.booking.typCinnosti = q->get(u"TypCinnosti", -1);
        e.booking.idZakazka = q->get(u"ZakazkaID", 0);
        e.zakazka = objectText(e.booking.idZakazka, text(u"ZakazkaCislo"), text(u"ZakazkaNazev"));
        e.booking.idKmenZbozi = q->get(u"DilecID", 0);
        e.kmenZbozi = objectText(e.booking.idKmenZbozi, text(u"RegCis"), text(u"Nazev1"));
        e.booking.idOrg = q->get(u"OrgID", 0);
        e.organizace = objectText(e.booking.idOrg, text(u"CisloOrg"), text(u"Firma"));
        e.booking.idStredisko = q->get(u"StrediskoID", 0);
        e.stredisko = objectText(e.booking.idStredisko, text(u"StrediskoCislo"), text(u"StrediskoNazev"));
        e.booking.idProjekt = q->get(u"ProjektID", 0);
        e.projekt = objectText(e.booking.idProjekt, text(u"ProjektCislo"), text(u"ProjektNazev"));
        week.push_back(std::move(e));
    }
    q->close();
    return week;
}

}  // namespace korvitan::journal
