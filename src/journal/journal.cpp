#include "journal.h"

#include <cmath>

#include "common/text.h"

namespace korvitan::journal {

namespace {

QString lines(std::initializer_list<QString> parts) {
    QStringList list(parts);
    return list.join(u'\r');
}

QString eventTime(TDateTime aCasVarovaniZmena) {
    return IIF(aCasVarovaniZmena.value == 0, QStringLiteral("GETDATE()"), NQuotedStr(SQLDateTimeText(aCasVarovaniZmena)));
}

QString activityOrNull(qint32 code) { return code == -1 ? QStringLiteral("NULL") : QString::number(code); }

// "number - name" of a joined ERP row, empty when the row is missing.
QString objectText(qint32 id, const db::Field& number, const db::Field& name) {
    return IIF(id > 0, number.AsString() + QStringLiteral(" - ") + name.AsString(), QString());
}

// Notes go out with CR LF line ends (the closing row copies the open row's), whatever the editor
// used: other programs reading the journal rely on them.
QString noteOrNull(const QString& note) { return SQLStrOrNull(WithCrLfLineBreaks(note)); }

}  // namespace

QString CreateJournalTableStatement() {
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

QString LoadOpenTaskStatement() {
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

QString CloseOpenTaskStatement(bool aDokonceno, const PauseState& pause, TDateTime aCasVarovaniZmena) {
    const QString pausePart =
        pause.gCasPreruseni.value == 0
            ? QString()
            : QStringLiteral("-DATEDIFF(second, '") + SQLDateTimeText(pause.gCasPreruseni) + QStringLiteral("', @Ted)");
    // Half a second goes to the even neighbour, as the workstation's rounding does.
    const qint64 pauseSeconds = static_cast<qint64>(std::nearbyint(pause.gDobaPreruseni * kSecondsPerDay));
    return lines({
        "/*frMain002*/",
        "DECLARE @Ted datetime ",
        "SET @Ted=" + eventTime(aCasVarovaniZmena) + " ",
        // One transaction: a link lost before the commit leaves nothing, one lost after it leaves
        // no open row, so running the batch again after a lost reply cannot close the task twice.
        "BEGIN TRANSACTION ",
        "INSERT INTO GTabExtEvidenceUkolu(IDKolegy, Akce, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, "
        "TypCinnosti, Dokonceno, Poznamka, CelkCasS, Autor, DatumPor) ",
        QStringLiteral("  SELECT ID, %1, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, TypCinnosti, %2, Poznamka, "
                       "DATEDIFF(second, DatumPor, @Ted)-%3%4, SUSER_SNAME(), @Ted ")
            .arg(kAkceClose)
            .arg(aDokonceno ? 1 : 0)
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

QString StartTaskStatement(const TaskValues& v, TDateTime aCasVarovaniZmena) {
    return lines({
        "/*frMain003*/",
        // Only while no task is open: running it again after a lost reply must not open a second one.
        "IF NOT EXISTS(SELECT ID FROM GTabExtEvidenceUkolu WHERE Autor=SUSER_SNAME() AND IDKolegy IS NULL) ",
        "INSERT INTO GTabExtEvidenceUkolu(Akce, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, TypCinnosti, "
        "Dokonceno, Poznamka, Autor, DatumPor) ",
        QStringLiteral("  VALUES(%1, %2, %3, %4, %5, %6, %7, 0, %8, SUSER_SNAME(), %9)")
            .arg(QString::number(kAkceOpen), SQLIntOrNull(v.aIDZakazka), SQLIntOrNull(v.aIDKmenZbozi),
                 SQLIntOrNull(v.aIDOrg), SQLIntOrNull(v.aIDStredisko), SQLIntOrNull(v.aIDNO),
                 activityOrNull(v.aTypCinnosti), noteOrNull(v.aPoznamka), eventTime(aCasVarovaniZmena)),
    });
}

QString UpdateOpenTaskStatement(const TaskValues& v) {
    return lines({
        "/*frMain004*/",
        QStringLiteral("UPDATE GTabExtEvidenceUkolu SET IDZakazka=%1, IDKmenZbozi=%2, IDOrg=%3, IDStredisko=%4, "
                       "IDNO=%5, TypCinnosti=%6, Poznamka=%7 ")
            .arg(SQLIntOrNull(v.aIDZakazka), SQLIntOrNull(v.aIDKmenZbozi), SQLIntOrNull(v.aIDOrg),
                 SQLIntOrNull(v.aIDStredisko), SQLIntOrNull(v.aIDNO), activityOrNull(v.aTypCinnosti),
                 noteOrNull(v.aPoznamka)),
        "WHERE Autor=SUSER_SNAME() AND IDKolegy IS NULL ",
    });
}

void Journal::CreateJournalTable() {
    if (!sql_.ExistSQLObject(QStringLiteral("GTabExtEvidenceUkolu"))) sql_.ExecBatch(CreateJournalTableStatement());
}

OpenTask Journal::LoadOpenTask() {
    OpenTask task;
    const std::unique_ptr<db::TSQLQuery> q = sql_.CreateQuery();
    q->SQL << LoadOpenTaskStatement();
    q->Open();
    if (q->RecordCount() > 0) {
        task.FIDLastAkce = q->Fields(0).AsInteger();
        task.FCasZahajeni = q->Fields(1).AsVariant().ToDateTime();
        task.FTypCinnosti = VarCoalesce(q->Fields(2).AsVariant(), Variant(-1)).ToInt();
        task.FIDZakazka = q->Fields(3).AsInteger();
        task.FZakazka = objectText(task.FIDZakazka, q->Fields(4), q->Fields(5));
        task.FIDKmenZbozi = q->Fields(6).AsInteger();
        task.FKmenZbozi = objectText(task.FIDKmenZbozi, q->Fields(7), q->Fields(8));
        task.FIDOrg = q->Fields(9).AsInteger();
        task.FOrganizace = objectText(task.FIDOrg, q->Fields(10), q->Fields(11));
        task.FIDStredisko = q->Fields(12).AsInteger();
        task.FStredisko = objectText(task.FIDStredisko, q->Fields(13), q->Fields(14));
        task.FIDNO = q->Fields(15).AsInteger();
        task.FNO = objectText(task.FIDNO, q->Fields(16), q->Fields(17));
        task.FPoznamka = WithLfLineBreaks(q->Fields(18).AsString());
    }
    q->Close();
    return task;
}

void Journal::CloseOpenTask(bool aDokonceno, PauseState& pause, TDateTime aCasVarovaniZmena) {
    try {
        sql_.ExecBatch(CloseOpenTaskStatement(aDokonceno, pause, aCasVarovaniZmena));
    } catch (const db::DatabaseError& e) {
        // An error that aborts the batch leaves its transaction open on the connection, where it
        // would swallow every later write; end it before the error goes on. A lost link took the
        // transaction with it, and connecting again just for this would only delay the error.
        if (sql_.IsConnected() && !e.IsConnectionLoss()) {
            try {
                sql_.ExecBatch(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"));
            } catch (const db::DatabaseError&) {  // the first error is the one to report
            }
        }
        throw;
    }
    pause = PauseState{};
}

void Journal::StartTask(const TaskValues& v, PauseState& pause, TDateTime& aCasVarovaniZmena) {
    CloseOpenTask(false, pause, aCasVarovaniZmena);
    sql_.ExecBatch(StartTaskStatement(v, aCasVarovaniZmena));
    aCasVarovaniZmena = TDateTime();
}

void Journal::UpdateOpenTask(const TaskValues& v) { sql_.ExecBatch(UpdateOpenTaskStatement(v)); }

}  // namespace korvitan::journal
