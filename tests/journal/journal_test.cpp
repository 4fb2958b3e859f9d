// The journal's statements against the simulator, with the server's clock fixed.
#include <gtest/gtest.h>

#include <functional>

#include "common/text.h"
#include "journal/journal.h"
#include "sim_server.h"

using namespace korvitan;
using namespace korvitan::journal;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

DateTime at(int h, int m, int s, int ms = 0) {
    return fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(h, m, s, ms)));
}

struct Row {
    int id = 0;
    Variant idKolegy, akce, zakazka, typ, dokonceno, poznamka, celk;
    QDateTime datum;
};

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (korvitan::test::realServerConnectionString()) GTEST_SKIP() << "needs the simulator's clock";
        sim = std::make_unique<korvitan::test::SimServer>();
        sim->fixClock("2026-03-02 08:00:00");
        QString error;
        ASSERT_TRUE(sql.open("test", error, Q(sim->serverName()), "KorvitanDemo", "demo", "demo", false))
            << error.toStdString();
        journal = std::make_unique<Journal>(sql);
        journal->createJournalTable();
        sim->clearBatches();
    }

    std::vector<Row> Rows() {
        auto q = sql.createQuery();
        q->lines
            << "SELECT ID, IDKolegy, Akce, IDZakazka, TypCinnosti, Dokonceno, Poznamka, CelkCasS, DatumPor "
               "FROM GTabExtEvidenceUkolu ORDER BY ID";
        q->open();
        std::vector<Row> rows;
        for (; !q->eof(); q->next())
            rows.push_back({q->fields(0).asInteger(), q->fields(1).asVariant(), q->fields(2).asVariant(),
                            q->fields(3).asVariant(), q->fields(4).asVariant(), q->fields(5).asVariant(),
                            q->fields(6).asVariant(), q->fields(7).asVariant(),
                            toQDateTime(q->fields(8).asVariant().toDateTime())});
        return rows;
    }

    void Start(const Booking& v = {}) { journal->startTask(v, pause, casVarovaniZmena); }

    std::unique_ptr<korvitan::test::SimServer> sim;
    db::SqlSession sql;
    std::unique_ptr<Journal> journal;
    PauseState pause;
    DateTime casVarovaniZmena;
};

}  // namespace

TEST_F(JournalTest, NetTimeSubtractsFinishedAndRunningPauses) {
    struct Case {
        double finishedSeconds;
        DateTime runningSince;  // 0: no pause runs at the end
        int expected;
    };
    const Case cases[] = {
        {300, {}, 1500}, {300, at(8, 20, 0), 900}, {2.4, {}, 1798},
        {2.6, {}, 1797}, {2.5, {}, 1798},  // a half goes to the even neighbour
    };
    for (const Case& c : cases) {
        sim->fixClock("2026-03-02 08:00:00");
        Start();
        sim->fixClock("2026-03-02 08:30:00");
        pause.dobaPreruseni = c.finishedSeconds / kSecondsPerDay;
        pause.casPreruseni = c.runningSince;
        journal->closeOpenTask(false, pause, {});
        EXPECT_EQ(Rows().back().celk.toInt(), c.expected) << c.finishedSeconds;
        EXPECT_EQ(pause.dobaPreruseni, 0);
        EXPECT_EQ(pause.casPreruseni.value, 0);
    }
}

TEST_F(JournalTest, StartingWhileATaskRunsLinksThePair) {
    Booking first;
    first.idZakazka = 1;
    first.typCinnosti = 0;
    Start(first);
    sim->fixClock("2026-03-02 09:15:00");
    Booking second;
    second.typCinnosti = -1;
    Start(second);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // The earlier task: open row and closing row pointing at each other.
    EXPECT_EQ(rows[0].akce.toInt(), kAkceOpen);
    EXPECT_EQ(rows[0].idKolegy.toInt(), rows[1].id);
    EXPECT_EQ(rows[1].akce.toInt(), kAkceClose);
    EXPECT_EQ(rows[1].idKolegy.toInt(), rows[0].id);
    EXPECT_EQ(rows[1].zakazka.toInt(), 1);
    EXPECT_EQ(rows[1].typ.toInt(), 0);  // code 0 is a real activity
    EXPECT_EQ(rows[1].dokonceno.toInt(), 0);
    EXPECT_EQ(rows[1].celk.toInt(), 4500);
    EXPECT_EQ(rows[1].datum, QDateTime(QDate(2026, 3, 2), QTime(9, 15)));
    // The new one, running.
    EXPECT_TRUE(rows[2].idKolegy.isNull());
    EXPECT_TRUE(rows[2].typ.isNull());
    EXPECT_TRUE(rows[2].zakazka.isNull());
    EXPECT_TRUE(rows[2].celk.isNull());
    EXPECT_EQ(rows[2].dokonceno.toInt(), 0);
}

