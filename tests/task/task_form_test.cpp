// The task entry form against the simulator's demo ERP data, with a fake main form and the clock
// driven by hand.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

#include "common/messagedlg.h"
#include "common/text.h"
#include "common/version.h"
#include "fake_host.h"
#include "journal/journal.h"
#include "lookup/selection_dialog.h"
#include "lookup/row_buffer_model.h"
#include "sim_suite.h"
#include "task/task_form.h"

using namespace korvitan;
using namespace korvitan::task;
using korvitan::lookup::LookupEdit;
using korvitan::lookup::SelectionDialog;
using korvitan::task::test::at;
using FakeHost = korvitan::task::test::FakeTaskHost;
using InfoRefresh = korvitan::task::test::InfoRefresh;

namespace {

// ActivityTypes reads these "code=name" entries in this order. Index 0, Analýza, is what the combo
// falls back to and what setCurrentIndex(0) selects.
const QStringList kTypy = {"3=Analýza", "1=Montáž", "2=Vývoj"};
// Built with pauseCaption so the expectations match the text the pause button shows: kPrerusit
// while running, kPokracovat while interrupted.
const QString kPrerusit = pauseCaption(Progress::Running);
const QString kPokracovat = pauseCaption(Progress::Interrupted);

// A widget of the form as the user's tools find it: by its name.
template <class W>
W* child(const QObject& parent, const char* name) {
    // findChild searches all descendants by objectName. A missing widget records a non-fatal
    // failure and the caller receives null.
    W* found = parent.findChild<W*>(QLatin1String(name));
    if (found == nullptr) ADD_FAILURE() << "no " << name;
    return found;
}

// Types text as the keyboard does, one character at a time (also Czech letters).
void Type(QWidget* w, const QString& text) {
    // Sends each character as a key click with Key_unknown and the character as its text. The
    // widget takes it as typed input, and its change handlers run once per character, accents
    // included.
    for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Runs answer inside the next modal loop, on the window that loop shows.
template <class W>
void WhenShown(std::function<void(W&)> answer) {
    // The zero-delay timer fires only once the caller's next modal loop processes events. At that
    // point activeModalWidget is the window that loop shows, so the answer must be scheduled
    // before the action that opens it.
    QTimer::singleShot(0, [answer] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (w == nullptr) {
            ADD_FAILURE() << "the expected window is not shown";
            return;
        }
        answer(*w);
    });
}

// Answers a message box with the given button.
void AnswerBox(MessageButton answer, QString* text = nullptr, QString* title = nullptr) {
    // Text and title are copied out before the click closes the box. Each button's standard role
    // is mapped through messageButtonOf. If no button matches, the box is rejected so the modal
    // loop still ends.
    WhenShown<QMessageBox>([=](QMessageBox& box) {
        if (text) *text = box.text();
        if (title) *title = box.windowTitle();
        for (QAbstractButton* b : box.buttons())
            if (messageButtonOf(box.standardButton(b)) == answer) return b->click();
        ADD_FAILURE() << "no such button";
        box.reject();
    });
}

// Chooses the row with the identifier in the selection dialog, or cancels it; records the rows.
void AnswerDialog(qint32 choose, std::vector<int>* listed = nullptr) {
    WhenShown<SelectionDialog>([=](SelectionDialog& d) {
        std::vector<int> ids;
        // Column 0 of each row holds the identifier. The rows are recorded before choosing, so
        // callers see them even when the dialog is cancelled.
        for (int r = 0; r < d.model()->rowCount(); ++r) ids.push_back(d.model()->cell(r, 0).toInt());
        if (listed) *listed = ids;
        for (int r = 0; r < d.model()->rowCount(); ++r)
            if (ids[r] == choose) {
                // The row is made current in the table and OK is pressed. An identifier that is in
                // no row, such as 0, falls through to reject.
                d.findChild<QTableView*>("dxTreeList1")->setCurrentIndex(d.model()->index(r, 1));
                return d.findChild<QPushButton*>("ButtonOk")->click();
            }
        d.reject();
    });
}

// Fields follow Booking's order (order, part, organisation, centre, project, activity, note) plus
// the start time. typ −1 means no activity. Equality includes casZahajeni, though PrintTo leaves
// it out.
struct Task {
    qint32 zakazka = 0, dilec = 0, org = 0, stredisko = 0, pro = 0, typ = -1;
    QString poznamka;
    DateTime casZahajeni;
    friend bool operator==(const Task&, const Task&) = default;
    friend void PrintTo(const Task& t, std::ostream* os) {
        *os << '{' << t.zakazka << ", " << t.dilec << ", " << t.org << ", " << t.stredisko << ", " << t.pro << ", "
            << t.typ << ", \"" << t.poznamka.toStdString() << "\"}";
    }
};

// What the main form can read after the modal form has closed: the outcome, the booking written,
// and the running task's pause state.
struct GoOutcome {
    bool result = false;
    Task task;
    bool pauseEnable = false;
    QString pauseText;
    bool prerusenoAutomatem = false;
    bool dokonceno = false;
};

class TaskFormTest : public korvitan::test::SimSuiteTest {
protected:
    void SetUp() override {
        // The base SetUp skips or fails without a simulator or session. Returning here keeps the
        // null sim from being used.
        SimSuiteTest::SetUp();
        if (SetUpStopped()) return;
        setApplicationTitle(defaultApplicationTitle());
        // Each test starts with an empty journal, so the recent-tasks list holds only the rows the
        // test writes. Clearing the batches leaves Batches() with this test's statements only.
        journal::Journal(sql).createJournalTable();
        sim->runSql("DELETE FROM GTabExtEvidenceUkolu");
        SelectionDialog::rememberedGeometry() = {};
        sim->clearBatches();
    }

    TaskFormInputs inputs(bool editace = false) const {
        // editace opens the form for editing a running task; the OK button then reads Uložit. The
        // user name comes back in the summary's user line.
        return {"Jana Dvořáková", ActivityTypes(kTypy), editace};
    }

