// Start-up and sign-in of the main form, with scripted dialogs and a fake tray, against the simulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <deque>
#include <new>
#include <stdexcept>

#include "app/main_form.h"
#include "app/task_entry.h"
#include "task/task_form.h"
#include "windows/absence_question.h"
#include "common/text.h"
#include "common/version.h"
#include "journal/running_task_record.h"
#include "sim_server.h"
#include "../task/fake_idle_source.h"
#include "state_home.h"
#include "week_journal.h"
#include "windows/week_table_model.h"

using namespace korvitan;
using namespace korvitan::app;

namespace {

class FakeTray : public TrayIcon {
public:
    bool available = true;
    int attempts = 0;
    QString hint;
    void show() override {
        ++attempts;
        if (!available) throw TrayUnavailableError("none");
    }
    void hide() override {}
    void setHint(const QString& h) override { hint = h; }
    void setMenu(QMenu*) override {}
    void onActivate(std::function<void()>) override {}
};

// The task entry form as the main form sees it, answered by the test.
QAction* action(MainForm& form, const char* name) {
    QAction* found = form.findChild<QAction*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The activity list as "code=name" entries in the order offered.
QStringList Entries(const task::ActivityTypes& types) {
    QStringList entries;
    for (const QString& name : types.names()) entries << QString::number(types.code(name)) + u'=' + name;
    return entries;
}

// One opening of the form: what the main form handed in, and the user's decision.
struct Visit {
    task::TaskFormInputs inputs;
    journal::OpenTask open;  // the running task's open row at the opening
    task::RunningTask* running = nullptr;
    TaskEntryResult result;  // "Zpět" unless the answer decides otherwise
};

class FakeTaskEntry : public TaskEntry {
public:
    bool shown = false;
    bool timing = false;
    bool open = false;
    int goCalls = 0;
    int pauseAndEditModeCalls = 0;
    int broughtToFront = 0;
    int dismissed = 0;
    std::vector<Visit> seen;
    // What the user does in the form; by default leaves it with "Zpět".
    std::deque<std::function<void(Visit&)>> answers;

    bool isOpen() const override { return open; }
    bool isShown() const override { return shown; }
    bool isTiming() const override { return timing; }
    void bringToFront() override { ++broughtToFront; }
    void setPauseAndEditMode(bool) override { ++pauseAndEditModeCalls; }
    void dismiss() override { ++dismissed; }
    TaskEntryResult run(task::TaskHost&, task::RunningTask& running, db::SqlSession&,
                        const task::TaskFormInputs& inputs) override {
        ++goCalls;
        Visit visit{inputs, running.openTask(), &running, {}};
        seen.push_back(visit);
        if (answers.empty()) return {};
        auto answer = answers.front();
        answers.pop_front();
        answer(visit);
        return visit.result;
    }
};

struct DialogAnswer {
    bool ok;
    QString login;
    QString heslo;
};

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (korvitan::test::realServerConnectionString()) GTEST_SKIP() << "runs against the simulator";
        setApplicationTitle(defaultApplicationTitle());
        sim = std::make_unique<korvitan::test::SimServer>();
        WriteIni(QStringLiteral("[Pripojeni]\nServer=%1\nDBName=KorvitanDemo\n\n[TypyCinnosti_0]\n"
                                "2=Vývoj\n1=Montáž\n3=Analýza\n")
                     .arg(QString::fromStdString(sim->serverName())));
    }

    void WriteIni(const QString& text, const QByteArray& encoding = "windows-1250") {
        QFile f(dir.filePath("Korvitan.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(encoding.isEmpty() ? text.toUtf8() : QStringEncoder(encoding.constData()).encode(text));
    }

    // Creates the form and runs the posted sign-in.
    std::unique_ptr<MainForm> Start(const QStringList& args) {
        MainFormServices s;
        s.tray = &tray;
        s.sleep = [this](int) { ++sleeps; };
        s.clock = &clock;
        s.arguments = args;
        s.iniPath = dir.filePath("Korvitan.ini");
        s.userName = [] { return QStringLiteral("osuser"); };
        s.loginDialog = [this](const QString&, const QString&, QString& login, QString& heslo) {
            dialogShownWith << login;
            if (answers.empty()) return false;
            const DialogAnswer a = answers.front();
            answers.pop_front();
            if (a.ok) {
                login = a.login;
                heslo = a.heslo;
            }
            return a.ok;
        };
        s.message = [this](const QString& text, MessageType type, MessageButtons) {
            if (type == MessageType::Confirmation) {
                questions << text;
                if (whileAsking) whileAsking();
                EXPECT_FALSE(replies.empty()) << text.toStdString();
                if (replies.empty()) return MessageButton::No;
                const MessageButton reply = replies.front();
                replies.pop_front();
                return reply;
            }
            if (type == MessageType::Warning) {
                warnings << text;
                return MessageButton::OK;
            }
            messages << text;
            EXPECT_EQ(type, MessageType::Error);
            return MessageButton::OK;
        };
        s.taskEntry = &entry;
        s.idle = &idle;
        entry.goCalls = 0;
        auto form = std::make_unique<MainForm>(s);
        closedSpy = std::make_unique<QSignalSpy>(form.get(), &MainForm::closed);
        QCoreApplication::processEvents();
        return form;
    }

    // demo's record of the running task on the simulator
    journal::RunningTaskRecordFile Record() const {
        return {"demo", QString::fromStdString(sim->serverName()), "KorvitanDemo"};
    }
    // A task started at 8:00 and paused at 9:40 by a program last seen alive at 10:00, then killed;
    // returns its open row.
    qint32 LeaveATaskOfAKilledProgram();
    // demo's task from 8:00 with nobody at the computer since 9:00; the clock at 9:30.
    qint32 AwayFromNine(MainForm& form);
    // The first input at 9:45: the return is noticed and the question queued.
    void BackAtQuarterToTen(MainForm& form);
    // What that record holds; a failure when there is none.
    journal::RunningTaskRecord Recorded() const {
        const std::optional<journal::RunningTaskRecord> record = Record().read();
        EXPECT_TRUE(record) << "no record of the running task";
        return record.value_or(journal::RunningTaskRecord{});
    }

    QTemporaryDir dir;
    const korvitan::test::ScopedStateHome stateHome;  // no test sees another's record
    std::unique_ptr<korvitan::test::SimServer> sim;
    FakeTray tray;
    int sleeps = 0;
    ManualClock clock{fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 0)))};
    std::deque<DialogAnswer> answers;
    QStringList dialogShownWith;
    QStringList messages;
    QStringList questions;                // asked with "Ano" and "Ne"
    std::deque<MessageButton> replies;  // the user's answers to them
    std::function<void()> whileAsking;  // what else happens while a question waits
    QStringList warnings;
    std::unique_ptr<QSignalSpy> closedSpy;
    FakeTaskEntry entry;
    task::test::FakeIdleSource idle;
};

}  // namespace

