#include "journal.h"

#include <cmath>

#include "common/text.h"

namespace korvitan::journal {

namespace {

QString lines(std::initializer_list<QString> parts) {
    QStringList list(parts);
    return list.join(u'\r');
}

QString eventTime(DateTime casVarovaniZmena) {
    return IIF(casVarovaniZmena.value == 0, QStringLiteral("GETDATE()"), nQuotedStr(sqlDateTimeText(casVarovaniZmena)));
}

QString activityOrNull(qint32 code) { return code == -1 ? QStringLiteral("NULL") : QString::number(code); }

// "number - name" of a joined ERP row, empty when the row is missing.
QString objectText(qint32 id, const db::Field& number, const db::Field& name) {
    return IIF(id > 0, number.asString() + QStringLiteral(" - ") + name.asString(), QString());
}

// Notes go out with CR LF line ends (the closing row copies the open row's), whatever the editor
// used: other programs reading the journal rely on them.
QString noteOrNull(const QString& note) { return sqlStrOrNull(withCrLfLineBreaks(note)); }

}  // namespace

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

QString closeOpenTaskStatement(bool dokonceno, const PauseState& pause, DateTime casVarovaniZmena) {
    const QString pausePart =
        pause.casPreruseni.value == 0
            ? QString()
            : QStringLiteral("-DATEDIFF(second, '") + sqlDateTimeText(pause.casPreruseni) + QStringLiteral("', @Ted)");
    // Half a second goes to the even neighbour, as the workstation's rounding does.
    const qint64 pauseSeconds = static_cast<qint64>(std::nearbyint(pause.dobaPreruseni * kSecondsPerDay));
    return lines({
        "/*frMain002*/",
        "DECLARE @Ted datetime ",
        "SET @Ted=" + eventTime(casVarovaniZmena) + " ",
        // One transaction: a link lost before the commit leaves nothing, one lost after it leaves
        // no open row, so running the batch again after a lost reply cannot close the task twice.
        "BEGIN TRANSACTION ",
        "INSERT INTO GTabExtEvidenceUkolu(IDKolegy, Akce, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, "
        "TypCinnosti, Dokonceno, Poznamka, CelkCasS, Autor, DatumPor) ",
        QStringLiteral("  SELECT ID, %1, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, TypCinnosti, %2, Poznamka, "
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

QString startTaskStatement(const Booking& v, DateTime casVarovaniZmena) {
    return lines({
        "/*frMain003*/",
        // Only while no task is open: running it again after a lost reply must not open a second one.
        "IF NOT EXISTS(SELECT ID FROM GTabExtEvidenceUkolu WHERE Autor=SUSER_SNAME() AND IDKolegy IS NULL) ",
        "INSERT INTO GTabExtEvidenceUkolu(Akce, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, TypCinnosti, "
        "Dokonceno, Poznamka, Autor, DatumPor) ",
        QStringLiteral("  VALUES(%1, %2, %3, %4, %5, %6, %7, 0, %8, SUSER_SNAME(), %9)")
            .arg(QString::number(kAkceOpen), sqlIntOrNull(v.idZakazka), sqlIntOrNull(v.idKmenZbozi),
                 sqlIntOrNull(v.idOrg), sqlIntOrNull(v.idStredisko), sqlIntOrNull(v.idProjekt),
                 activityOrNull(v.typCinnosti), noteOrNull(v.poznamka), eventTime(casVarovaniZmena)),
    });
}

QString updateOpenTaskStatement(const Booking& v) {
    return lines({
        "/*frMain004*/",
        QStringLiteral("UPDATE GTabExtEvidenceUkolu SET IDZakazka=%1, IDKmenZbozi=%2, IDOrg=%3, IDStredisko=%4, "
                       "IDNO=%5, TypCinnosti=%6, Poznamka=%7 ")
            .arg(sqlIntOrNull(v.idZakazka), sqlIntOrNull(v.idKmenZbozi), sqlIntOrNull(v.idOrg),
                 sqlIntOrNull(v.idStredisko), sqlIntOrNull(v.idProjekt), activityOrNull(v.typCinnosti),
                 noteOrNull(v.poznamka)),
        "WHERE Autor=SUSER_SNAME() AND IDKolegy IS NULL ",
    });
}

void Journal::createJournalTable() {
    if (!sql_.objectExists(QStringLiteral("GTabExtEvidenceUkolu"))) sql_.execBatch(createJournalTableStatement());
}

OpenTask Journal::loadOpenTask() {
    OpenTask task;
    const std::unique_ptr<db::SqlQuery> q = sql_.createQuery();
    q->SQL << loadOpenTaskStatement();
    q->open();
    if (q->recordCount() > 0) {
        task.id = q->fields(0).asInteger();
        task.casZahajeni = q->fields(1).asVariant().toDateTime();
        task.booking.typCinnosti = varCoalesce(q->fields(2).asVariant(), Variant(-1)).toInt();
        task.booking.idZakazka = q->fields(3).asInteger();
        task.zakazka = objectText(task.booking.idZakazka, q->fields(4), q->fields(5));
        task.booking.idKmenZbozi = q->fields(6).asInteger();
        task.kmenZbozi = objectText(task.booking.idKmenZbozi, q->fields(7), q->fields(8));
        task.booking.idOrg = q->fields(9).asInteger();
        task.organizace = objectText(task.booking.idOrg, q->fields(10), q->fields(11));
        task.booking.idStredisko = q->fields(12).asInteger();
        task.stredisko = objectText(task.booking.idStredisko, q->fields(13), q->fields(14));
        task.booking.idProjekt = q->fields(15).asInteger();
        task.projekt = objectText(task.booking.idProjekt, q->fields(16), q->fields(17));
        task.booking.poznamka = withLfLineBreaks(q->fields(18).asString());
    }
    q->close();
    return task;
}

void Journal::closeOpenTask(bool dokonceno, PauseState& pause, DateTime casVarovaniZmena) {
    try {
        sql_.execBatch(closeOpenTaskStatement(dokonceno, pause, casVarovaniZmena));
    } catch (const db::DatabaseError& e) {
        // An error that aborts the batch leaves its transaction open on the connection, where it
        // would swallow every later write; end it before the error goes on. A lost link took the
        // transaction with it, and connecting again just for this would only delay the error.
        if (sql_.isConnected() && !e.isConnectionLoss()) {
            try {
                sql_.execBatch(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"));
            } catch (const db::DatabaseError&) {  // the first error is the one to report
            }
        }
        throw;
    }
    pause = PauseState{};
}

void Journal::startTask(const Booking& v, PauseState& pause, DateTime& casVarovaniZmena) {
    closeOpenTask(false, pause, casVarovaniZmena);
    sql_.execBatch(startTaskStatement(v, casVarovaniZmena));
    casVarovaniZmena = DateTime();
}

void Journal::updateOpenTask(const Booking& v) { sql_.execBatch(updateOpenTaskStatement(v)); }

}  // namespace korvitan::journal
