/*
 * Composes the journal's SQL batches as CR-separated text, and Journal sends each one through its
 * session as a single batch. The free functions only build text. loadOpenTask reads the open row
 * back with each booked ERP object joined for its number and name. startTask chains the closing
 * batch and the opening batch.
 */
#include "journal.h"

#include <cmath>

#include "common/text.h"

namespace korvitan::journal {

namespace {

QString lines(std::initializer_list<QString> parts) {
    QStringList list(parts);
    return list.join(u'\r');
}

// Uses the server's GETDATE() when casVarovaniZmena is 0, and otherwise the workstation time
// passed through nQuotedStr; the closing and the opening batch both call it.
QString eventTime(DateTime casVarovaniZmena) {
    return IIF(casVarovaniZmena.value == 0, QStringLiteral("GETDATE()"),
               nQuotedStr(sqlDateTimeText(casVarovaniZmena)));
}

// -1 is the Booking's "no activity" and is written as NULL; any other code, 0 included, is written
// as its number.
QString activityOrNull(qint32 code) { return code == -1 ? QStringLiteral("NULL") : QString::number(code); }

// Notes go out with CR LF line ends (the closing row copies the open row's), whatever the editor
// used: other programs reading the journal rely on them.
QString noteOrNull(const QString& note) { return sqlStrOrNull(withCrLfLineBreaks(note)); }

}  // namespace

// Only a positive id counts, so 0 and negative ids both give an empty text; e.g. id 7 with "120"
// and "Pump" gives "120 - Pump".
QString objectText(qint32 id, const QString& number, const QString& name) {
    return IIF(id > 0, number + QStringLiteral(" - ") + name, QString());
}

// The indexes lead with the columns the statements filter or join on: Autor for the user's rows,
// and IDKolegy for both the open-row test and the closing row's back link.
QString createJournalTableStatement() {
    return lines({
        "CREATE TABLE dbo.GTabExtEvidenceUkolu( ",
        "  ID int IDENTITY (1, 1) NOT NULL, ",
        "  IDKolegy int NULL, ",
        "  Akce int NOT NULL, ",
        "  IDZakazka int NULL, ",
        "  IDKmenZbozi int NULL, ",
        "  IDOrg int NULL, ",
        "  IDStredisko int NULL, ",
        "  IDNO int NULL, ",
        "  TypCinnosti int NULL, ",
        "  Dokonceno bit NULL, ",
        "  Poznamka NText NULL, ",
        "  CelkCasS int NULL, ",
        "  Autor nvarchar(128) NOT NULL, ",
        "  DatumPor datetime NOT NULL, ",
        "  CONSTRAINT PK__GTabExtEvidenceUkolu__ID PRIMARY KEY CLUSTERED (ID) ) ",
        "CREATE INDEX IX__GTabExtEvidenceUkolu__Autor ON GTabExtEvidenceUkolu (Autor) ON [PRIMARY] ",
        "CREATE INDEX IX__GTabExtEvidenceUkolu__IDKolegy ON GTabExtEvidenceUkolu (IDKolegy) ON [PRIMARY] ",
        "CREATE INDEX IX__GTabExtEvidenceUkolu__IDZakazka__IDKmenZbozi__Autor ON GTabExtEvidenceUkolu "
        "(IDZakazka,IDKmenZbozi,Autor) ON [PRIMARY] ",
    });
}

// Every join is LEFT OUTER, so a booked object that is gone from the ERP still leaves the task
// row, with that object's columns NULL.
QString loadOpenTaskStatement() {
    return lines({
        "SELECT G.ID, G.DatumPor, G.TypCinnosti, ",
        "       Z.ID, Z.CisloZakazky, Z.Nazev, ",
        "       KZ.ID, KZ.RegCis, KZ.Nazev1, ",
        "       CO.ID, CO.CisloOrg, CO.Firma, ",
        "       S.ID, S.Cislo, S.Nazev, ",
        "       NO.ID, NO.CisloZakazky, NO.Nazev, G.Poznamka ",
        "  FROM GTabExtEvidenceUkolu G ",
        "    LEFT OUTER JOIN TabZakazka Z ON (Z.ID=G.IDZakazka) ",
        "    LEFT OUTER JOIN TabKmenZbozi KZ ON (KZ.ID=G.IDKmenZbozi) ",
        "    LEFT OUTER JOIN TabCisOrg CO ON (CO.ID=G.IDOrg) ",
        "    LEFT OUTER JOIN TabStrom S on (S.ID=G.IDStredisko) ",
        "    left outer join TabZakazka NO on NO.ID=G.IDNO",
        "  WHERE G.Autor=SUSER_SNAME() AND G.IDKolegy IS NULL",
    });
}

// Net seconds are DATEDIFF from the open row's start to @Ted, minus the finished pauses, minus the
// running pause; e.g. a start 3600 s before @Ted, finished pauses of 600 s and a pause begun 120 s
// before @Ted give 3600-600-120 = 2880.
QString closeOpenTaskStatement(bool dokonceno, const PauseState& pause, DateTime casVarovaniZmena) {
    // With no running pause this part is empty and %4 vanishes, leaving just "-600"; otherwise it
    // appends a second subtraction that the server measures against @Ted.
    const QString pausePart = pause.casPreruseni.value == 0
                                  ? QString()
                                  : QStringLiteral("-DATEDIFF(second, '") +
                                        sqlDateTimeText(pause.casPreruseni) + QStringLiteral("', @Ted)");
    // Half a second goes to the even neighbour, as the workstation's rounding does.
    const qint64 pauseSeconds = static_cast<qint64>(std::nearbyint(pause.dobaPreruseni * kSecondsPerDay));
    // The INSERT ... SELECT writes one closing row per open row found, and none when there is
    // none; the UPDATE then reaches each open row through the closing row whose IDKolegy holds its
    // ID.
    return lines({
        "/*frMain002*/",
        "DECLARE @Ted datetime ",
        "SET @Ted=" + eventTime(casVarovaniZmena) + " ",
        // One transaction: a link lost before the commit leaves nothing, one lost after it leaves
        // no open row, so running the batch again after a lost reply cannot close the task twice.
        "BEGIN TRANSACTION ",
        "INSERT INTO GTabExtEvidenceUkolu(IDKolegy, Akce, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, "
        "TypCinnosti, Dokonceno, Poznamka, CelkCasS, Autor, DatumPor) ",
        QStringLiteral(
            "  SELECT ID, %1, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, TypCinnosti, %2, Poznamka, "
            "DATEDIFF(second, DatumPor, @Ted)-%3%4, SUSER_SNAME(), @Ted ")
            .arg(kAkceClose)
            .arg(dokonceno ? 1 : 0)
            .arg(pauseSeconds)
            .arg(pausePart),
        "    FROM GTabExtEvidenceUkolu ",
        "    WHERE Autor=SUSER_SNAME() AND IDKolegy IS NULL ",
        "UPDATE G SET IDKolegy=GNew.ID ",
        "  FROM GTabExtEvidenceUkolu G ",
        "    INNER JOIN GTabExtEvidenceUkolu GNew ON (GNew.IDKolegy=G.ID) ",
        "  WHERE G.Autor=SUSER_SNAME() AND G.IDKolegy IS NULL ",
        "COMMIT TRANSACTION ",
    });
}

// The multi-argument arg() fills all nine places in one pass, so a note that itself holds "%2" is
// not expanded again; for the same reason the action code goes in as a string.
QString startTaskStatement(const Booking& v, DateTime casVarovaniZmena) {
    return lines({
        "/*frMain003*/",
        // Only while no task is open: running it again after a lost reply must not open a second one.
        "IF NOT EXISTS(SELECT ID FROM GTabExtEvidenceUkolu WHERE Autor=SUSER_SNAME() AND IDKolegy IS NULL) ",
        "INSERT INTO GTabExtEvidenceUkolu(Akce, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, "
        "TypCinnosti, "
        "Dokonceno, Poznamka, Autor, DatumPor) ",
        QStringLiteral("  VALUES(%1, %2, %3, %4, %5, %6, %7, 0, %8, SUSER_SNAME(), %9)")
            .arg(QString::number(kAkceOpen), sqlIntOrNull(v.idZakazka), sqlIntOrNull(v.idKmenZbozi),
                 sqlIntOrNull(v.idOrg), sqlIntOrNull(v.idStredisko), sqlIntOrNull(v.idProjekt),
                 activityOrNull(v.typCinnosti), noteOrNull(v.poznamka), eventTime(casVarovaniZmena)),
    });
}

// Rewrites only the booking columns, so the task keeps its Akce and DatumPor; the one-pass arg()
// keeps a note's own percent signs as typed.
QString updateOpenTaskStatement(const Booking& v) {
    return lines({
        "/*frMain004*/",
        QStringLiteral(
            "UPDATE GTabExtEvidenceUkolu SET IDZakazka=%1, IDKmenZbozi=%2, IDOrg=%3, IDStredisko=%4, "
            "IDNO=%5, TypCinnosti=%6, Poznamka=%7 ")
            .arg(sqlIntOrNull(v.idZakazka), sqlIntOrNull(v.idKmenZbozi), sqlIntOrNull(v.idOrg),
                 sqlIntOrNull(v.idStredisko), sqlIntOrNull(v.idProjekt), activityOrNull(v.typCinnosti),
                 noteOrNull(v.poznamka)),
        "WHERE Autor=SUSER_SNAME() AND IDKolegy IS NULL ",
    });
}

// Creates the table only when no object of that name exists, so running it on each start leaves an
// existing journal as it is.
void Journal::createJournalTable() {
    if (!sql_.objectExists(QStringLiteral("GTabExtEvidenceUkolu")))
        sql_.execBatch(createJournalTableStatement());
}

OpenTask Journal::loadOpenTask() {
    // The SELECT names ID, CisloZakazky and Nazev once per joined table, and its text must stay
    // as the server has always received it; so those columns go by their place, the others by name.
    enum Column : qsizetype {
        TaskId = 0,
        ZakazkaId = 3,
        ZakazkaCislo = 4,
        ZakazkaNazev = 5,
        KmenZboziId = 6,
        OrgId = 9,
        StrediskoId = 12,
        StrediskoNazev = 14,
        ProjektId = 15,
        ProjektCislo = 16,
        ProjektNazev = 17,
    };
    OpenTask task;
    const std::unique_ptr<db::SqlQuery> q = sql_.createQuery();
    q->lines << loadOpenTaskStatement();
    q->open();
    // Only the first row is read; with several open rows for one login, the others are not shown.
    if (q->recordCount() > 0) {
        const auto textAt = [&q](Column column) { return q->fields(column).asString(); };
        const auto textOf = [&q](QStringView column) { return q->get(column, QString()); };
        task.id = q->fields(TaskId).asInteger();
        task.casZahajeni = q->get(u"DatumPor", DateTime());
        // The default -1 is the Booking's "no activity".
        task.booking.typCinnosti = q->get(u"TypCinnosti", -1);
        task.booking.idZakazka = q->fields(ZakazkaId).asInteger();
        task.zakazka = objectText(task.booking.idZakazka, textAt(ZakazkaCislo), textAt(ZakazkaNazev));
        task.booking.idKmenZbozi = q->fields(KmenZboziId).asInteger();
        task.kmenZbozi = objectText(task.booking.idKmenZbozi, textOf(u"RegCis"), textOf(u"Nazev1"));
        task.booking.idOrg = q->fields(OrgId).asInteger();
        task.organizace = objectText(task.booking.idOrg, textOf(u"CisloOrg"), textOf(u"Firma"));
        task.booking.idStredisko = q->fields(StrediskoId).asInteger();
        task.stredisko = objectText(task.booking.idStredisko, textOf(u"Cislo"), textAt(StrediskoNazev));
        task.booking.idProjekt = q->fields(ProjektId).asInteger();
        task.projekt = objectText(task.booking.idProjekt, textAt(ProjektCislo), textAt(ProjektNazev));
        // Turned back to LF, the Booking's form; noteOrNull makes it CR LF again on the next
        // write.
        task.booking.poznamka = withLfLineBreaks(textOf(u"Poznamka"));
    }
    q->close();
    return task;
}

// The pause is reset only after the batch call has returned, so the next task begins with no
// finished or running pause carried over.
void Journal::closeOpenTask(bool dokonceno, PauseState& pause, DateTime casVarovaniZmena) {
    sql_.withRollbackOnError(
        [&] { sql_.execBatch(closeOpenTaskStatement(dokonceno, pause, casVarovaniZmena)); });
    pause = PauseState{};
}

// The old task is closed as not finished before the insert; otherwise the opening batch's IF NOT
// EXISTS would skip the insert while the old row is still open.
void Journal::startTask(const Booking& v, PauseState& pause, DateTime& casVarovaniZmena) {
    closeOpenTask(false, pause, casVarovaniZmena);
    sql_.execBatch(startTaskStatement(v, casVarovaniZmena));
    // Cleared only after both batches, so the closing and the opening row share the given time;
    // later statements fall back to GETDATE().
    casVarovaniZmena = DateTime();
}

void Journal::updateOpenTask(const Booking& v) { sql_.execBatch(updateOpenTaskStatement(v)); }

}  // namespace korvitan::journal