TEST_F(MainFormTest, CommandLineSignInSkipsTheDialog) {
    auto form = Start({"/L", "demo", "/P", "demo"});
    EXPECT_TRUE(dialogShownWith.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(form->session().isOpen());
    EXPECT_EQ(form->userFullName(), "Jana Dvořáková");
    EXPECT_EQ(form->employeeID(), 1);
    EXPECT_TRUE(form->currentSettings().infoPovolit);
    EXPECT_EQ(form->currentSettings().varovaniProdleva, 30);
    EXPECT_EQ(form->runningTask().reminderTimer().interval(), 30 * 60000);
    EXPECT_FALSE(form->runningTask().reminderTimer().isActive());
    EXPECT_TRUE(action(*form, "Konfigurace1")->isEnabled());
    EXPECT_TRUE(action(*form, "Infookno1")->isEnabled());
    EXPECT_TRUE(action(*form, "ActionKorvitan")->isEnabled());
    EXPECT_EQ(Entries(form->activityTypes()), (QStringList{"3=Analýza", "1=Montáž", "2=Vývoj"}));
    EXPECT_EQ(entry.goCalls, 1);  // no /N: the task entry form is asked for
    EXPECT_EQ(tray.hint, QStringLiteral(">>> Korvitan - morvadel v1.7 <<<\rUživatel: Jana Dvořáková"));
    // The journal table exists now.
    Variant id;
    form->session().selectFirstRow("SELECT OBJECT_ID(N'GTabExtEvidenceUkolu')", {id});
    EXPECT_FALSE(id.isNull());
}

TEST_F(MainFormTest, WhichSwitchesShowTheDialog) {
    struct Case {
        QStringList args;
        QString suggested;  // the login the dialog shows
    };
    const Case cases[] = {
        {{"/L", "demo"}, "osuser"},
        {{"/P", "demo"}, "osuser"},
        {{}, "osuser"},
    };
    for (const Case& c : cases) {
        dialogShownWith.clear();
        answers = {{true, "demo", "demo"}};
        auto form = Start(c.args);
        EXPECT_EQ(dialogShownWith, QStringList{c.suggested});
        EXPECT_TRUE(form->session().isOpen());
    }
}

TEST_F(MainFormTest, AWrongPasswordOnTheCommandLineEndsTheProgram) {
    auto form = Start({"/L", "demo", "/P", "spatne"});
    EXPECT_EQ(messages, QStringList{"Login failed for user 'demo'."});
    EXPECT_EQ(closedSpy->count(), 1);
    EXPECT_TRUE(dialogShownWith.isEmpty());
}

TEST_F(MainFormTest, AWrongPasswordInTheDialogAsksAgain) {
    answers = {{true, "demo", "spatne"}, {true, "demo", "demo"}};
    auto form = Start({});
    EXPECT_EQ(messages, QStringList{"Login failed for user 'demo'."});
    EXPECT_EQ(dialogShownWith, (QStringList{"osuser", "demo"}));
    EXPECT_TRUE(form->session().isOpen());
    EXPECT_EQ(closedSpy->count(), 0);

    answers = {{false, "", ""}};  // cancelled: the program ends quietly
    auto cancelled = Start({});
    EXPECT_EQ(closedSpy->count(), 1);
    EXPECT_FALSE(cancelled->session().isOpen());
}

TEST_F(MainFormTest, BrokenOrIncompleteIni) {
    const QByteArray garbage("\x00\xff[\x01=\x02\n\xfe\xfe", 9);
    struct Case {
        QByteArray bytes;
    };
    const QByteArray cases[] = {QByteArray(), QByteArray("[Pripojeni]\nServer=x\n"), garbage};
    for (const QByteArray& bytes : cases) {
        QFile f(dir.filePath("Korvitan.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        messages.clear();
        answers = {{true, "demo", "demo"}};
        auto form = Start({});
        EXPECT_EQ(messages, QStringList{"Nejsou zadány parametry pro přihlášení."});
        EXPECT_EQ(closedSpy->count(), 1);
    }
    QFile::remove(dir.filePath("Korvitan.ini"));
    messages.clear();
    auto missing = Start({"/L", "demo", "/P", "demo"});
    EXPECT_EQ(messages, QStringList{"Nejsou zadány parametry pro přihlášení."});
}

TEST_F(MainFormTest, Utf8IniWithMarkAndCzechSorting) {
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    WriteIni(QStringLiteral("\uFEFF[pripojeni]\nserver = %1\ndbname=KorvitanDemo\n[TypyCinnosti_0]\n"
                            "1=chata\n2=Hrad\n3=cihla\n4=Čaj\n5=hrad\n6=Ámos\n7=Čaj\n")
                 .arg(QString::fromStdString(sim->serverName())),
             QByteArray());
    auto form = Start({"/L", "demo", "/P", "demo", "/n"});
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(form->session().isOpen());
    // Czech: Á with A, Č after C, "ch" after "h", case ignored; the same name twice takes the first code.
    EXPECT_EQ(Entries(form->activityTypes()),
              (QStringList{"6=Ámos", "3=cihla", "4=Čaj", "4=Čaj", "2=Hrad", "5=hrad", "1=chata"}));
    EXPECT_EQ(entry.goCalls, 0);  // /n: stays in the tray
}

TEST_F(MainFormTest, OnlyAWholeNSwitchCounts) {
    auto form = Start({"/L", "demo", "/P", "demo", "/Nx"});
    EXPECT_EQ(entry.goCalls, 1);
    auto quiet = Start({"-N", "/L", "demo", "/P", "demo"});
    EXPECT_EQ(entry.goCalls, 0);
}

TEST_F(MainFormTest, UsersWithoutNameOrEmployeeRecord) {
    auto host = Start({"/L", "host", "/P", "host"});
    ASSERT_TRUE(host->session().isOpen());
    EXPECT_EQ(host->userFullName(), "host");  // a NULL full name shows the login
    EXPECT_EQ(host->employeeID(), 0);
    EXPECT_EQ(Entries(host->activityTypes()),
              (QStringList{"3=Analýza", "1=Montáž", "2=Vývoj"}));  // [TypyCinnosti_0]
    EXPECT_FALSE(host->currentSettings().infoPovolit);
    EXPECT_TRUE(host->trayHint().endsWith("Uživatel: host"));

    auto svoboda = Start({"/L", "svoboda", "/P", "svoboda"});
    EXPECT_EQ(svoboda->userFullName(), "svoboda");
    EXPECT_GT(svoboda->employeeID(), 0);
    EXPECT_EQ(svoboda->currentSettings().varovaniProdleva, 0);
}

TEST_F(MainFormTest, NoTrayEndsQuietlyAfterThirtyOneAttempts) {
    tray.available = false;
    auto form = Start({"/L", "demo", "/P", "demo"});
    EXPECT_EQ(tray.attempts, 31);
    EXPECT_EQ(sleeps, 30);
    EXPECT_EQ(closedSpy->count(), 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(form->serverName().isEmpty());  // the INI file was not read
    EXPECT_FALSE(form->session().isOpen());
}

TEST_F(MainFormTest, AServerThatIsDownShowsTheErrorAndTheDialogAgain) {
    WriteIni("[Pripojeni]\nServer=127.0.0.1,1\nDBName=KorvitanDemo\n");
    answers = {{true, "demo", "demo"}, {false, "", ""}};
    auto form = Start({});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].isEmpty());
    EXPECT_EQ(dialogShownWith, (QStringList{"osuser", "demo"}));
    EXPECT_EQ(closedSpy->count(), 1);
}

TEST_F(MainFormTest, TrayHintShowsTheRunningTask) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    sim->fixClock("2026-03-02 08:00:00");
    journal::Booking v;
    v.typCinnosti = 1;
    form->startTask(v);
    clock.set(fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 10, 9))));
    form->runningTask().pauseAccounting().dobaPreruseni = 5 * 60 * kOneSecond;
    form->updateTrayHint();
    EXPECT_EQ(form->trayHint(),
              QStringLiteral(">>> Korvitan - morvadel v1.7 <<<\rUživatel: Jana Dvořáková\r\r"
                             "Typ činnosti: Montáž\rČas: 1:05:09"));
    // A pause taken shows at once, not at the clock's next tick.
    clock.set(fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 9))));
    form->runningTask().togglePause();
    EXPECT_TRUE(form->trayHint().endsWith("Čas: 1:25:09")) << form->trayHint().toStdString();
    form->runningTask().togglePause();
    clock.set(fromQDateTime(QDateTime(QDate(2026, 3, 3), QTime(9, 0, 0))));
    form->runningTask().pauseAccounting() = {};
    form->updateTrayHint();
    EXPECT_TRUE(form->trayHint().endsWith("Čas: 25:00:00"));
}