TEST_F(JournalTest, ClosingWithoutAnOpenRowWritesNothing) {
    journal->closeOpenTask(true, pause, {});
    EXPECT_TRUE(Rows().empty());
    Start();
    journal->closeOpenTask(true, pause, {});
    journal->closeOpenTask(true, pause, {});
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].dokonceno.toInt(), 1);
}

// Notes are kept as typed, but every line break reaches the server as CR LF: in the open row,
// the rewrite and the closing row that copies it; the journal reads them back as LF, which is how
// the form's memo breaks lines.
TEST_F(JournalTest, NotesAreStoredAsTypedWithCrLfLineBreaks) {
    struct Case {
        QString typed;
        QString stored;  // empty: NULL
    };
    const Case cases[] = {
        {"   ", ""},
        {"O'Neil řekl: \"hotovo\"", "O'Neil řekl: \"hotovo\""},
        {"první řádek\ngo\r\n  Go  \rposlední", "první řádek\r\ngo\r\n  Go  \r\nposlední"},  // would cut a script
        {"a\n\nb\n", "a\r\n\r\nb\r\n"},
        {"--", "--"},
    };
    const auto storedNote = [](const Row& r) {
        return r.poznamka.isNull() ? QString() : r.poznamka.toString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Booking v;
        v.poznamka = c.typed;
        Start(v);
        EXPECT_EQ(storedNote(Rows().back()), c.stored);
        v.poznamka = c.typed + "\n";
        journal->updateOpenTask(v);
        EXPECT_EQ(storedNote(Rows().back()), trim(c.typed).isEmpty() ? QString() : c.stored + "\r\n");
        EXPECT_EQ(journal->loadOpenTask().booking.poznamka, withLfLineBreaks(storedNote(Rows().back())));
        journal->closeOpenTask(false, pause, {});
        EXPECT_EQ(storedNote(Rows().back()), trim(c.typed).isEmpty() ? QString() : c.stored + "\r\n");
    }
    // Each write went to the server as one batch, lines separated as composed.
    Booking last;
    last.poznamka = "--\n";
    QStringList updates;
    for (const auto& b : sim->batches())
        if (Q(b.text).startsWith("/*frMain004*/")) updates << Q(b.text);
    ASSERT_EQ(updates.size(), 5);
    EXPECT_EQ(updates.back(), updateOpenTaskStatement(last) + "\r\n");
    EXPECT_TRUE(updates.back().contains("N'--\r\n'"));
}

TEST_F(JournalTest, ADeclinedQuestionBooksBothRowsAtTheWorkstationTime) {
    Start();
    sim->fixClock("2026-03-02 10:40:00");
    casVarovaniZmena = at(10, 15, 0);
    Start();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].datum, QDateTime(QDate(2026, 3, 2), QTime(10, 15)));
    EXPECT_EQ(rows[1].celk.toInt(), 8100);
    EXPECT_EQ(rows[2].datum, QDateTime(QDate(2026, 3, 2), QTime(10, 15)));
    EXPECT_EQ(casVarovaniZmena.value, 0);
}

