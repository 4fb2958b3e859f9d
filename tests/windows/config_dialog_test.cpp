/*
 * Tests the configuration dialog and openConfiguration against FakeKonfigHost, which keeps
 * settings in fields, uses real timers and records every call made on it. Modal runs are driven by
 * Answer: it queues a lambda that runs inside the dialog's modal loop, so it must be called before
 * openConfiguration, which blocks until the dialog closes. Child and its wrappers find widgets by
 * object name, so the tests depend on the dialog's names. The cases cover dependent check boxes,
 * leaving without saving, what a save does to the info action and the two timers, interval
 * clamping, the non-employee path, a second opening while the dialog is shown, and the exact save
 * statement.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include "config_host.h"
#include "windows/config_dialog.h"
#include "windows/configuration.h"

using namespace korvitan;
using namespace korvitan::windows;
using korvitan::windows::test::FakeKonfigHost;

namespace {

// Answers the dialog from inside its modal loop.
void Answer(std::function<void(ConfigDialog&)> answer) {
    // A zero-delay single shot fires only once an event loop runs. Here that loop is the one
    // openConfiguration starts, so the lambda finds the dialog already modal.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<ConfigDialog*>(QApplication::activeModalWidget());
        // A fatal assertion here only returns from this lambda. When no ConfigDialog is modal,
        // answer is simply not called.
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

// The QWidget default lets a caller look a child up by name without stating its type.
template <typename T = QWidget>
T* Child(const ConfigDialog& d, const char* name) {
    // findChild searches all descendants by object name. It returns null when either the name or
    // the requested type does not match.
    T* child = d.findChild<T*>(name);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The streamed name tells which lookup failed.
    EXPECT_NE(child, nullptr) << name;
    return child;
}
QCheckBox* Tick(const ConfigDialog& d, const char* name) { return Child<QCheckBox>(d, name); }
QSpinBox* Minutes(const ConfigDialog& d, const char* name) { return Child<QSpinBox>(d, name); }

// B_Ulozit is the button that saves. A click on it is how these tests save.
void save(ConfigDialog& d) { QTest::mouseClick(Child<QPushButton>(d, "B_Ulozit"), Qt::LeftButton); }

// The field order, as the comparisons below show, is: the ChB_InfoPovolit, ChB_InfoZobrAutomaticky
// and ChB_InfoAlwaysOnTop ticks, then the minutes in E_VarovaniProdleva and
// E_VarovaniVyberZakazky.
const UserSettings kDemo{true, true, false, 30, 15};

}  // namespace

TEST(KonfigDialog, UntickingPovolitDisablesTheTwoBoxesButKeepsTheirTicks) {
    // The dialog is not shown, yet its widgets are already filled from kDemo, and settings() reads
    // them back unchanged.
    ConfigDialog dialog(kDemo);
    EXPECT_TRUE(Tick(dialog, "ChB_InfoZobrAutomaticky")->isEnabled());
    EXPECT_EQ(Minutes(dialog, "E_VarovaniProdleva")->text(), "30");
    EXPECT_EQ(dialog.settings(), kDemo);

    dialog.show();
    QCheckBox* povolit = Tick(dialog, "ChB_InfoPovolit");
    // The click lands 4 px from the left edge, at half height, rather than at the default centre
    // of the widget.
    QTest::mouseClick(povolit, Qt::LeftButton, {}, QPoint(4, povolit->height() / 2));
    EXPECT_FALSE(povolit->isChecked());
    // Unticking the first box disables the two dependent boxes, but the ChB_InfoZobrAutomaticky
    // tick survives: settings() below still reports it as true.
    EXPECT_FALSE(Tick(dialog, "ChB_InfoZobrAutomaticky")->isEnabled());
    EXPECT_FALSE(Tick(dialog, "ChB_InfoAlwaysOnTop")->isEnabled());
    // Only the first flag changes. Disabled boxes still contribute their values to settings().
    EXPECT_EQ(dialog.settings(), (UserSettings{false, true, false, 30, 15}));
    dialog.hide();

    // Opened with "Povolit" off, the boxes start disabled.
    const ConfigDialog off({false, false, true, 0, 0});
    // The box starts disabled yet keeps its tick, since the third flag is true.
    EXPECT_FALSE(Tick(off, "ChB_InfoAlwaysOnTop")->isEnabled());
    EXPECT_TRUE(Tick(off, "ChB_InfoAlwaysOnTop")->isChecked());
}

TEST(Konfigurace, LeavingWithoutSavingChangesNothing) {
    // There are three ways to leave: the B_Storno button, close() as from the title bar, and
    // Escape, which must leave the dialog open.
    const std::function<void(ConfigDialog&)> ways[] = {
        [](ConfigDialog& d) { QTest::mouseClick(Child<QPushButton>(d, "B_Storno"), Qt::LeftButton); },
        [](ConfigDialog& d) { d.close(); },
        [](ConfigDialog& d) {
            QTest::keyClick(&d, Qt::Key_Escape);  // "Storno" is no cancel button: nothing happens
            EXPECT_TRUE(d.isVisible());
            d.close();
        },
    };
    // The QPointer is shared across all rounds. openConfiguration stores the open dialog in it.
    QPointer<ConfigDialog> dialog;
    for (const auto& leave : ways) {
        // A fresh host for each way, so the effects of one way cannot show up in the next.
        FakeKonfigHost host;
        host.settings = kDemo;
        host.idZamestnance = 1;
        // 30 * 60000 ms is 30 minutes, the same as kDemo's reminder. It must still be running
        // afterwards, which proves that the zero entered in the dialog was discarded.
        host.timerVarovani.start(30 * 60000);
        Answer([&](ConfigDialog& d) {
            // These edits would change the info action and stop the reminder if they were saved.
            Tick(d, "ChB_InfoPovolit")->setChecked(false);
            Minutes(d, "E_VarovaniProdleva")->setValue(0);
            leave(d);
        });
        // All three ways report Cancelled and leave every field of the host as it was.
        EXPECT_EQ(openConfiguration(host, dialog), KonfigResult::Cancelled);
        EXPECT_EQ(host.settings, kDemo);
        EXPECT_TRUE(host.timerVarovani.isActive());
        // infookno1Enabled starts false and stays false, so setInfoActionEnabled was never called.
        EXPECT_FALSE(host.infookno1Enabled);
        EXPECT_EQ(host.infookno1Clicks, 0);
        EXPECT_TRUE(host.messages.isEmpty());
    }
}

TEST(Konfigurace, SavingTheInfoSettingsEnablesTheMenuItemAndShowsTheWindowWhenAsked) {
    // Each case holds the two ticks to set, then the expected state of the info action and the
    // number of showInfoWindow calls.
    struct Case {
        bool povolit, zobraz, enabled;
        int shows;
    };
    // The action follows the first tick alone. The window is shown only when both ticks are set,
    // which is one case of four.
    const Case cases[] = {
        {true, true, true, 1}, {true, false, true, 0}, {false, true, false, 0}, {false, false, false, 0}};
    QPointer<ConfigDialog> dialog;
    for (const Case& c : cases) {
        FakeKonfigHost host;
        // The host starts in the opposite state, so a save that skipped setInfoActionEnabled would
        // fail the check.
        host.infookno1Enabled = !c.enabled;
        Answer([&](ConfigDialog& d) {
            Tick(d, "ChB_InfoPovolit")->setChecked(c.povolit);
            Tick(d, "ChB_InfoZobrAutomaticky")->setChecked(c.zobraz);
            save(d);
        });
        openConfiguration(host, dialog);
        EXPECT_EQ(host.infookno1Enabled, c.enabled) << c.povolit << c.zobraz;
        EXPECT_EQ(host.infookno1Clicks, c.shows) << c.povolit << c.zobraz;
    }
}

TEST(Konfigurace, AReminderOfZeroStopsItsTimerAndAnotherIntervalStartsNone) {
    struct Case {
        bool running;
        int minutes;
        bool runningAfter;
        int interval;
    };
    // Each case is: running before, minutes entered, running after, interval after. Zero stops the
    // timer with interval 0. A value of 5 on a stopped timer sets the interval to 300000 but does
    // not start it. A value of 45 on a running timer keeps it running at 2700000.
    const Case cases[] = {
        {true, 0, false, 0},
        {false, 5, false, 5 * 60000},
        {true, 45, true, 45 * 60000},
        {true, 30, true, 30 * 60000},  // unchanged
    };
    QPointer<ConfigDialog> dialog;
    for (const Case& c : cases) {
        FakeKonfigHost host;
        host.settings = kDemo;
        // Both timers get the same state, so a save that touched the wrong timer is caught.
        for (QTimer* t : {&host.timerVarovani, &host.timerVarovaniZmena}) {
            t->setInterval(30 * 60000);
            if (c.running) t->start();
        }
        // The two edits, each on its own run, so a mix-up of the timers shows.
        for (int which : {0, 1}) {
            Answer([&](ConfigDialog& d) {
                // Run 0 edits E_VarovaniProdleva, which drives reminderTimer. Run 1 edits
                // E_VarovaniVyberZakazky, which drives questionTimer.
                Minutes(d, which == 0 ? "E_VarovaniProdleva" : "E_VarovaniVyberZakazky")->setValue(c.minutes);
                save(d);
            });
            openConfiguration(host, dialog);
            QTimer& changed = which == 0 ? host.timerVarovani : host.timerVarovaniZmena;
            EXPECT_EQ(changed.isActive(), c.runningAfter) << which << " " << c.minutes;
            EXPECT_EQ(changed.interval(), c.interval) << which << " " << c.minutes;
        }
        // After both runs both values equal the minutes entered, because the first save's settings
        // stay in host.settings and fill the second opening.
        EXPECT_EQ(host.settings.varovaniProdleva, c.minutes);
        EXPECT_EQ(host.settings.varovaniVyberZakazky, c.minutes);
    }
}

// setReminderInterval clamps its input. A negative value stops the timer with interval 0. 100000
// minutes becomes 9999, that is 9999 * 60000 = 599940000 ms.
TEST(Konfigurace, IntervalsFromElsewhereAreKeptWithinTheDialogsRange) {
    QTimer timer;
    timer.start(60000);
    setReminderInterval(timer, -5);
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.interval(), 0);
    setReminderInterval(timer, 100000);
    EXPECT_EQ(timer.interval(), 9999 * 60000);
}

TEST(Konfigurace, ANonEmployeeGetsTheMessageAndKeepsTheNewValuesForTheRun) {
    FakeKonfigHost host;  // IDZamestnance 0; its session is not open, so a write would throw
    host.timerVarovani.start(60000);
    QPointer<ConfigDialog> dialog;
    Answer([](ConfigDialog& d) {
        Tick(d, "ChB_InfoPovolit")->setChecked(true);
        Tick(d, "ChB_InfoAlwaysOnTop")->setChecked(true);
        Minutes(d, "E_VarovaniProdleva")->setValue(0);
        Minutes(d, "E_VarovaniVyberZakazky")->setValue(20);
        save(d);
    });
    // Saving for employee 0 gives NotSaved and one message. Even so, the settings, the info action
    // and both timers already follow the new values.
    EXPECT_EQ(openConfiguration(host, dialog), KonfigResult::NotSaved);
    EXPECT_EQ(host.messages, QStringList{"Konfiguraci nelze uložit. Uživatel nebyl nalezen v zaměstnancích."});
    EXPECT_EQ(host.settings, (UserSettings{true, false, true, 0, 20}));
    EXPECT_TRUE(host.infookno1Enabled);
    EXPECT_FALSE(host.timerVarovani.isActive());
    // 20 minutes is 1200000 ms. This timer was never started, so only its interval is checked.
    EXPECT_EQ(host.timerVarovaniZmena.interval(), 20 * 60000);
}

TEST(Konfigurace, TypedMinutesCountWhenEnterSaves) {
    FakeKonfigHost host;
    host.settings = kDemo;
    QPointer<ConfigDialog> dialog;
    Answer([](ConfigDialog& d) {
        QSpinBox* minutes = Minutes(d, "E_VarovaniVyberZakazky");
        minutes->setFocus();
        // Selecting all first makes the typed digits replace the current 15 instead of being added
        // to it.
        minutes->selectAll();
        QTest::keyClicks(minutes, "45");
        // Return triggers the save with no click. The check below shows that the typed 45 was
        // committed before the values were read.
        QTest::keyClick(minutes, Qt::Key_Return);
    });
    openConfiguration(host, dialog);
    EXPECT_EQ(host.settings.varovaniVyberZakazky, 45);
}

TEST(Konfigurace, ASecondOpeningWhileTheDialogIsOnScreenDoesNothing) {
    FakeKonfigHost host, second;
    host.settings = kDemo;
    second.settings = {false, false, true, 1, 2};
    QPointer<ConfigDialog> dialog;
    Answer([&](ConfigDialog& d) {
        // While the first dialog is modal, the pointer already holds it.
        EXPECT_EQ(dialog, &d);
        // The second call returns AlreadyOpen at once and does not run a second modal loop.
        EXPECT_EQ(openConfiguration(second, dialog), KonfigResult::AlreadyOpen);
        EXPECT_EQ(d.settings(), kDemo);  // not refilled from the second caller
        QTest::mouseClick(Child<QPushButton>(d, "B_Storno"), Qt::LeftButton);
    });
    EXPECT_EQ(openConfiguration(host, dialog), KonfigResult::Cancelled);
    // Once the dialog has closed, the pointer is null again.
    EXPECT_EQ(dialog, nullptr);
}

TEST(UserSettingsSave, TheStatementIsComposedExactly) {
    const QString expected =
        "/*frMain001*/\r"
        "DECLARE @IDZam int\r"
        "SET @IDZam=3 \r"
        "IF(NOT EXISTS(SELECT * FROM TabCisZam_Ext WHERE ID=@IDZam))\r"
        "\t  INSERT INTO TabCisZam_Ext (ID, _InfoPovolit, _InfoZobrAutomaticky, _InfoAlwaysOnTop, _VarovaniProdleva, "
        "_VarovaniVyberZakazky) VALUES (@IDZam, -1, 0, -1, 9999, 0) \r"
        " ELSE \r"
        "   UPDATE TabCisZam_Ext SET _InfoPovolit=-1, _InfoZobrAutomaticky=0, _InfoAlwaysOnTop=-1, "
        "_VarovaniProdleva=9999, _VarovaniVyberZakazky=0 WHERE ID=@IDZam ";
    // The statement inserts a row when the employee has none and updates it otherwise. Lines are
    // separated by a bare CR, ticks are written as -1 and 0, and the id 3 is placed in SET.
    EXPECT_EQ(userSettingsSaveStatement({true, false, true, 9999, 0}, 3), expected);
}