TEST(MainFormBeforeSignIn, HintSaysNotSignedIn) {
    setApplicationTitle(defaultApplicationTitle());
    FakeTray tray;
    ManualClock clock;
    MainFormServices s;
    s.tray = &tray;
    s.clock = &clock;
    s.iniPath = "/nonexistent/Korvitan.ini";
    MainForm form(s);  // the posted sign-in never runs here
    EXPECT_EQ(tray.hint, QStringLiteral(">>> Korvitan - morvadel v1.7 <<<\rNepřihlášen"));
    EXPECT_FALSE(action(form, "ActionKorvitan")->isEnabled());
    EXPECT_FALSE(action(form, "Editovat1")->isEnabled());
    EXPECT_FALSE(action(form, "MujTyden1")->isEnabled());
}

namespace {

// Answers the warning window from inside its modal loop.
void answerWarning(bool yes, QString* question = nullptr) {
    QTimer::singleShot(0, [yes, question] {
        auto* w = qobject_cast<windows::WarningWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        if (question) *question = w->findChild<QLabel*>("Label1")->text();
        w->findChild<QPushButton*>(yes ? "B_Ano" : "B_Ne")->click();
    });
}

int CountRows(db::SqlSession& sql, const QString& where = QStringLiteral("1=1")) {
    Variant n;
    sql.selectFirstRow("SELECT COUNT(*) FROM GTabExtEvidenceUkolu WHERE " + where, {n});
    return n.toInt();
}

}  // namespace

TEST_F(MainFormTest, EndingTheProgramClosesTheRunningTaskWithoutThePause) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    sim->fixClock("2026-03-02 08:00:00");
    form->startTask({});
    form->runningTask().pauseAccounting().casPreruseni =
        fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 20)));
    sim->fixClock("2026-03-02 08:30:00");
    form->closeForm();
    EXPECT_EQ(closedSpy->count(), 1);
    db::SqlSession check;
    QString error;
    ASSERT_TRUE(check.open("check", error, QString::fromStdString(sim->serverName()), "KorvitanDemo", "demo",
                           "demo", false));
    Variant dokonceno, celk;
    check.selectFirstRow("SELECT Dokonceno, CelkCasS FROM GTabExtEvidenceUkolu WHERE Akce=11",
                         {dokonceno, celk});
    EXPECT_EQ(dokonceno.toInt(), 0);
    EXPECT_EQ(celk.toInt(), 1200);
    EXPECT_EQ(CountRows(check, "IDKolegy IS NULL"), 0);
}

TEST_F(MainFormTest, EndingWithoutATaskOrWithoutTheServerWritesNothingAndStillEnds) {
    auto idle = Start({"/L", "demo", "/P", "demo", "/N"});
    idle->closeForm();
    EXPECT_EQ(CountRows(idle->session()), 0);

    auto running = Start({"/L", "demo", "/P", "demo", "/N"});
    running->startTask({});
    sim->dropAll();
    sim->setRefuseLogins(true);  // the reconnect fails too
    running->closeForm();        // the error is swallowed
    EXPECT_EQ(closedSpy->count(), 1);
}

TEST_F(MainFormTest, RemindersAskAndRearmOnlyOnYes) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    QString question;
    answerWarning(true, &question);
    form->askStillWorking();
    EXPECT_EQ(question, "Stále rozpracováno?");
    EXPECT_TRUE(form->runningTask().reminderTimer().isActive());
    EXPECT_EQ(entry.goCalls, 0);

    answerWarning(false);
    form->askStillWorking();
    EXPECT_FALSE(form->runningTask().reminderTimer().isActive());
    EXPECT_EQ(entry.goCalls, 1);  // the task entry form is asked for

    // While the other question is on screen, a reminder waits a whole interval.
    form->warningWindow().show();
    form->runningTask().questionTimer().start();
    form->askElapsedTime();
    EXPECT_TRUE(form->runningTask().questionTimer().isActive());
    form->warningWindow().hide();
}

// One window asks every question: moved by the user, it asks the next one where he left it.
TEST_F(MainFormTest, TheQuestionWindowStaysWhereTheUserMovedIt) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    QPoint left, next;
    const auto answerAt = [](QPoint* position, bool move) {
        QTimer::singleShot(0, [=] {
            auto* w = qobject_cast<windows::WarningWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            if (move) w->move(w->pos() + QPoint(40, 30));
            *position = w->pos();
            w->findChild<QPushButton*>("B_Ano")->click();
        });
    };
    answerAt(&left, true);
    form->askStillWorking();
    answerAt(&next, false);
    form->askElapsedTime();
    EXPECT_EQ(next, left);
}

// "Ano" rearms a reminder only while it has an interval: the configuration may have switched it
// off (0 minutes) while the question was on screen, and a zero-interval timer would fire at every
// turn of the event loop.
TEST_F(MainFormTest, AReminderSwitchedOffDuringItsQuestionStaysOff) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    struct Case {
        QTimer* timer;
        void (MainForm::*fire)();
    };
    for (const Case& c : {Case{&form->runningTask().reminderTimer(), &MainForm::askStillWorking},
                          Case{&form->runningTask().questionTimer(), &MainForm::askElapsedTime}}) {
        SCOPED_TRACE(c.timer->objectName().toStdString());
        c.timer->setInterval(60000);
        QTimer::singleShot(0, [&] {
            windows::setReminderInterval(*c.timer, 0);
            answerWarning(true);
        });
        (form.get()->*c.fire)();
        EXPECT_FALSE(c.timer->isActive());
    }
}

TEST_F(MainFormTest, DecliningTheElapsedTimeBooksTheNextRowsAtTheAnswer) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    sim->fixClock("2026-03-02 08:00:00");
    form->startTask({});
    clock.set(fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(10, 15))));
    form->runningTask().setPauseAllowed(true);
    QString question;
    answerWarning(false, &question);
    form->askElapsedTime();
    EXPECT_EQ(question, "Chcete uplynulou dobu evidovat na tento úkol?");
    EXPECT_FALSE(form->runningTask().pauseAllowed());
    EXPECT_EQ(entry.goCalls, 1);
    sim->fixClock("2026-03-02 10:40:00");
    form->startTask({});
    EXPECT_EQ(CountRows(form->session(), "DatumPor='20260302 10:15:00'"), 2);
    EXPECT_EQ(form->runningTask().questionTime().value, 0);

    answerWarning(true);
    form->askElapsedTime();
    EXPECT_EQ(form->runningTask().questionTime().value, 0);
    EXPECT_TRUE(form->runningTask().questionTimer().isActive());
}