TEST_F(JournalTest, LoadOpenTaskReadsTheJoinedObjects) {
    EXPECT_EQ(journal->loadOpenTask().id, 0);
    // Any order of the demo data, then a task booked to it.
    Variant id, cislo, nazev;
    sql.selectFirstRow("SELECT TOP 1 ID, CisloZakazky, Nazev FROM TabZakazka ORDER BY ID",
                       {id, cislo, nazev});
    Booking v;
    v.idZakazka = id.toInt();
    v.typCinnosti = 3;
    v.poznamka = "Poznámka";
    Start(v);
    OpenTask task = journal->loadOpenTask();
    EXPECT_GT(task.id, 0);
    EXPECT_EQ(task.booking.idZakazka, id.toInt());
    EXPECT_EQ(task.zakazka, cislo.toString() + " - " + nazev.toString());
    EXPECT_EQ(task.booking.typCinnosti, 3);
    EXPECT_EQ(task.booking.poznamka, "Poznámka");
    EXPECT_EQ(task.booking.idKmenZbozi, 0);
    EXPECT_EQ(task.kmenZbozi, "");
    EXPECT_EQ(toQDateTime(task.casZahajeni), QDateTime(QDate(2026, 3, 2), QTime(8, 0)));

    // The order disappears from the ERP: the task loads without it.
    sql.execScript(QStringLiteral("UPDATE GTabExtEvidenceUkolu SET IDZakazka=987654"));
    task = journal->loadOpenTask();
    EXPECT_EQ(task.booking.idZakazka, 0);
    EXPECT_EQ(task.zakazka, "");
}

// The open row joins five tables whose columns share names: each object must come back with the
// number and name of its own table.
TEST_F(JournalTest, LoadOpenTaskNamesEveryObjectFromItsOwnTable) {
    struct Object {
        const char* select;  // ID, number and name of one row
        qint32 Booking::*id;
        QString OpenTask::*text;
    };
    const Object objects[] = {
        {"SELECT TOP 1 ID, CisloZakazky, Nazev FROM TabZakazka WHERE JeProjekt=0 ORDER BY ID",
         &Booking::idZakazka, &OpenTask::zakazka},
        {"SELECT TOP 1 ID, RegCis, Nazev1 FROM TabKmenZbozi ORDER BY ID", &Booking::idKmenZbozi,
         &OpenTask::kmenZbozi},
        {"SELECT TOP 1 ID, CisloOrg, Firma FROM TabCisOrg ORDER BY ID", &Booking::idOrg,
         &OpenTask::organizace},
        {"SELECT TOP 1 ID, Cislo, Nazev FROM TabStrom ORDER BY ID", &Booking::idStredisko,
         &OpenTask::stredisko},
        {"SELECT TOP 1 ID, CisloZakazky, Nazev FROM TabZakazka WHERE JeProjekt=1 ORDER BY ID DESC",
         &Booking::idProjekt, &OpenTask::projekt},
    };
    Booking v;
    QStringList expected;
    for (const Object& o : objects) {
        auto q = sql.createQuery();
        q->lines << o.select;
        q->open();
        ASSERT_EQ(q->recordCount(), 1) << o.select;
        v.*o.id = q->fields(0).asInteger();
        expected << q->fields(1).asString() + " - " + q->fields(2).asString();
    }
    Start(v);
    const OpenTask task = journal->loadOpenTask();
    EXPECT_EQ(task.booking, v);
    for (size_t i = 0; i < std::size(objects); ++i)
        EXPECT_EQ(task.*objects[i].text, expected[static_cast<qsizetype>(i)]) << objects[i].select;
}

TEST_F(JournalTest, TheTableIsCreatedOnce) {
    journal->createJournalTable();
    const auto batches = sim->batches();
    ASSERT_EQ(batches.size(), 1u);  // only the existence check
    EXPECT_NE(batches[0].text.find("OBJECT_ID"), std::string::npos);
}

namespace {

// Where the link to the server breaks during one write.
struct Fault {
    enum Kind { None, BeforeBatch, BeforeReply, AfterReply } kind = None;
    int nth = 1;  // the write's batch it hits, counted from 1

    std::string name() const {
        static const char* const kinds[] = {"no fault", "dropped before the first batch",
                                            "dropped before the reply of batch ", "dropped after the reply of batch "};
        return kinds[kind] + (kind >= BeforeReply ? std::to_string(nth) : std::string());
    }
};

QString Text(const Variant& v) { return v.isNull() ? QStringLiteral("NULL") : v.toString(); }

}  // namespace