    void hold(const Task& t, const QString& pauseText) {
        // The caption picks the progress. The host opens the task only when casZahajeni is
        // nonzero.
        host.hold({t.zakazka, t.dilec, t.org, t.stredisko, t.pro, t.typ, t.poznamka}, t.casZahajeni,
                  pauseText == kPrerusit ? Progress::Running : Progress::Interrupted);
    }

    // A form shown without a modal loop, for the handlers.
    std::unique_ptr<TaskForm> open(const Task& t, const QString& pauseText = kPrerusit,
                                   bool editace = false) {
        hold(t, pauseText);
        // The form is shown without exec, so the test drives its handlers directly. Waiting for
        // activation lets focus and key events reach its widgets.
        auto form = std::make_unique<TaskForm>(host, host.running, sql, inputs(editace));
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }

    // The form shown modally for the task, inside run in its loop; what the main form learns after.
    GoOutcome go(const Task& t, std::function<void(TaskForm&)> inside, bool editace = false,
                 const QString& pauseText = kPrerusit) {
        hold(t, pauseText);
        GoOutcome o;
        o.task = t;
        auto form = std::make_unique<TaskForm>(host, host.running, sql, inputs(editace));
        // QPointer turns null if the form is destroyed before the queued callback runs.
        QPointer<TaskForm> shown = form.get();
        // Queued before exec so it runs inside the form's own modal loop. After inside, the form
        // must have closed itself; otherwise it is rejected so exec returns and the test goes on.
        QTimer::singleShot(0, [inside, shown] {
            if (shown == nullptr || !shown->isVisible()) return ADD_FAILURE() << "the form is not shown";
            shown->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
            inside(*shown);
            if (shown && shown->isVisible()) {
                ADD_FAILURE() << "the form stayed open";
                shown->reject();
            }
        });
        form->exec();
        const TaskOutcome outcome = form->outcome();
        // Any outcome except Cancelled counts as a result. The booking is read back only for
        // Started or Saved; the start time comes from the input because the booking does not carry
        // it.
        o.result = outcome != TaskOutcome::Cancelled;
        o.dokonceno = outcome == TaskOutcome::Completed;
        if (outcome == TaskOutcome::Started || outcome == TaskOutcome::Saved) {
            const journal::Booking b = form->booking();
            o.task = {b.idZakazka, b.idKmenZbozi, b.idOrg,    b.idStredisko,
                      b.idProjekt, b.typCinnosti, b.poznamka, t.casZahajeni};
        }
        // Read from the running task after exec, so these show what the form left for the main
        // form.
        o.pauseEnable = host.running.pauseAllowed();
        o.pauseText = pauseCaption(host.running.progress());
        o.prerusenoAutomatem = host.running.interruptedAutomatically();
        return o;
    }