TEST_F(MainFormTest, TheInfoWindowFollowsTheSettings) {
    auto demo = Start({"/L", "demo", "/P", "demo", "/N"});  // allowed and shown automatically
    ASSERT_NE(demo->infoWindow(), nullptr);
    EXPECT_TRUE(demo->infoWindow()->isVisible());
    EXPECT_TRUE(action(*demo, "Infookno1")->isEnabled());

    auto novak = Start({"/L", "novak", "/P", "novak", "/N"});  // not allowed
    ASSERT_NE(novak->infoWindow(), nullptr);
    EXPECT_FALSE(novak->infoWindow()->isVisible());
    EXPECT_FALSE(action(*novak, "Infookno1")->isEnabled());
}

namespace {

// The user starts a task with these values.
std::function<void(Visit&)> Starts(qint32 zakazka, qint32 typ, const QString& note = {}) {
    return [=](Visit& v) {
        v.result.outcome = task::TaskOutcome::Started;
        v.result.booking = {};
        v.result.booking.idZakazka = zakazka;
        v.result.booking.typCinnosti = typ;
        v.result.booking.poznamka = note;
    };
}

std::function<void(Visit&)> Completes() {
    return [](Visit& v) { v.result.outcome = task::TaskOutcome::Completed; };
}

}  // namespace

TEST_F(MainFormTest, TheFormsDecisionGoesToTheJournal) {
    sim->fixClock("2026-03-02 08:00:00");
    entry.answers = {Starts(12, 1, "první")};
    auto form = Start({"/L", "demo", "/P", "demo"});  // the form opens after the sign-in
    ASSERT_EQ(entry.goCalls, 1);
    EXPECT_EQ(CountRows(form->session(), "Akce=10 AND IDZakazka=12 AND TypCinnosti=1 AND IDKolegy IS NULL"),
              1);
    EXPECT_EQ(form->runningTask().openTask().booking.idZakazka, 12);

    // A pause begun in the form, the form left with "Zpět": nothing written, the pause runs on.
    entry.answers = {[&](Visit& v) {
        v.running->setProgress(task::Progress::Interrupted);
        v.running->pauseAccounting().casPreruseni = fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 10)));
    }};
    action(*form, "ActionKorvitan")->trigger();
    EXPECT_EQ(CountRows(form->session()), 1);
    EXPECT_TRUE(form->runningTask().isInterrupted());

    // Resumed at 08:40 and another task started at 09:00: the whole pause is subtracted.
    sim->fixClock("2026-03-02 09:00:00");
    entry.answers = {[&](Visit& v) {
        EXPECT_EQ(v.open.booking.idZakazka, 12);  // the open task is the form's
        EXPECT_EQ(v.open.booking.poznamka, "první");
        v.running->setProgress(task::Progress::Running);
        v.running->pauseAccounting().dobaPreruseni = 30 * 60 * kOneSecond;
        v.running->pauseAccounting().casPreruseni = {};
        Starts(0, 2)(v);
    }};
    action(*form, "ActionKorvitan")->trigger();
    EXPECT_EQ(CountRows(form->session(), "Akce=11 AND CelkCasS=1800 AND Dokonceno=0"), 1);
    EXPECT_EQ(CountRows(form->session(), "IDKolegy IS NULL AND TypCinnosti=2"), 1);

    // "Editovat" and "Uložit" rewrite the open row and add none.
    action(*form, "Editovat1")->setEnabled(true);
    entry.answers = {[](Visit& v) {
        EXPECT_TRUE(v.inputs.editace);
        v.result = {task::TaskOutcome::Saved, v.open.booking};
        v.result.booking.poznamka = "opraveno";
    }};
    action(*form, "Editovat1")->trigger();
    EXPECT_EQ(CountRows(form->session()), 3);
    EXPECT_EQ(CountRows(form->session(), "IDKolegy IS NULL AND CAST(Poznamka AS nvarchar(20))=N'opraveno'"),
              1);

    // Completion: a closing row with Dokonceno 1; the form opens again, empty, and "Zpět" leaves no task.
    entry.answers = {Completes()};
    action(*form, "ActionKorvitan")->trigger();
    ASSERT_EQ(entry.seen.size(), 6u);
    EXPECT_EQ(entry.seen.back().open.casZahajeni.value, 0);
    EXPECT_EQ(entry.seen.back().open.booking.idZakazka, 0);
    EXPECT_EQ(CountRows(form->session(), "Akce=11 AND Dokonceno=1"), 1);
    EXPECT_EQ(CountRows(form->session(), "IDKolegy IS NULL"), 0);
    EXPECT_EQ(form->runningTask().openTask().id, 0);
}

TEST_F(MainFormTest, RequestsWhileTheFormIsBusyAreIgnored) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    entry.shown = true;
    action(*form, "ActionKorvitan")->trigger();
    EXPECT_EQ(entry.goCalls, 0);
    entry.shown = false;
    entry.timing = true;  // hidden but timing: it is told to carry on, not opened again
    form->runningTask().setPauseAllowed(true);
    action(*form, "ActionKorvitan")->trigger();
    EXPECT_EQ(entry.goCalls, 0);
    EXPECT_EQ(entry.pauseAndEditModeCalls, 1);
    EXPECT_FALSE(form->runningTask().pauseAllowed());
}

TEST_F(MainFormTest, ADatabaseErrorWhileWritingShowsAMessageAndTheProgramGoesOn) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    entry.answers = {[&](Visit& v) {
        sim->dropAll();
        sim->setRefuseLogins(true);
        Starts(1, 1)(v);
    }};
    action(*form, "ActionKorvitan")->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(closedSpy->count(), 0);
    sim->setRefuseLogins(false);
    entry.answers = {Starts(1, 1)};
    action(*form, "ActionKorvitan")->trigger();  // the journal's state is shown again and the start works
    EXPECT_EQ(CountRows(form->session(), "IDKolegy IS NULL"), 1);
}