// The session runs a batch once more after a lost link. Whatever reached the server before, each
// write leaves the journal exactly as one successful write does.
TEST_F(JournalTest, ALostLinkNeverBooksTwice) {
    Booking first;
    first.idZakazka = 1;
    first.poznamka = "první";
    Booking second;
    second.idZakazka = 2;
    second.typCinnosti = 4;
    second.poznamka = "druhý";
    struct Write {
        const char* name;
        bool taskRunning;
        int batches;
        std::function<void()> run;
    };
    const Write writes[] = {
        {"start", false, 2, [&] { Start(second); }},
        {"switch", true, 2, [&] { Start(second); }},
        {"rewrite", true, 1, [&] { journal->updateOpenTask(second); }},
        // As the main form completes a task: the closing row, then the open task read again.
        {"completion", true, 2,
         [&] {
             journal->closeOpenTask(true, pause, {});
             journal->loadOpenTask();
         }},
        {"end of program", true, 1, [&] { journal->closeOpenTask(false, pause, {}); }},
    };
    // The rows as comparable lines; partners by position, since a rolled-back insert may use up an ID.
    const auto shape = [&] {
        const auto rows = Rows();
        QStringList lines;
        for (const Row& r : rows) {
            qsizetype partner = -1;
            for (qsizetype i = 0; i < qsizetype(rows.size()); ++i)
                if (!r.idKolegy.isNull() && rows[size_t(i)].id == r.idKolegy.toInt()) partner = i;
            lines << QStringLiteral("Akce=%1 partner=%2 IDZakazka=%3 TypCinnosti=%4 Dokonceno=%5 CelkCasS=%6 %7 %8")
                         .arg(Text(r.akce), QString::number(partner), Text(r.zakazka), Text(r.typ),
                              Text(r.dokonceno), Text(r.celk), r.datum.toString(Qt::ISODate), Text(r.poznamka));
        }
        return lines;
    };
    for (const Write& write : writes) {
        std::vector<Fault> faults = {{Fault::None}, {Fault::BeforeBatch}};
        for (int nth = 1; nth <= write.batches; ++nth) {
            faults.push_back({Fault::BeforeReply, nth});
            faults.push_back({Fault::AfterReply, nth});  // before the next batch
        }
        QStringList expected;
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(write.name) + ", " + fault.name());
            sql.execScript(QStringLiteral("DELETE FROM GTabExtEvidenceUkolu"));
            sim->fixClock("2026-03-02 08:00:00");
            if (write.taskRunning) Start(first);
            sim->fixClock("2026-03-02 09:00:00");
            pause = PauseState{};
            pause.dobaPreruseni = 60.0 / kSecondsPerDay;
            switch (fault.kind) {
            case Fault::None: break;
            case Fault::BeforeBatch: sim->dropAll(); break;
            case Fault::BeforeReply: sim->dropBeforeReplyAll(fault.nth); break;
            case Fault::AfterReply: sim->dropAfterReplyAll(fault.nth); break;
            }
            ASSERT_NO_THROW(write.run());
            if (fault.kind == Fault::None)
                expected = shape();
            else
                EXPECT_EQ(shape(), expected);
        }
    }
}

// A batch-ending error inside the closing transaction must not leave the transaction open, or
// every later write of the session would hang in it uncommitted.
TEST_F(JournalTest, AFailedCloseLeavesNoTransactionOpen) {
    Start();
    pause.casPreruseni = DateTime{3'000'000.0};  // a clock gone wild: a date the server cannot hold
    EXPECT_THROW(journal->closeOpenTask(false, pause, {}), db::DatabaseError);
    Variant tranCount;
    sql.selectFirstRow(QStringLiteral("SELECT @@TRANCOUNT"), {tranCount});
    EXPECT_EQ(tranCount.toInt(), 0);
    EXPECT_EQ(Rows().size(), 1u);  // the task is still open
    pause = PauseState{};
    journal->closeOpenTask(false, pause, {});
    EXPECT_EQ(Rows().size(), 2u);
}