    // Leaves the edit the way the user does, so that its exit handler runs.
    // Focus moves only within the active window; a closed dialog leaves the form inactive.
    // Waiting runs pending events, so answers to dialogs are scheduled after it.
    static void Activate(TaskForm& form) {
        // Focus can only move inside the active window, so the form is reactivated after a dialog
        // has closed.
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    static void Leave(QWidget* w, TaskForm& form) {
        // Focusing w, then the Zpět button, makes w lose focus and runs its exit handler, as the
        // user's Tab or click would.
        w->setFocus();
        child<QPushButton>(form, "ButtonStorno")->setFocus();
    }

    std::vector<QString> Batches() {
        std::vector<QString> texts;
        for (const auto& b : sim->batches()) texts.push_back(QString::fromStdString(b.text));
        return texts;
    }

    // One host for the whole test; table cases call reset() to start each from a fresh main form.
    FakeHost host;
    // A running task: order 102 with its organisation, activity Montáž, started an hour ago.
    const Task running{12, 0, 3, 0, 0, 1, "pozn", at(10, 59, 59)};
};

}  // namespace

// Only Zahájit and a confirmed Dokončeno close with a result. Zpět, Esc and the close button leave
// the task as it was handed in.
TEST_F(TaskFormTest, GoReturnsTheTaskOnlyWhenStartedOrSaved) {
    struct Case {
        const char* name;
        std::function<void(TaskForm&)> inside;
        bool result, taskWritten, dokonceno;
    };
    const Case cases[] = {
        {"Zahájit",
         [](TaskForm& f) {
             Type(child<QPlainTextEdit>(f, "MemoPoznamka"), "!");
             child<QPushButton>(f, "ButtonOk")->click();
         },
         true, true, false},
        {"Dokončeno, confirmed after No and Cancel",
         [](TaskForm& f) {
             // No and Cancel in the confirmation leave the form open. Only the Yes that follows
             // completes the task.
             for (const MessageButton answer : {MessageButton::No, MessageButton::Cancel}) {
                 AnswerBox(answer);
                 child<QPushButton>(f, "ButtonDokonceno")->click();
                 EXPECT_TRUE(f.isVisible());
             }
             AnswerBox(MessageButton::Yes);
             child<QPushButton>(f, "ButtonDokonceno")->click();
         },
         true, false, true},
        {"Zpět",
         [](TaskForm& f) {
             Type(child<QPlainTextEdit>(f, "MemoPoznamka"), "!");
             child<QPushButton>(f, "ButtonStorno")->click();
         },
         false, false, false},
        {"Esc", [](TaskForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, false, false, false},
        {"close button", [](TaskForm& f) { f.close(); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        // Set true so each case shows whether the form enabled or disabled the main form's edit
        // action.
        host.editovat1 = true;
        host.clock.set(at(11, 59, 59));
        const GoOutcome o = go(running, c.inside);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.dokonceno, c.dokonceno);
        Task expected = running;
        if (c.taskWritten) expected.poznamka = "!pozn";  // typed where the cursor stands
        EXPECT_EQ(o.task, expected);
        if (c.taskWritten) {
            EXPECT_TRUE(o.pauseEnable);
            EXPECT_TRUE(host.reminder.isActive());
            EXPECT_TRUE(host.question.isActive());
            EXPECT_TRUE(host.editovat1);
            // A started task refreshes the info once, with a summary and with zahajeni set.
            EXPECT_EQ(host.infos, (std::vector<InfoRefresh>{{true, true, false}}));
        } else if (c.dokonceno) {
            EXPECT_FALSE(o.pauseEnable);
            EXPECT_FALSE(host.editovat1);
            // A completed task refreshes the info once, without a summary.
            EXPECT_EQ(host.infos, (std::vector<InfoRefresh>{{false, false, false}}));
        } else {
            EXPECT_TRUE(o.pauseEnable);  // handed back as it came
            EXPECT_TRUE(host.editovat1);
            EXPECT_TRUE(host.infos.empty());
        }
        EXPECT_EQ(o.pauseText, kPrerusit);
    }
}

TEST_F(TaskFormTest, ZahajitWithoutAnActivityKeepsTheFormOpen) {
    QString text, title;
    // An empty Task has no start time, so nothing is open and the stopwatch shows zero.
    const GoOutcome o = go({}, [&](TaskForm& f) {
        EXPECT_EQ(child<QLabel>(f, "LabelStopky")->text(), "0 : 00 : 00");
        child<QComboBox>(f, "ComboBoxTypCinnosti")->setFocus();
        child<QComboBox>(f, "ComboBoxTypCinnosti")->setEditText(QString());
        Type(child<QComboBox>(f, "ComboBoxTypCinnosti")->lineEdit(),
             "xyz");  // matches no activity: emptied on leaving
        // Answered before the click, because the click opens the message box's modal loop and that
        // loop runs the queued answer.
        AnswerBox(MessageButton::OK, &text, &title);
        child<QPushButton>(f, "ButtonOk")->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(child<QComboBox>(f, "ComboBoxTypCinnosti")->currentText(), QString());
        child<QPushButton>(f, "ButtonStorno")->click();
    });
    EXPECT_FALSE(o.result);
    EXPECT_EQ(text, QStringLiteral("Není zadán typ činnosti."));
    EXPECT_EQ(title, applicationTitle());
    // A cancelled form hands back the task unchanged and starts no reminder.
    EXPECT_EQ(o.task, Task{});
    EXPECT_FALSE(host.reminder.isActive());
}

TEST_F(TaskFormTest, SavingAnInterruptedTaskLeavesItInterrupted) {
    // The pause started at 11:00 must still stand after saving; the hold with kPokracovat marks
    // the task interrupted.
    host.pause.casPreruseni = at(11, 0, 0);
    const GoOutcome o = go(
        running,
        [](TaskForm& f) {
            EXPECT_EQ(child<QPushButton>(f, "ButtonOk")->text(), QStringLiteral("Uložit"));
            // In edit mode the pause button is disabled.
            EXPECT_FALSE(child<QPushButton>(f, "B_Pause")->isEnabled());
            Type(child<QPlainTextEdit>(f, "MemoPoznamka"), "!");
            child<QPushButton>(f, "ButtonOk")->click();
        },
        true, kPokracovat);
    EXPECT_TRUE(o.result);
    EXPECT_EQ(o.pauseText, kPokracovat);
    EXPECT_EQ(host.pause.casPreruseni, at(11, 0, 0));
    EXPECT_TRUE(host.reminder.isActive());
    // Saving starts the reminder, but the question stays off while the task is interrupted.
    EXPECT_FALSE(host.question.isActive());
}

TEST_F(TaskFormTest, ZahajitAndDokoncenoFollowTheChanges) {
    struct Case {
        const char* name;
        Task task;
        std::function<void(TaskForm&)> change;
        bool zahajit;
    };
    // Same booking as the running task, but with no start time, so nothing is running and Zahájit
    // is offered.
    const Task noTask{12, 0, 3, 0, 0, 1, "pozn", {}};
    Task unknownActivity = running;
    unknownActivity.typ = 7;
    // Each case gives whether Zahájit is enabled; Dokončeno must be its exact opposite. Zahájit is
    // on when the form differs from the running task or no task runs.
    const Case cases[] = {
        {"running, unchanged", running, [](TaskForm&) {}, false},
        {"one character of the note", running,
         [](TaskForm& f) { Type(child<QPlainTextEdit>(f, "MemoPoznamka"), "x"); }, true},
        {"character typed and taken back", running,
         [](TaskForm& f) {
             Type(child<QPlainTextEdit>(f, "MemoPoznamka"), "x");
             // Typing a character and deleting it restores the original text, so the state follows
             // the content, not the editing.
             QTest::keyClick(child<QPlainTextEdit>(f, "MemoPoznamka"), Qt::Key_Backspace);
         },
         false},
        {"another activity", running,
         [](TaskForm& f) { child<QComboBox>(f, "ComboBoxTypCinnosti")->setCurrentIndex(0); }, true},
        {"typing into the order", running,
         [](TaskForm& f) { Type(child<LookupEdit>(f, "ComboEditHEZakazka_Cislo"), "1"); }, true},
        {"no task", noTask, [](TaskForm&) {}, true},
        {"activity missing from the list", unknownActivity, [](TaskForm&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = open(c.task);
        c.change(*form);
        // The action and its button are checked separately because both must follow the change.
        EXPECT_EQ(child<QAction>(*form, "ActionZahajit")->isEnabled(), c.zahajit);
        EXPECT_EQ(child<QPushButton>(*form, "ButtonOk")->isEnabled(), c.zahajit);
        EXPECT_EQ(child<QAction>(*form, "ActionDokonceno")->isEnabled(), !c.zahajit);
        EXPECT_EQ(child<QPushButton>(*form, "ButtonDokonceno")->isEnabled(), !c.zahajit);
    }
    // Activity 7 is not in kTypy, so the combo shows its first entry.
    auto form = open(unknownActivity);
    EXPECT_EQ(child<QComboBox>(*form, "ComboBoxTypCinnosti")->currentText(),
              QStringLiteral("Analýza"));  // the first one
}

TEST_F(TaskFormTest, ALoadedTaskKeepsItsOwnOrganisation) {
    Task otherOrg = running;
    // Order 12's receiver is organisation 3. Loading must keep 5 and not replace it with the
    // order's receiver.
    otherOrg.org = 5;  // not the receiver of order 102
    auto form = open(otherOrg);
    EXPECT_EQ(form->booking().idOrg, 5);
    // Organisation 5 is shown by its number, 1005.
    EXPECT_EQ(child<LookupEdit>(*form, "ComboEditHEOrg_Cislo")->text(), "1005");
    EXPECT_FALSE(child<QAction>(*form, "ActionZahajit")->isEnabled());
    EXPECT_TRUE(child<QAction>(*form, "ActionDokonceno")->isEnabled());
}

TEST_F(TaskFormTest, PauseIsSubtractedFromTheStopwatch) {
    // Started so the test can see the pause stop the question timer and the resume restart it.
    host.question.start();
    host.clock.set(at(9, 40, 0));
    // Started at 9:00 with the clock at 9:40: 40 minutes.
    auto form = open({12, 0, 3, 0, 0, 1, "pozn", at(9, 0, 0)});
    EXPECT_EQ(child<QLabel>(*form, "LabelStopky")->text(), "0 : 40 : 00");
    ASSERT_TRUE(child<QPushButton>(*form, "B_Pause")->isEnabled());
    child<QPushButton>(*form, "B_Pause")->click();
    EXPECT_EQ(child<QPushButton>(*form, "B_Pause")->text(), kPokracovat);
    EXPECT_EQ(host.pause.casPreruseni, at(9, 40, 0));
    EXPECT_FALSE(host.question.isActive());

    host.clock.set(at(9, 50, 0));
    // The stopwatch tick is called by hand; its timer never runs in the test.
    form->tickStopwatch();
    EXPECT_EQ(child<QLabel>(*form, "LabelStopky")->text(), "0 : 40 : 00");  // stands still while interrupted
    child<QPushButton>(*form, "B_Pause")->click();
    EXPECT_EQ(child<QPushButton>(*form, "B_Pause")->text(), kPrerusit);
    EXPECT_TRUE(host.question.isActive());

    host.clock.set(at(10, 0, 0));
    form->tickStopwatch();
    EXPECT_EQ(child<QLabel>(*form, "LabelStopky")->text(), "0 : 50 : 00");
    // One info refresh per toggle, never with zahajeni: the first shows the task interrupted, the
    // second running again.
    EXPECT_EQ(host.infos, (std::vector<InfoRefresh>{{true, false, true}, {true, false, false}}));
}

TEST_F(TaskFormTest, LunchBreakInterruptsAtNoonAndResumesItsOwnPauseOnly) {
    struct Tick {
        DateTime at;
        const char* pauseText;
        bool automatic;
    };
    // The automatic pause covers 12:00 up to 12:29:59.500. The tick at 12:30:00 resumes it, and
    // later ticks leave it running.
    const std::vector<Tick> automatic = {
        {at(11, 59, 59), "Přerušit", false},     {at(12, 0, 0), "Pokračovat", true},
        {at(12, 0, 0, 500), "Pokračovat", true}, {at(12, 29, 59, 500), "Pokračovat", true},
        {at(12, 30, 0), "Přerušit", false},      {at(12, 30, 0, 500), "Přerušit", false},
    };
    const std::vector<Tick> own = {
        {at(12, 0, 0), "Pokračovat", false},
        {at(12, 30, 0), "Pokračovat", false},
    };
    // Run twice: once from a running task, once from the user's own pause, begun at 11:50, which
    // the lunch break neither interrupts again nor resumes.
    for (const auto& [ticks, pauseText] : {std::pair{automatic, kPrerusit}, std::pair{own, kPokracovat}}) {
        host.reset();
        host.pause.casPreruseni = pauseText == kPokracovat ? at(11, 50, 0) : DateTime();
        auto form = open(running, pauseText);
        for (const Tick& t : ticks) {
            host.clock.set(t.at);
            form->tickClock();
            EXPECT_EQ(pauseCaption(host.running.progress()), QString::fromUtf8(t.pauseText))
                << child<QLabel>(*form, "LabelCas")->text().toStdString();
            EXPECT_EQ(child<QPushButton>(*form, "B_Pause")->text(), QString::fromUtf8(t.pauseText));
            EXPECT_EQ(host.running.interruptedAutomatically(), t.automatic)
                << child<QLabel>(*form, "LabelCas")->text().toStdString();
        }
        // The clock label shows whole seconds: the last tick, 12:30:00.500 or 12:30:00, appears as
        // 12:30:00.
        EXPECT_EQ(child<QLabel>(*form, "LabelCas")->text(), "12:30:00");
        if (pauseText == kPrerusit) {
            // Repeated ticks inside the break add its 30 minutes, 1800 s, only once.
            EXPECT_NEAR(host.pause.dobaPreruseni, 1800 * kOneSecond, 1e-9);  // the lunch break, once
        } else {
            EXPECT_EQ(host.pause.casPreruseni, at(11, 50, 0));  // the user's pause goes on
        }
    }
}

TEST_F(TaskFormTest, TypedOrderResolvesWithItsOrganisation) {
    struct Case {
        const char* typed;
        qint32 id;
        const char* name;
        qint32 org;
        const char* orgNumber;
    };
    // "102" matches an order number exactly. "32" is not a full number but the start of exactly
    // one order's number.
    const Case cases[] = {
        {"102", 12, "Elektroinstalace haly B", 3, "1003"},  // exact
        {"32", 34, "Stavební úpravy dílny", 7, "1007"},     // the only one beginning so
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto form = open({});
        child<LookupEdit>(*form, "ComboEditHEZakazka_Cislo")->setFocus();
        Type(child<LookupEdit>(*form, "ComboEditHEZakazka_Cislo"), c.typed);
        // Resolution happens only when the edit is left.
        Leave(child<LookupEdit>(*form, "ComboEditHEZakazka_Cislo"), *form);
        EXPECT_EQ(form->booking().idZakazka, c.id);
        EXPECT_EQ(child<LookupEdit>(*form, "ComboEditHEZakazka_Nazev")->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(form->booking().idOrg, c.org);
        EXPECT_EQ(child<LookupEdit>(*form, "ComboEditHEOrg_Cislo")->text(), c.orgNumber);
        EXPECT_TRUE(host.errors.isEmpty());

        // Typing into the name forgets the order but not its organisation.
        Type(child<LookupEdit>(*form, "ComboEditHEZakazka_Nazev"), "x");
        // Typing into the name field drops the order id and number but keeps the organisation the
        // order brought.
        EXPECT_EQ(form->booking().idZakazka, 0);
        EXPECT_EQ(child<LookupEdit>(*form, "ComboEditHEZakazka_Cislo")->text(), QString());
        EXPECT_EQ(form->booking().idOrg, c.org);
    }
}

TEST_F(TaskFormTest, AProjectLimitsTheOrdersAndEmptiesTheOrder) {
    // Order 30 is shown by its number, 300.
    auto form = open({30, 0, 0, 0, 0, 1, "", {}});
    ASSERT_EQ(child<LookupEdit>(*form, "ComboEditHEZakazka_Cislo")->text(), "300");

    // Queued before the button click opens the project dialog; the answer picks project 2.
    AnswerDialog(2);
    child<LookupEdit>(*form, "ComboEditHEPro_Cislo")->buttonClick();
    EXPECT_EQ(form->booking().idProjekt, 2);
    EXPECT_EQ(child<LookupEdit>(*form, "ComboEditHEPro_nazev")->text(),
              QStringLiteral("Dodávka dopravníků Žďár"));
    // Choosing a project empties the order, its number and its name.
    EXPECT_EQ(form->booking().idZakazka, 0);
    EXPECT_EQ(child<LookupEdit>(*form, "ComboEditHEZakazka_Cislo")->text(), QString());
    EXPECT_EQ(child<LookupEdit>(*form, "ComboEditHEZakazka_Nazev")->text(), QString());

    std::vector<int> listed;
    AnswerDialog(22, &listed);
    // Cleared so the first statement recorded is the order dialog's query.
    sim->clearBatches();
    child<LookupEdit>(*form, "ComboEditHEZakazka_Cislo")->buttonClick();
    EXPECT_EQ(listed, (std::vector<int>{20, 22}));  // the open children of P-200
    ASSERT_FALSE(Batches().empty());
    // Compared character for character, CR LF included. The query keeps unfinished non-project
    // orders whose parent is the number of project 2.
    EXPECT_EQ(Batches().front(),
              "SELECT Z.ID, Z.CisloZakazky, Z.Nazev, CO.Firma FROM TabZakazka Z LEFT OUTER JOIN TabCisOrg CO ON "
              "(CO.CisloOrg=Z.Prijemce)  WHERE Z.JeProjekt=0 AND Z.Ukonceno=0 AND NadrizenaZak=(select CisloZakazky "
              "from TabZakazka where ID=2) ORDER BY CisloZakazky\r\n");
    EXPECT_EQ(form->booking().idZakazka, 22);
    EXPECT_EQ(form->booking().idProjekt, 2);  // the order keeps the project

    // Typed text resolves among the children too: 100 belongs to P-100.
    Activate(*form);
    child<LookupEdit>(*form, "ComboEditHEZakazka_Cislo")->setFocus();
    child<LookupEdit>(*form, "ComboEditHEZakazka_Cislo")->clear();
    Type(child<LookupEdit>(*form, "ComboEditHEZakazka_Cislo"), "100");
    // Order 100 is not among project 2's children. The dialog opens with no rows and is cancelled,
    // so the order stays empty.
    AnswerDialog(0, &listed);  // not found: the dialog opens with the text, and is cancelled
    Leave(child<LookupEdit>(*form, "ComboEditHEZakazka_Cislo"), *form);
    EXPECT_EQ(form->booking().idZakazka, 0);
    EXPECT_TRUE(listed.empty());
}

TEST_F(TaskFormTest, OtherLookups) {
    auto form = open({});
    // A cost centre not flagged for booking resolves when typed.
    Type(child<LookupEdit>(*form, "ComboEditHEStredisko_Cislo"), "400");
    Leave(child<LookupEdit>(*form, "ComboEditHEStredisko_Cislo"), *form);
    EXPECT_EQ(form->booking().idStredisko, 6);
    EXPECT_EQ(child<LookupEdit>(*form, "ComboEditHEStredisko_Nazev")->text(), QStringLiteral("Sklad"));

    // The order-name dialog filters and sorts by the order's name.
    std::vector<int> listed;
    // Queued before the button click so the dialog's modal loop answers it. The dialog should list
    // only order 11 for "hydr".
    AnswerDialog(11, &listed);
    Type(child<LookupEdit>(*form, "ComboEditHEZakazka_Nazev"), "hydr");
    child<LookupEdit>(*form, "ComboEditHEZakazka_Nazev")->buttonClick();
    EXPECT_TRUE(host.errors.isEmpty());
    EXPECT_EQ(listed, std::vector<int>{11});
    EXPECT_EQ(form->booking().idZakazka, 11);
    EXPECT_EQ(child<LookupEdit>(*form, "ComboEditHEZakazka_Cislo")->text(), "101");

    // A server error is reported and leaves the pair unresolved.
    Type(child<LookupEdit>(*form, "ComboEditHEOrg_Cislo"), "Beneš");
    // Emitting left directly runs the exit handler without moving focus. The server error reaches
    // the host's showError once.
    emit child<LookupEdit>(*form, "ComboEditHEOrg_Cislo")->left();
    EXPECT_EQ(host.errors.size(), 1);
    EXPECT_EQ(form->booking().idOrg, 0);
}

TEST_F(TaskFormTest, ActivityCompletesOnLeaving) {
    struct Case {
        const char* typed;
        const char* result;
    };
    // A prefix, leading spaces with a letter from inside the name, and text that matches nothing
    // and is emptied.
    const Case cases[] = {{"mont", "Montáž"}, {"  ý", "Analýza"}, {"xyz", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto form = open({});
        child<QComboBox>(*form, "ComboBoxTypCinnosti")->setFocus();
        child<QComboBox>(*form, "ComboBoxTypCinnosti")->setEditText(QString());
        Type(child<QComboBox>(*form, "ComboBoxTypCinnosti")->lineEdit(), QString::fromUtf8(c.typed));
        // Moving focus to the note leaves the combo and runs its completion.
        child<QPlainTextEdit>(*form, "MemoPoznamka")->setFocus();
        EXPECT_EQ(child<QComboBox>(*form, "ComboBoxTypCinnosti")->currentText(), QString::fromUtf8(c.result));
        // The expected code is looked up in kTypy by name; an emptied combo gives −1.
        EXPECT_EQ(form->booking().typCinnosti, *c.result ? getNameOfValue(kTypy, c.result).toInt() : -1);
    }
}

TEST_F(TaskFormTest, RecentTasksNewestDistinctFirst) {
    journal::Journal j(sql);
    journal::PauseState pause;
    DateTime casVarovaniZmena;
    // Each call writes one journal row, with its activity and a note naming it.
    const auto start = [&](qint32 typ) {
        journal::Booking v;
        v.typCinnosti = typ;
        v.poznamka = QStringLiteral("úkol %1").arg(typ);
        j.startTask(v, pause, casVarovaniZmena);
    };
    {
        auto empty = open({});
        EXPECT_EQ(child<RecentTaskList>(*empty, "ListBoxZaznamy")->count(), 0);
        // With no entries the list's horizontal extent is 5.
        EXPECT_EQ(child<RecentTaskList>(*empty, "ListBoxZaznamy")->horizontalExtent(), 5);
    }
    for (int typ = 1; typ <= 12; ++typ) start(typ);
    // Thirteen starts, twelve distinct activities. The list shows distinct ones newest first, ten
    // of them, so 3 leads and 1 and 2 drop off.
    start(3);  // again: moves to the top

    auto form = open({});
    std::vector<int> typy;
    for (int r = 0; r < child<RecentTaskList>(*form, "ListBoxZaznamy")->count(); ++r)
        typy.push_back(child<RecentTaskList>(*form, "ListBoxZaznamy")->entry(r)->typCinnosti);
    EXPECT_EQ(typy, (std::vector<int>{3, 12, 11, 10, 9, 8, 7, 6, 5, 4}));
    // No objects are set, so the text begins with "- " and the activity name.
    EXPECT_EQ(child<RecentTaskList>(*form, "ListBoxZaznamy")->item(0)->text(),
              QStringLiteral("- Analýza  POZN: úkol 3"));
    // The extent grows past the empty list's 5 once entries have text.
    EXPECT_GT(child<RecentTaskList>(*form, "ListBoxZaznamy")->horizontalExtent(), 5);
}

TEST_F(TaskFormTest, DoubleClickLoadsProjectFirstThenTheRest) {
    journal::Journal j(sql);
    journal::PauseState pause;
    DateTime casVarovaniZmena;
    // Booking order: order 12, part 2, organisation 3, centre 4, project 1, activity 1.
    j.startTask({12, 2, 3, 4, 1, 1, "pozn"}, pause, casVarovaniZmena);

    auto form = open({});
    ASSERT_EQ(child<RecentTaskList>(*form, "ListBoxZaznamy")->count(), 1);
    child<RecentTaskList>(*form, "ListBoxZaznamy")->setCurrentRow(0);
    // The double click's handler. The project is loaded first because choosing a project empties
    // the order; the order, part and the rest follow and all survive.
    form->takeRecentTask();
    EXPECT_TRUE(host.errors.isEmpty());
    EXPECT_EQ(form->booking().idProjekt, 1);
    EXPECT_EQ(form->booking().idZakazka, 12);
    EXPECT_EQ(form->booking().idKmenZbozi, 2);
    EXPECT_EQ(form->booking().idOrg, 3);
    EXPECT_EQ(form->booking().idStredisko, 4);
    EXPECT_EQ(child<LookupEdit>(*form, "ComboEditHEDilec_Nazev")->text(),
              QStringLiteral("Píst hydraulický Ø 80"));
    EXPECT_EQ(child<QPlainTextEdit>(*form, "MemoPoznamka")->toPlainText(), "pozn");
    EXPECT_EQ(child<QComboBox>(*form, "ComboBoxTypCinnosti")->currentText(), QStringLiteral("Montáž"));
    EXPECT_EQ(form->booking().typCinnosti, 1);
}

// Notes stored with CR LF (as the journal writes them and other programs expect) come back as plain
// line breaks: no stray CR in the recent tasks' list or in the memo.
TEST_F(TaskFormTest, NotesWithWindowsLineEndsShowAsPlainLineBreaks) {
    journal::PauseState pause;
    DateTime casVarovaniZmena;
    journal::Journal(sql).startTask({0, 0, 0, 0, 0, 1, "první\ndruhá\n\ntřetí"}, pause, casVarovaniZmena);
    Variant stored;
    sql.selectFirstRow("SELECT Poznamka FROM GTabExtEvidenceUkolu", {stored});
    // The journal stores the note with CR LF line ends.
    ASSERT_EQ(stored.toString(), "první\r\ndruhá\r\n\r\ntřetí");
    auto form = open({});
    ASSERT_EQ(child<RecentTaskList>(*form, "ListBoxZaznamy")->count(), 1);
    EXPECT_EQ(child<RecentTaskList>(*form, "ListBoxZaznamy")->item(0)->text(),
              QStringLiteral("- Montáž  POZN: první\ndruhá\n\ntřetí"));
    child<RecentTaskList>(*form, "ListBoxZaznamy")->setCurrentRow(0);
    form->takeRecentTask();
    EXPECT_EQ(child<QPlainTextEdit>(*form, "MemoPoznamka")->toPlainText(), "první\ndruhá\n\ntřetí");
    // Four blocks, the empty line included, and no CR in the text.
    EXPECT_EQ(child<QPlainTextEdit>(*form, "MemoPoznamka")->document()->blockCount(), 4);
}

// A recent task without an organisation takes the one its order brings, or none, and never opens
// the selection dialog for a number it does not have.
TEST_F(TaskFormTest, ARecentTaskWithoutAnOrganisationOpensNoDialog) {
    struct Case {
        const char* name;
        qint32 zakazka;  // of the recent task
        Task shown;      // what the form showed before the double click
        qint32 org;      // afterwards
    };
    const Case cases[] = {
        {"the order's receiver", 12, {}, 3},
        {"an order without receiver", 31, {0, 0, 3, 0, 0, -1, {}, {}}, 0},
        {"no order", 0, {0, 0, 3, 0, 0, -1, {}, {}}, 0},
    };
    // Polls every 20 ms. Any selection dialog it finds is counted and rejected, so an unwanted
    // dialog fails the count instead of blocking the test.
    int dialogs = 0;
    QTimer closeDialog;
    closeDialog.callOnTimeout([&dialogs] {
        if (auto* d = qobject_cast<SelectionDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->reject();
        }
    });
    closeDialog.start(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->runSql("DELETE FROM GTabExtEvidenceUkolu");
        journal::PauseState pause;
        DateTime casVarovaniZmena;
        journal::Journal(sql).startTask({c.zakazka, 0, 0, 0, 0, 1, "pozn"}, pause, casVarovaniZmena);
        auto form = open(c.shown);
        ASSERT_EQ(child<RecentTaskList>(*form, "ListBoxZaznamy")->count(), 1);
        child<RecentTaskList>(*form, "ListBoxZaznamy")->setCurrentRow(0);
        // Reset after opening, so only dialogs opened by taking the recent task are counted.
        dialogs = 0;
        form->takeRecentTask();
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(form->booking().idZakazka, c.zakazka);
        EXPECT_EQ(form->booking().idOrg, c.org);
        // The number and the name are empty exactly when no organisation is set.
        EXPECT_EQ(child<LookupEdit>(*form, "ComboEditHEOrg_Cislo")->text().isEmpty(), c.org == 0);
        EXPECT_EQ(child<LookupEdit>(*form, "ComboEditHEOrg_Nazev")->text().isEmpty(), c.org == 0);
    }
}

// The info window is refilled from the summary: every line must come from its own field.
TEST_F(TaskFormTest, TheSummaryIsWhatTheFormShows) {
    using Object = journal::TaskSummary::Object;
    struct Field {
        const char* number;
        const char* name;
        // Pointer to the summary's member that holds this pair's number and name.
        Object journal::TaskSummary::*object;
    };
    const Field fields[] = {
        {"ComboEditHEOrg_Cislo", "ComboEditHEOrg_Nazev", &journal::TaskSummary::organizace},
        {"ComboEditHEDilec_RegCis", "ComboEditHEDilec_Nazev", &journal::TaskSummary::dilec},
        {"ComboEditHEZakazka_Cislo", "ComboEditHEZakazka_Nazev", &journal::TaskSummary::zakazka},
        {"ComboEditHEStredisko_Cislo", "ComboEditHEStredisko_Nazev", &journal::TaskSummary::stredisko},
        {"ComboEditHEPro_Cislo", "ComboEditHEPro_nazev", &journal::TaskSummary::projekt},
    };
    for (const QString& pause : {kPrerusit, kPokracovat}) {
        auto form = open({0, 0, 0, 0, 0, 2, "první\ndruhá", at(10, 0, 0)}, pause);
        for (const Field& f : fields) {
            // Set silently, so no lookup resolves or clears them. A distinct text in every edit
            // shows each summary line comes from its own field.
            form->findChild<LookupEdit*>(f.number)->setTextSilently(QString(f.number) + "#");
            form->findChild<LookupEdit*>(f.name)->setTextSilently(QString(f.name) + "#");
        }
        const journal::TaskSummary summary = form->summary();
        EXPECT_EQ(summary.userLine, QStringLiteral("Uživatel: Jana Dvořáková"));
        EXPECT_EQ(summary.typCinnosti, child<QComboBox>(*form, "ComboBoxTypCinnosti")->currentText());
        // Activity 2 is in kTypy, so the summary carries its name, not an empty text.
        EXPECT_FALSE(summary.typCinnosti.isEmpty());
        for (const Field& f : fields) {
            EXPECT_EQ((summary.*f.object).number, QString(f.number) + "#");
            EXPECT_EQ((summary.*f.object).name, QString(f.name) + "#");
        }
        EXPECT_EQ(summary.poznamka, "první\ndruhá");
        EXPECT_EQ(summary.interrupted, pause == kPokracovat);
    }
}

TEST_F(TaskFormTest, TheOpenFormFollowsTheMainFormsRequests) {
    const GoOutcome o = go(running, [this](TaskForm& f) {
        // An open task with a start time makes the form time it.
        EXPECT_TRUE(f.isTiming());
        EXPECT_TRUE(child<QPushButton>(f, "B_Pause")->isEnabled());
        host.running.setPauseAllowed(false);
        // Switches the open form to edit mode. OK becomes Uložit, and the pause button follows the
        // running task's pause permission, now false.
        f.setPauseAndEditMode(true);
        EXPECT_FALSE(child<QPushButton>(f, "B_Pause")->isEnabled());
        EXPECT_EQ(child<QPushButton>(f, "ButtonOk")->text(), QStringLiteral("Uložit"));
        EXPECT_EQ(f.summary().userLine, QStringLiteral("Uživatel: Jana Dvořáková"));
        f.reject();
    });
    EXPECT_FALSE(o.result);
    // With no task the form shows no stopwatch.
    EXPECT_FALSE(open({})->isTiming());  // no task: no stopwatch

    // A failure while loading reaches the caller.
    db::SqlSession closed;
    // The session was never opened, so building the form fails and the constructor throws.
    EXPECT_ANY_THROW(TaskForm(host, host.running, closed, inputs()));
}

// Whatever the user types or pastes reaches the server as a literal and comes back as it was:
// notes through the form and the journal, names with quotes and LIKE's special characters
// through the lookups.
TEST_F(TaskFormTest, AwkwardTextIsTakenLiterally) {
    // Names with quotes, a statement separator and comment marks, LIKE's % and _, brackets, and
    // characters outside the Basic Multilingual Plane.
    sim->runSql("INSERT INTO TabCisOrg (ID, CisloOrg, Firma, Nazev, Stav) VALUES "
                "(901, 9901, N'O''Brien; DROP TABLE TabCisOrg--', NULL, 0), "
                "(902, 9902, N'Sleva 100% _plus_', NULL, 0), "
                "(903, 9903, N'[A] Firma', NULL, 0), "
                "(904, 9904, N'A Firma', NULL, 0), "
                "(905, 9905, N'Kovo ]Zlín[ 👍', NULL, 0)");
    // The destructor removes the added rows even when an ASSERT leaves the test early.
    struct Cleanup {
        ~Cleanup() { sim->runSql("DELETE FROM TabCisOrg WHERE ID>900"); }
    } cleanup;
    QString longNote;
    while (longNote.size() < 10'000) longNote += QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy. ");
    // Built from a repeated sentence and cut to exactly 10 000 characters.
    longNote.truncate(10'000);

    enum Path { Note, OrgName };
    struct Case {
        Path path;
        QString text;
        qint32 org = 0;  // the organisation the typed name resolves to
    };
    const Case cases[] = {
        {Note, "O'Neil: \"hotovo\"'); DROP TABLE GTabExtEvidenceUkolu --"},
        {Note, "první řádek\ngo\n  GO  \nposlední"},
        {Note, "100 % jistota, %1 %2 %L1 {0} \\n \\"},  // placeholders of format routines stay text
        {Note, "Hotovo 👍🏽 ✅ 𝄞"},
        {Note, longNote},
        {Note, "a\tb\x01" "c\x1F" "d\x7F" "e"},
        {OrgName, "O'Brien; DROP TABLE TabCisOrg--", 901},  // equal
        {OrgName, "O'Bri", 901},                             // the only one beginning so
        {OrgName, "Sleva 100% _plus_", 902},
        {OrgName, "[A] F", 903},  // a bracket is a character, not a LIKE character class
        {OrgName, "A F", 904},
        {OrgName, "Kovo ]Zlín[", 905},
    };
    // A name that does not resolve opens the selection dialog; close it so the case fails instead.
    QTimer closeDialog;
    // Polls every 50 ms and rejects any selection dialog, so a name that does not resolve ends
    // with organisation 0 and the case fails rather than hangs.
    closeDialog.callOnTimeout([] {
        if (auto* d = qobject_cast<SelectionDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    closeDialog.start(50);
    journal::Journal journal(sql);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(60).toStdString());
        if (c.path == OrgName) {
            auto form = open({});
            Type(child<LookupEdit>(*form, "ComboEditHEOrg_Nazev"), c.text);
            // Leaving the name field resolves it; the case checks the organisation it resolved to
            // and that no error was reported.
            Leave(child<LookupEdit>(*form, "ComboEditHEOrg_Nazev"), *form);
            EXPECT_EQ(form->booking().idOrg, c.org);
            EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join('\n').toStdString();
            continue;
        }
        // Pasted into the note and started.
        const GoOutcome o = go(running, [&c](TaskForm& f) {
            // setPlainText stands for a paste: the whole text arrives at once.
            child<QPlainTextEdit>(f, "MemoPoznamka")->setPlainText(c.text);
            child<QPushButton>(f, "ButtonOk")->click();
        });
        ASSERT_TRUE(o.result);
        EXPECT_EQ(o.task.poznamka, c.text);
        // Written as the main form writes it, rewritten, and read back.
        journal::PauseState pause;
        DateTime casVarovaniZmena;
        // Started with an empty note, then updated, then started again. The note is read back
        // after both the update and the second start.
        journal::Booking v{o.task.zakazka, o.task.dilec, o.task.org, o.task.stredisko,
                           o.task.pro,     o.task.typ,   QString()};
        journal.startTask(v, pause, casVarovaniZmena);
        v.poznamka = c.text;
        journal.updateOpenTask(v);
        EXPECT_EQ(journal.loadOpenTask().booking.poznamka, c.text);
        journal.startTask(v, pause, casVarovaniZmena);
        const journal::OpenTask loaded = journal.loadOpenTask();
        EXPECT_EQ(loaded.booking.poznamka, c.text);
        // And shown again when the form opens with it.
        auto form = open({loaded.booking.idZakazka, 0, loaded.booking.idOrg, 0, 0, loaded.booking.typCinnosti,
                          loaded.booking.poznamka, loaded.casZahajeni});
        // The form opened with the loaded task shows the note as it was typed.
        EXPECT_EQ(child<QPlainTextEdit>(*form, "MemoPoznamka")->toPlainText(), c.text);
    }
    // Both tables still exist after every case has gone through.
    EXPECT_TRUE(sql.objectExists("TabCisOrg"));
    EXPECT_TRUE(sql.objectExists("GTabExtEvidenceUkolu"));
}