// An error in a step after the sign-in is shown in a box; the remaining steps do not run, but the
// user stays signed in and the program usable. Any error: the server's, or a plain C++ one.
TEST_F(MainFormTest, AnErrorAfterTheSignInLeavesTheProgramUsable) {
    struct Case {
        const char* name;
        QStringList args;
        std::string failing;  // a batch the simulator fails, empty for none
        std::function<void(Visit&)> opening;  // the task entry form's first opening
        QString message;
    };
    const QString denied = QStringLiteral("CREATE TABLE permission denied in database 'KorvitanDemo'.");
    const Case cases[] = {
        {"no right to create the journal",
         {"/L", "demo", "/P", "demo"},
         "CREATE TABLE dbo.GTabExtEvidenceUkolu",
         {},
         denied},
        {"loading the open task with /N",
         {"/L", "demo", "/P", "demo", "/N"},
         "SELECT G.ID, G.DatumPor",
         {},
         QStringLiteral(
             "Transaction (Process ID 52) was deadlocked on lock resources with another process and has "
             "been chosen as the deadlock victim. Rerun the transaction.")},
        {"out of memory in the task entry form",
         {"/L", "demo", "/P", "demo"},
         "",
         [](Visit&) { throw std::bad_alloc(); },
         QStringLiteral("Nedostatek paměti, akce nebyla dokončena.")},
        {"a library's error",
         {"/L", "demo", "/P", "demo"},
         "",
         [](Visit&) { throw std::runtime_error("locale::facet::_S_create_c_locale"); },
         QStringLiteral("Neočekávaná chyba, akce nebyla dokončena.\n\nlocale::facet::_S_create_c_locale")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->runSql("IF OBJECT_ID(N'GTabExtEvidenceUkolu') IS NOT NULL DROP TABLE GTabExtEvidenceUkolu");
        if (!c.failing.empty()) {
            const bool ddl = c.failing.rfind("CREATE", 0) == 0;
            sim->failNextBatch(c.failing, ddl ? 262 : 1205, ddl ? 14 : 13, c.message.toStdString());
        }
        if (c.opening) entry.answers = {c.opening};
        messages.clear();
        auto form = Start(c.args);
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(closedSpy->count(), 0);
        EXPECT_TRUE(form->session().isOpen());
        EXPECT_TRUE(action(*form, "ActionKorvitan")->isEnabled());
        EXPECT_TRUE(action(*form, "Konfigurace1")->isEnabled());
        // A failed journal step skips the task entry form; the tray still opens it (once an
        // administrator made the table).
        EXPECT_EQ(entry.goCalls, c.opening ? 1 : 0);
        entry.answers.clear();
        form->createJournalTable();
        action(*form, "ActionKorvitan")->trigger();
        EXPECT_EQ(entry.goCalls, c.opening ? 2 : 1);
        EXPECT_EQ(messages.size(), 1);
        form->closeForm();
    }
}

// A server that stops answering holds a write only as long as QueryTimeout: the user reads why, the
// journal keeps the running task as it was, and the next start works once the server answers.
TEST_F(MainFormTest, AFrozenServerHoldsTheProgramOnlyUntilTheQueryTimeout) {
    WriteIni(QStringLiteral("[Pripojeni]\nServer=%1\nDBName=KorvitanDemo\nQueryTimeout=1\n\n[TypyCinnosti_0]\n1=Montáž\n")
                 .arg(QString::fromStdString(sim->serverName())));
    entry.answers = {Starts(12, 1)};
    auto form = Start({"/L", "demo", "/P", "demo"});
    ASSERT_EQ(CountRows(form->session(), "IDKolegy IS NULL AND IDZakazka=12"), 1);
    entry.answers = {[&](Visit& v) {
        sim->setHang(true);
        Starts(0, 1)(v);
    }};
    QElapsedTimer timer;
    timer.start();
    action(*form, "ActionKorvitan")->trigger();
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Server " + QString::fromStdString(sim->serverName()) +
                                       " (databáze KorvitanDemo) neodpověděl do 1 s, akce nebyla dokončena."))
        << messages[0].toStdString();
    EXPECT_EQ(closedSpy->count(), 0);
    sim->setHang(false);
    EXPECT_EQ(CountRows(form->session()), 1);  // neither a closing row nor a second open one
    EXPECT_EQ(CountRows(form->session(), "IDKolegy IS NULL AND IDZakazka=12"), 1);
    entry.answers = {Starts(0, 1)};
    action(*form, "ActionKorvitan")->trigger();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(CountRows(form->session(), "Akce=11"), 1);
    EXPECT_EQ(CountRows(form->session(), "IDKolegy IS NULL AND IDZakazka IS NULL"), 1);
}

TEST_F(MainFormTest, TheClockOpensTheFormBeforeTheLunchBreakEdges) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    struct Case {
        QTime at;
        QString pauseText;
        bool automatic;
        bool formRunning;
        bool opens;
    };
    const Case cases[] = {
        {QTime(11, 59, 58), "Přerušit", false, false, true},
        {QTime(11, 59, 58, 600), "Přerušit", false, false, true},
        {QTime(11, 59, 57), "Přerušit", false, false, false},
        {QTime(11, 59, 58), "Přerušit", false, true, false},   // brought forward instead
        {QTime(11, 59, 58), "Pokračovat", false, false, false},
        {QTime(12, 29, 58), "Pokračovat", true, false, true},
        {QTime(12, 29, 58), "Pokračovat", false, false, false},  // the user's own pause is left alone
        {QTime(12, 29, 58), "Přerušit", true, false, false},
    };
    task::RunningTask& running = form->runningTask();
    for (const Case& c : cases) {
        entry.goCalls = 0;
        entry.broughtToFront = 0;
        entry.open = c.formRunning;
        if (running.interruptedAutomatically()) running.togglePause();  // forgets who paused
        running.setProgress(task::Progress::Running);
        if (c.automatic) running.followLunchBreak(fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(12, 0))));
        running.setProgress(c.pauseText == "Přerušit" ? task::Progress::Running
                                                      : task::Progress::Interrupted);
        ASSERT_EQ(running.interruptedAutomatically(), c.automatic);
        clock.set(fromQDateTime(QDateTime(QDate(2026, 3, 2), c.at)));
        form->tickClock();
        EXPECT_EQ(entry.goCalls, c.opens ? 1 : 0) << c.at.toString().toStdString() << " " << c.pauseText.toStdString();
        EXPECT_EQ(entry.broughtToFront, c.formRunning && c.at == QTime(11, 59, 58) ? 1 : 0);
    }
}

TEST_F(MainFormTest, TheRealTaskEntryFormStartsATask) {
    TaskEntryForm real;
    sim->fixClock("2026-03-02 08:00:00");
    // The form opens from the posted sign-in; answer it once it is up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        auto* form = qobject_cast<task::TaskForm*>(QApplication::activeModalWidget());
        if (form == nullptr) return;
        poll.stop();
        auto* activity = form->findChild<QComboBox*>("ComboBoxTypCinnosti");
        activity->setCurrentIndex(activity->findText("Montáž"));
        activity->setEditText("Montáž");
        form->findChild<QPushButton*>("ButtonOk")->click();
    });
    poll.start(10);
    MainFormServices s;
    s.tray = &tray;
    s.clock = &clock;
    s.arguments = {"/L", "demo", "/P", "demo"};
    s.iniPath = dir.filePath("Korvitan.ini");
    s.userName = [] { return QStringLiteral("osuser"); };
    s.message = [this](const QString& text, MessageType, MessageButtons) {
        messages << text;
        return MessageButton::OK;
    };
    s.taskEntry = &real;
    MainForm form(s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(CountRows(form.session(), "IDKolegy IS NULL AND TypCinnosti=1"), 1);
    EXPECT_GT(form.runningTask().openTask().id, 0);
    EXPECT_TRUE(action(form, "Editovat1")->isEnabled());
}

namespace {

DateTime on2March(int h, int m, int s = 0) {
    return fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(h, m, s)));
}

// A closing row as the journal holds it, and whether the open row points back at it.
struct Closing {
    int count = 0;
    QString datumPor;
    int celkCasS = -1;
    int dokonceno = -1;
    bool linkedBack = false;
};

Closing ClosingOf(db::SqlSession& sql, qint32 openId) {
    Closing c;
    c.count = CountRows(sql, QStringLiteral("Akce=11 AND IDKolegy=%1").arg(openId));
    Variant id, datum, celk, dokonceno, back;
    sql.selectFirstRow(QStringLiteral("SELECT C.ID, C.DatumPor, C.CelkCasS, C.Dokonceno, O.IDKolegy "
                                      "FROM GTabExtEvidenceUkolu C "
                                      "JOIN GTabExtEvidenceUkolu O ON O.ID=C.IDKolegy "
                                      "WHERE C.Akce=11 AND O.ID=%1")
                           .arg(openId),
                       {id, datum, celk, dokonceno, back});
    if (id.isNull()) return c;
    c.datumPor = toQDateTime(datum.toDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    c.celkCasS = celk.toInt();
    c.dokonceno = dokonceno.toInt();
    c.linkedBack = !back.isNull() && back.toInt() == id.toInt();
    return c;
}

// The minute's refresh of the record, without waiting a minute.
void RefreshRecord(MainForm& form) {
    auto* timer = form.findChild<QTimer*>("TimerZaznamUkolu");
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 60000);
    QMetaObject::invokeMethod(timer, "timeout");
}

qint32 MainFormTest::LeaveATaskOfAKilledProgram() {
    sim->runSql("IF OBJECT_ID(N'GTabExtEvidenceUkolu') IS NOT NULL DROP TABLE GTabExtEvidenceUkolu");
    clock.set(on2March(8, 0));
    sim->fixClock("2026-03-02 08:00:00");
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    form->startTask({});
    const qint32 id = form->runningTask().openTask().id;
    clock.set(on2March(9, 40));
    form->runningTask().togglePause();
    clock.set(on2March(10, 0));
    RefreshRecord(*form);
    return id;  // the form goes without ending: no closing row, no end recorded
}

qint32 MainFormTest::AwayFromNine(MainForm& form) {
    sim->fixClock("2026-03-02 08:00:00");
    form.startTask({});
    clock.set(on2March(9, 30));
    idle.idle = 30 * 60;
    form.absenceWatch()->poll();
    return form.runningTask().openTask().id;
}

void MainFormTest::BackAtQuarterToTen(MainForm& form) {
    clock.set(on2March(9, 45));
    idle.idle = 0;
    form.absenceWatch()->poll();
}

// Answers the absence question from inside its modal loop with the button of that name. Called after
// the return was noticed, so the question (queued then) comes first.
void answerAbsence(const char* button, QString* question = nullptr) {
    QTimer::singleShot(0, [button, question] {
        auto* w = qobject_cast<windows::AbsenceQuestion*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        if (question) *question = w->findChild<QLabel*>("L_Nepritomnost")->text();
        w->findChild<QPushButton*>(button)->click();
    });
}

}  // namespace

// A task from 8:00, nobody at the computer from 9:00 to 9:45 (the default threshold of 10 minutes):
// each answer's closing row.
TEST_F(MainFormTest, EachAnswerToAnAbsenceReachesTheJournal) {
    struct Case {
        const char* button;
        const char* datumPor;  // the task closed at 10:00 unless the answer closed it
        int celkCasS;
        int formOpenings;
    };
    const Case cases[] = {
        {"B_Ponechat", "2026-03-02 10:00:00", 7200, 0},
        {"B_Odecist", "2026-03-02 10:00:00", 4500, 0},
        {"B_Ukoncit", "2026-03-02 09:00:00", 3600, 1},  // and the form opens for the next task
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto form = Start({"/L", "demo", "/P", "demo", "/N"});
        form->session().execBatch("DELETE FROM GTabExtEvidenceUkolu");
        const qint32 openId = AwayFromNine(*form);
        EXPECT_TRUE(form->trayHint().endsWith("\rPřerušeno: nepřítomnost od 9:00"))
            << form->trayHint().toStdString();
        EXPECT_TRUE(form->trayHint().contains("Čas: 1:00:00"));

        BackAtQuarterToTen(*form);
        QString question;
        answerAbsence(c.button, &question);
        QCoreApplication::processEvents();  // the question is asked from the event loop
        EXPECT_EQ(question, "Od 9:00 do 9:45 (45 min) jste nepracoval(a) na počítači.");
        EXPECT_FALSE(form->runningTask().absentSince());
        EXPECT_EQ(entry.goCalls, c.formOpenings);

        sim->fixClock("2026-03-02 10:00:00");
        form->closeOpenTask(false);
        const Closing row = ClosingOf(form->session(), openId);
        EXPECT_EQ(row.count, 1);
        EXPECT_EQ(row.datumPor, c.datumPor);
        EXPECT_EQ(row.celkCasS, c.celkCasS);
        EXPECT_EQ(row.dokonceno, 0);
        EXPECT_TRUE(row.linkedBack);
    }
}

// The form was open over the absence (the lunch break's edge opens it, say): it still shows the task
// that has just ended, so it goes and opens again empty.
TEST_F(MainFormTest, AnEndWhileTheFormIsOpenOpensItAgainEmpty) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    AwayFromNine(*form);
    entry.answers = {[&](Visit&) {  // while the form waits for the user
        entry.open = true;
        BackAtQuarterToTen(*form);
        answerAbsence("B_Ukoncit");
        QCoreApplication::processEvents();
        EXPECT_EQ(entry.dismissed, 1);
        entry.open = false;
    }};
    form->openTaskEntry();
    ASSERT_EQ(entry.seen.size(), 2u);
    EXPECT_FALSE(entry.seen[1].open.isOpen());  // opened again for the next task
    EXPECT_EQ(CountRows(form->session(), "Akce=11 AND DatumPor='20260302 09:00:00'"), 1);
}

// While the question waits, the user starts another task from the tray: "Ukončit úkol v 9:00" must
// not end that one.
TEST_F(MainFormTest, AnAnswerAboutATaskThatIsGoneChangesNothing) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    AwayFromNine(*form);
    BackAtQuarterToTen(*form);
    QTimer::singleShot(0, [&] {
        sim->fixClock("2026-03-02 09:45:00");
        form->startTask({});
        answerAbsence("B_Ukoncit");
    });
    QCoreApplication::processEvents();
    const qint32 next = form->runningTask().openTask().id;
    EXPECT_EQ(CountRows(form->session(), QStringLiteral("ID=%1 AND IDKolegy IS NULL").arg(next)), 1);
    EXPECT_EQ(entry.goCalls, 0);
}

TEST_F(MainFormTest, AnEndTheServerRefusesLeavesTheTimeInTheTask) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    AwayFromNine(*form);
    sim->failNextBatch("frMain002", 1205, 13);
    BackAtQuarterToTen(*form);
    answerAbsence("B_Ukoncit");
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(form->runningTask().openTask().isOpen());
    EXPECT_FALSE(form->runningTask().absentSince());
    EXPECT_EQ(task::durationText(form->runningTask().netElapsed(clock.now()), u":"), "1:45:00");
    EXPECT_EQ(CountRows(form->session(), "Akce=11"), 0);
    EXPECT_EQ(entry.goCalls, 0);
}

TEST_F(MainFormTest, NoReminderAsksWhileTheUserIsAway) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    sim->fixClock("2026-03-02 08:00:00");
    form->startTask({});
    QTimer& reminder = form->runningTask().reminderTimer();
    reminder.setInterval(60000);

    // On screen when the user is found away: taken back, and asked again an interval later.
    QTimer::singleShot(0, [&] {
        clock.set(on2March(9, 30));
        idle.idle = 30 * 60;
        form->absenceWatch()->poll();
    });
    form->askStillWorking();
    EXPECT_FALSE(form->warningWindow().isVisible());
    EXPECT_TRUE(reminder.isActive());
    EXPECT_EQ(entry.goCalls, 0);

    // While away, neither question opens (a window here would hold the test in its loop).
    QTimer::singleShot(0, [] { EXPECT_EQ(QApplication::activeModalWidget(), nullptr); });
    form->askStillWorking();
    form->askElapsedTime();
    EXPECT_FALSE(form->warningWindow().isVisible());
}

TEST_F(MainFormTest, TheAbsenceThresholdAndItsBadValues) {
    struct Case {
        const char* value;  // nullptr: no key
        double minutes;
        bool warned;
    };
    const Case cases[] = {
        {nullptr, 10, false}, {"2,5", 2.5, false}, {" 0.5 ", 0.5, false}, {"0", 0, false},
        {"deset", 10, true},  {"-1", 10, true},    {"inf", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "none");
        const QString key =
            c.value ? QStringLiteral("[Evidence]\nNepritomnostMinut=%1\n").arg(c.value) : QString();
        WriteIni(QStringLiteral("[Pripojeni]\nServer=%1\nDBName=KorvitanDemo\n%2")
                     .arg(QString::fromStdString(sim->serverName()), key));
        warnings.clear();
        auto form = Start({"/L", "demo", "/P", "demo", "/N"});
        EXPECT_DOUBLE_EQ(form->absenceWatch()->thresholdMinutes(), c.minutes);
        EXPECT_EQ(form->absenceWatch()->isActive(), c.minutes > 0);
        ASSERT_EQ(warnings.size(), c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_TRUE(warnings[0].startsWith("Neplatná hodnota NepritomnostMinut="))
                << warnings[0].toStdString();
        }
    }
}

TEST_F(MainFormTest, TheRecordFollowsTheRunningTask) {
    clock.set(on2March(8, 0));
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    EXPECT_FALSE(Record().exists());  // no task, no record

    sim->fixClock("2026-03-02 08:00:00");
    form->startTask({});
    const qint32 id = form->runningTask().openTask().id;
    std::optional<journal::RunningTaskRecord> record = Record().read();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->openRowId, id);
    EXPECT_EQ(record->lastAlive, on2March(8, 0));
    EXPECT_EQ(record->end, std::nullopt);

    clock.set(on2March(8, 1, 30));
    RefreshRecord(*form);
    EXPECT_EQ(Recorded().lastAlive, on2March(8, 1, 30));

    // A pause is recorded as it starts.
    clock.set(on2March(8, 5));
    form->runningTask().togglePause();
    EXPECT_EQ(Recorded().pause.casPreruseni, on2March(8, 5));
    EXPECT_EQ(Recorded().lastAlive, on2March(8, 5));

    // A load that fails says nothing of the task: the record stays as it was.
    sim->failNextBatch("SELECT G.ID, G.DatumPor", 1205, 13, "deadlock victim");
    EXPECT_THROW(form->loadOpenTask(), db::DatabaseError);
    ASSERT_TRUE(form->session().isOpen());
    EXPECT_FALSE(form->runningTask().openTask().isOpen());
    EXPECT_EQ(Recorded().openRowId, id);

    // Another task started: the record names its row; the task completed: the record goes.
    form->startTask({});
    EXPECT_NE(form->runningTask().openTask().id, id);
    EXPECT_EQ(Recorded().openRowId, form->runningTask().openTask().id);
    EXPECT_EQ(Recorded().pause, journal::PauseState{});
    form->closeOpenTask(true);
    form->loadOpenTask();
    EXPECT_FALSE(Record().exists());
    EXPECT_FALSE(form->findChild<QTimer*>("TimerZaznamUkolu")->isActive());

    // Ended with "Ukončit": the closing row is written, so no record is left.
    form->startTask({});
    ASSERT_TRUE(Record().exists());
    form->closeForm();
    EXPECT_FALSE(Record().exists());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(MainFormTest, AnEndThatDidNotReachTheServerIsBookedAtTheNextStart) {
    clock.set(on2March(8, 0));
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    sim->fixClock("2026-03-02 08:00:00");
    form->startTask({});
    const qint32 id = form->runningTask().openTask().id;
    clock.set(on2March(8, 20));
    form->runningTask().togglePause();
    clock.set(on2March(8, 30));
    form->runningTask().togglePause();
    clock.set(on2March(9, 0));
    sim->dropAll();
    sim->setRefuseLogins(true);
    form->closeForm();  // log-off with the server out of reach
    EXPECT_EQ(closedSpy->count(), 1);
    EXPECT_EQ(Recorded().end, on2March(9, 0));
    form.reset();

    // The next morning: closed at the recorded end, the pause left out, without a question.
    sim->setRefuseLogins(false);
    sim->fixClock("2026-03-03 07:30:00");
    clock.set(on2March(7, 30) + 1);
    form = Start({"/L", "demo", "/P", "demo", "/N"});
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const Closing c = ClosingOf(form->session(), id);
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(c.datumPor, "2026-03-02 09:00:00");
    EXPECT_EQ(c.celkCasS, 3600 - 600);
    EXPECT_EQ(c.dokonceno, 0);
    EXPECT_TRUE(c.linkedBack);
    EXPECT_EQ(CountRows(form->session(), "IDKolegy IS NULL"), 0);
    EXPECT_FALSE(form->runningTask().openTask().isOpen());
    EXPECT_FALSE(Record().exists());
}

TEST_F(MainFormTest, ATaskLeftByAKilledProgramEndsWhenTheUserSaysSo) {
    struct Case {
        const char* name;
        MessageButton reply;
    };
    for (const Case& c : {Case{"Ano", MessageButton::Yes}, Case{"Ne", MessageButton::No}}) {
        SCOPED_TRACE(c.name);
        const qint32 id = LeaveATaskOfAKilledProgram();

        // The next morning, without /N: the question comes before the task entry form.
        sim->fixClock("2026-03-03 07:30:00");
        clock.set(on2March(7, 30) + 1);
        questions.clear();
        replies = {c.reply};
        entry.seen.clear();
        auto form = Start({"/L", "demo", "/P", "demo"});
        EXPECT_EQ(questions, QStringList{"Úkol zahájený 2.3.2026 8:00 nebyl řádně ukončen. Program "
                                         "naposledy běžel 2.3.2026 10:00.\nUkončit úkol v 10:00?"});
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        ASSERT_EQ(entry.seen.size(), 1u);
        const Closing closing = ClosingOf(form->session(), id);
        if (c.reply == MessageButton::Yes) {
            EXPECT_EQ(closing.count, 1);
            EXPECT_EQ(closing.datumPor, "2026-03-02 10:00:00");
            EXPECT_EQ(closing.celkCasS, 2 * 3600 - 20 * 60);  // the running pause left out
            EXPECT_EQ(closing.dokonceno, 0);
            EXPECT_TRUE(closing.linkedBack);
            EXPECT_EQ(CountRows(form->session(), "IDKolegy IS NULL"), 0);
            EXPECT_FALSE(entry.seen[0].open.isOpen());  // the form opens for a new task
            EXPECT_FALSE(Record().exists());
        } else {
            EXPECT_EQ(closing.count, 0);
            EXPECT_EQ(entry.seen[0].open.id, id);  // runs on, paused as it was
            EXPECT_TRUE(form->runningTask().isInterrupted());
            EXPECT_EQ(form->runningTask().pauseAccounting().casPreruseni, on2March(9, 40));
            const std::optional<journal::RunningTaskRecord> record = Record().read();
            ASSERT_TRUE(record);
            EXPECT_EQ(record->openRowId, id);
            EXPECT_EQ(record->lastAlive, clock.now());
            EXPECT_EQ(record->pause.casPreruseni, on2March(9, 40));
        }
    }
}

// The tray can open the task entry form while the question waits; a task begun there is not the
// one asked about, and "Ano" must not close it.
TEST_F(MainFormTest, ATaskBegunWhileTheQuestionWaitsIsLeftRunning) {
    const qint32 id = LeaveATaskOfAKilledProgram();
    sim->fixClock("2026-03-03 07:30:00");
    clock.set(on2March(7, 30) + 1);
    replies = {MessageButton::Yes};
    whileAsking = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<MainForm*>(w)) form->startTask({});
    };
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    whileAsking = nullptr;
    ASSERT_EQ(questions.size(), 1);
    // The old task closed when the new one began, at the server's now, as the form closes it.
    EXPECT_EQ(ClosingOf(form->session(), id).datumPor, "2026-03-03 07:30:00");
    const qint32 next = form->runningTask().openTask().id;
    EXPECT_NE(next, id);
    EXPECT_EQ(CountRows(form->session(), QStringLiteral("ID=%1 AND IDKolegy IS NULL").arg(next)), 1);
    EXPECT_EQ(Recorded().openRowId, next);
}

// A restart moments after the program went: the task is taken up with its pauses, no question.
TEST_F(MainFormTest, ATaskOfAProgramAliveMomentsAgoRunsOnWithItsPauses) {
    clock.set(on2March(8, 0));
    sim->fixClock("2026-03-02 08:00:00");
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    form->startTask({});
    clock.set(on2March(8, 10));
    form->runningTask().togglePause();
    clock.set(on2March(8, 25));
    form->runningTask().togglePause();
    form.reset();
    clock.set(on2March(8, 26));
    form = Start({"/L", "demo", "/P", "demo", "/N"});
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(form->runningTask().openTask().isOpen());
    EXPECT_FALSE(form->runningTask().isInterrupted());
    EXPECT_NEAR(form->runningTask().pauseAccounting().dobaPreruseni * kSecondsPerDay, 15 * 60, 1e-6);
    sim->fixClock("2026-03-02 09:00:00");
    form->closeForm();
    EXPECT_EQ(CountRows(form->session(), "Akce=11 AND CelkCasS=2700"), 1);  // the pause kept its place
}

TEST_F(MainFormTest, ARecordOfAnotherTaskIsDroppedWithoutAWord) {
    struct Case {
        const char* name;
        std::function<void(journal::Journal&)> elsewhere;  // what happened while the program was away
        QByteArray damage;  // written over the record, unless empty
        bool openAfter;     // a task is open at the next start
    };
    const Case cases[] = {
        {"closed on another workstation",
         [](journal::Journal& j) {
             journal::PauseState none;
             j.closeOpenTask(false, none, {});
         },
         {}, false},
        {"another task started on another workstation",
         [](journal::Journal& j) {
             journal::PauseState none;
             DateTime at;
             j.startTask({}, none, at);
         },
         {}, true},
        {"a damaged record", [](journal::Journal&) {}, "{\"version\":1,\"login\":", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->runSql("IF OBJECT_ID(N'GTabExtEvidenceUkolu') IS NOT NULL DROP TABLE GTabExtEvidenceUkolu");
        clock.set(on2March(8, 0));
        auto form = Start({"/L", "demo", "/P", "demo", "/N"});
        form->startTask({});
        const qint32 id = form->runningTask().openTask().id;
        form.reset();
        db::SqlSession other;
        QString error;
        ASSERT_TRUE(other.open("other", error, QString::fromStdString(sim->serverName()), "KorvitanDemo",
                               "demo", "demo", false));
        journal::Journal journal(other);
        c.elsewhere(journal);
        const int rows = CountRows(other);
        if (!c.damage.isEmpty()) {
            QFile f(Record().path());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.damage);
        }

        clock.set(on2March(12, 0));  // long enough for a question, were the record the task's
        questions.clear();
        messages.clear();
        form = Start({"/L", "demo", "/P", "demo", "/N"});
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(CountRows(form->session()), rows);  // nothing written
        EXPECT_EQ(form->runningTask().openTask().isOpen(), c.openAfter);
        // The record now follows what was loaded.
        const std::optional<journal::RunningTaskRecord> record = Record().read();
        EXPECT_EQ(record.has_value(), c.openAfter);
        if (record) {
            EXPECT_EQ(record->openRowId, form->runningTask().openTask().id);
            EXPECT_EQ(record->lastAlive, on2March(12, 0));
        }
        if (c.damage.isEmpty() && c.openAfter) {
            EXPECT_NE(form->runningTask().openTask().id, id);
        }
    }
}

TEST_F(MainFormTest, UsualHoursFromTheIniWarnBeforeTheSignInWhenWrong) {
    struct Case {
        QString value;  // empty: no key
        double hours;
        bool warns;
    };
    const Case cases[] = {
        {"", 8, false},    {"7,5", 7.5, false}, {" 6.25 ", 6.25, false}, {"24", 24, false},
        {"0", 8, true},    {"24,5", 8, true},   {"-4", 8, true},         {"osm", 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        WriteIni(QStringLiteral("[Pripojeni]\nServer=%1\nDBName=KorvitanDemo\n%2")
                     .arg(QString::fromStdString(sim->serverName()),
                          c.value.isEmpty() ? QString() : "[Evidence]\nUvazekHodin=" + c.value + "\n"));
        warnings.clear();
        auto form = Start({"/L", "demo", "/P", "demo", "/N"});
        EXPECT_EQ(form->usualHours(), c.hours);
        EXPECT_EQ(warnings.size(), c.warns ? 1 : 0);
        if (c.warns && !warnings.isEmpty()) {
            EXPECT_TRUE(warnings[0].startsWith("Neplatná hodnota UvazekHodin=" + trim(c.value) + " "));
        }
    }
    // Two bad values: one warning of two lines, before the sign-in.
    WriteIni(QStringLiteral("[Pripojeni]\nServer=%1\nDBName=KorvitanDemo\nQueryTimeout=x\n"
                            "[Evidence]\nUvazekHodin=0\n")
                 .arg(QString::fromStdString(sim->serverName())));
    warnings.clear();
    answers = {{false, "", ""}};
    auto form = Start({});
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].count('\n'), 1);
    EXPECT_TRUE(warnings[0].contains("QueryTimeout=x") && warnings[0].contains("UvazekHodin=0"));
}

// The tray item opens the week; the task running here counts with the workstation's net time.
TEST_F(MainFormTest, MyWeekFromTheTrayCountsTheRunningTaskWithoutItsPauses) {
    auto form = Start({"/L", "demo", "/P", "demo", "/N"});
    const QList<QAction*> menu = form->findChild<QMenu*>("PopupMenu1")->actions();
    const qsizetype place = menu.indexOf(action(*form, "MujTyden1"));
    ASSERT_GE(place, 0);
    EXPECT_EQ(menu.value(place + 1), action(*form, "Konfigurace1"));
    EXPECT_TRUE(action(*form, "MujTyden1")->isEnabled());

    korvitan::test::writeDemoWeek(*sim, form->session());
    form->loadOpenTask();
    clock.set(fromQDateTime(korvitan::test::kWeekNow));
    form->runningTask().pauseAccounting().dobaPreruseni = korvitan::test::kRunningPauseSeconds * kOneSecond;
    sim->clearBatches();
    action(*form, "MujTyden1")->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    windows::WeekWindow* week = form->weekWindow();
    ASSERT_NE(week, nullptr);
    EXPECT_TRUE(week->isVisible());
    EXPECT_EQ(sim->batches().size(), 1u);
    EXPECT_EQ(week->week().days[3], 16200 + 2 * 3600 - korvitan::test::kRunningPauseSeconds);
    EXPECT_EQ(week->week().total, 109200);
    // The activity names come from the user's list in Korvitan.ini.
    auto* table = week->findChild<QTableView*>("TableTyden");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model()->index(1, windows::WeekTableModel::Cinnost).data().toString(), "Montáž");

    // A pause taken since shows at the next opening.
    week->hide();
    clock.set(fromQDateTime(korvitan::test::kWeekNow.addSecs(1800)));
    form->runningTask().pauseAccounting().casPreruseni = fromQDateTime(korvitan::test::kWeekNow);
    action(*form, "MujTyden1")->trigger();
    EXPECT_EQ(week->week().days[3], 16200 + 2 * 3600 - korvitan::test::kRunningPauseSeconds);
}
