/*
 * Tests InfoWindow: the text it builds from a TaskSummary, its label, flags and colours, its click
 * signal, hiding on close, and window placement kept per key in an ini file, along with
 * fitIntoAreas. refreshInfo(form, true) rebuilds the cached task lines from the form. With false,
 * only the state line is recomputed from form->interrupted, and a null form clears everything.
 * infoText joins its lines with CR, while the label shows the same lines joined with LF. The
 * placement tests use a fixture whose temporary directory holds the settings file, so each test
 * starts with no saved places.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "windows/info_window.h"
#include "windows/window_placement.h"

using namespace korvitan::windows;

namespace {

using korvitan::journal::TaskSummary;

// The task entry form's summary of a running task.
TaskSummary Running() {
    // Each lookup field is a number and name pair. The note contains a CR LF so that the joining
    // of note lines is exercised.
    return {.userLine = "Uživatel: Jana Dvořáková",
            .typCinnosti = "Montáž",
            .organizace = {"10", "Šroubárna"},
            .dilec = {"D-10", "Hřídel"},
            .zakazka = {"3001", "Linka"},
            .stredisko = {"200", "Výroba"},
            .projekt = {"300", "Projekt A"},
            .poznamka = "první\r\ndruhá",
            .interrupted = false};
}

// Finds the label by object name. A missing label is a non-fatal failure.
QLabel* Label(const InfoWindow& info) {
    auto* label = info.findChild<QLabel*>("L_Info");
    EXPECT_NE(label, nullptr);
    return label;
}

// The state line for a running task and for an interrupted one.
const QString kRunning = "Prováděný úkol: Probíhá";
const QString kPaused = "Prováděný úkol: Přerušen";

// Expected texts are built the way infoText builds its own, with a single CR between lines.
QString Lines(const QStringList& lines) { return lines.join('\r'); }

// The task lines in display order. Each lookup field is shown as "number - name".
QStringList TaskLines(const QString& poznamka) {
    return {"Uživatel: Jana Dvořáková", "Typ činnosti: Montáž",  "Organizace: 10 - Šroubárna",
            "Dílec: D-10 - Hřídel",     "Zakázka: 3001 - Linka", "Středisko: 200 - Výroba",
            "Projekt: 300 - Projekt A", "Poznámka: " + poznamka};
}

}  // namespace

TEST(InfoWindow, AStartShowsTheStateAndTheTaskLinesSeparatedByCR) {
    InfoWindow info(false);
    const TaskSummary form = Running();
    info.refreshInfo(&form, true);
    // The note's CR LF turns into " | ".
    EXPECT_EQ(info.infoText(), Lines(QStringList{kRunning} + TaskLines("první | druhá")));
    // There is no separator after the last line.
    EXPECT_FALSE(info.infoText().endsWith('\r'));
    // Qt labels break lines only at LF.
    EXPECT_EQ(Label(info)->text(), QString(info.infoText()).replace('\r', '\n'));
}

TEST(InfoWindow, EveryKindOfLineBreakInTheNoteIsJoinedByABar) {
    struct Case {
        QString note, shown;
    };
    // CR LF, a lone CR and a lone LF each count as one break. An empty line in between leaves an
    // empty piece, which gives "a |  | b". Markup is kept as written.
    const Case cases[] = {
        {"a\r\nb\rc\nd", "a | b | c | d"},
        {"a\r\n\r\nb", "a |  | b"},
        {"", ""},
        {"<b>x</b> & y", "<b>x</b> & y"},
    };
    InfoWindow info(false);
    for (const Case& c : cases) {
        TaskSummary form = Running();
        form.poznamka = c.note;
        info.refreshInfo(&form, true);
        EXPECT_TRUE(info.infoText().endsWith("\rPoznámka: " + c.shown)) << c.note.toStdString();
    }
    // PlainText means markup in a note is shown literally.
    EXPECT_EQ(Label(info)->textFormat(), Qt::PlainText);  // a note is never read as markup
}

TEST(InfoWindow, EmptyLookupFieldsStillShowEveryLineWithItsSeparator) {
    InfoWindow info(false);
    TaskSummary form;
    form.userLine = "Uživatel: Jana Dvořáková";
    info.refreshInfo(&form, true);
    // Empty fields still show their caption and the " - " separator, which gives lines such as
    // "Organizace:  - ".
    EXPECT_EQ(info.infoText(),
              Lines({kRunning, "Uživatel: Jana Dvořáková", "Typ činnosti: ", "Organizace:  - ", "Dílec:  - ",
                     "Zakázka:  - ", "Středisko:  - ", "Projekt:  - ", "Poznámka: "}));
}

TEST(InfoWindow, PauseAndResumeChangeOnlyTheStateLineAndCompletionEmptiesIt) {
    InfoWindow info(false);
    TaskSummary form = Running();
    info.refreshInfo(&form, true);
    const QString task = Lines(TaskLines("první | druhá"));

    // Fields changed in the form without a new start do not reach the window.
    form.zakazka.number = "9999";
    // These changes are made without a new start, so the task lines cached by the first call must
    // not change.
    form.poznamka = "jiná";
    for (bool interrupted : {true, false, true}) {
        form.interrupted = interrupted;
        // With false, only the state line is recomputed from interrupted.
        info.refreshInfo(&form, false);
        EXPECT_EQ(info.infoText(), (interrupted ? kPaused : kRunning) + '\r' + task);
    }

    // A null form empties both infoText and the label.
    info.refreshInfo(nullptr, false);
    EXPECT_EQ(info.infoText(), "");
    EXPECT_EQ(Label(info)->text(), "");
    // The old task lines are gone for good, not just hidden.
    form.interrupted = false;
    info.refreshInfo(&form, false);
    // The cleared task lines are not brought back, so only the state line and its CR remain.
    EXPECT_EQ(info.infoText(), kRunning + '\r');
}

TEST(InfoWindow, TopMostOnlyWhenCreatedSoAndItsColours) {
    for (bool onTop : {false, true}) {
        InfoWindow info(onTop);
        // The stay-on-top flag is set only when the window is constructed with true.
        EXPECT_EQ(info.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        EXPECT_TRUE(info.isWindow());
    }
    QWidget owner;
    // Even with an owner widget the window stays top-level.
    InfoWindow info(true, &owner);
    EXPECT_TRUE(info.isWindow());  // a window of its own also with an owner
    EXPECT_EQ(info.windowTitle(), "Informační okno - morvadel");
    const QLabel* label = Label(info);
    ASSERT_NE(label, nullptr);
    // The label paints its own fixed background colour. autoFillBackground is needed for that
    // colour to show.
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(239, 244, 47));
    EXPECT_TRUE(label->autoFillBackground());
    // The window's background takes the tooltip base colour from the palette.
    EXPECT_EQ(info.palette().color(QPalette::Window), info.palette().color(QPalette::ToolTipBase));
    EXPECT_TRUE(label->wordWrap());
    EXPECT_TRUE(label->font().bold());
}

TEST(InfoWindow, OnlyALeftClickOnTheTextIsAClick) {
    InfoWindow info(false);
    QSignalSpy clicked(&info, &InfoWindow::textClicked);
    info.show();
    QLabel* label = Label(info);
    ASSERT_NE(label, nullptr);
    // A right click does not emit textClicked.
    QTest::mouseClick(label, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // Pressed on the text but let go beside it, as a button would not take it either.
    QTest::mousePress(label, Qt::LeftButton);
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(InfoWindow, ClosingOnlyHidesAndKeepsTheText) {
    InfoWindow info(false);
    TaskSummary form = Running();
    info.refreshInfo(&form, true);
    info.show();
    // close() reports success but only hides the window. The refresh below still uses the cached
    // task lines.
    EXPECT_TRUE(info.close());
    EXPECT_FALSE(info.isVisible());
    info.show();
    form.interrupted = true;
    info.refreshInfo(&form, false);
    EXPECT_EQ(info.infoText(), kPaused + '\r' + Lines(TaskLines("první | druhá")));
}

namespace {

// A settings file of the test's own.
class InfoWindowPlacement : public ::testing::Test {
protected:
    // The ini file lives in the fixture's temporary directory, which is removed together with the
    // fixture.
    QString File() const { return dir_.filePath("places.ini"); }
    static QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The window as it shows when made for key; the position of a window not shown yet is its frame's.
    QRect Shown(const QString& key) const {
        // A fresh window reads the place saved for key when rememberPlacement is called. The test
        // below shows that the place is saved again when such a window is destroyed.
        InfoWindow info(false);
        info.rememberPlacement(key, File());
        info.show();
        return info.geometry();
    }

private:
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(InfoWindowPlacement, KeptPerUserOnEachServersDatabase) {
    // placementKey combines server, database and user into one key.
    const QString novak = placementKey("sql\\ERP", "Výroba", "Novák");
    struct Leave {
        const char* name;
        std::function<void(InfoWindow&)> how;
        QRect place;
    };
    // Whether the window was hidden, closed or still open when destroyed, its last geometry must
    // be saved.
    const Leave ways[] = {
        {"hidden", [](InfoWindow& w) { w.hide(); }, {40, 50, 300, 200}},
        {"closed", [](InfoWindow& w) { w.close(); }, {60, 70, 310, 210}},
        {"open at the program's end", [](InfoWindow&) {}, {80, 90, 320, 220}},
    };
    for (const Leave& way : ways) {
        SCOPED_TRACE(way.name);
        {
            InfoWindow info(false);
            info.rememberPlacement(novak, File());
            info.show();
            info.setGeometry(way.place);
            way.how(info);
        }
        EXPECT_EQ(Shown(novak), way.place);
    }

    struct Case {
        const char* name;
        QString key;
        bool restored;
    };
    const Case cases[] = {
        {"names in another case", placementKey("SQL\\erp", "VÝROBA", " novák "), true},
        {"another user", placementKey("sql\\ERP", "Výroba", "Dvořák"), false},
        {"another database", placementKey("sql\\ERP", "Sklad", "Novák"), false},
        {"another instance of the server", placementKey("sql\\TEST", "Výroba", "Novák"), false},
    };
    // A key with nothing saved gets the default place. That place must differ from the saved one,
    // or restored and not restored could not be told apart.
    const QRect unknown = Shown("nobody");
    ASSERT_NE(unknown, ways[2].place);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shown(c.key), c.restored ? ways[2].place : unknown);
    }
}

TEST_F(InfoWindowPlacement, ASavedPlaceOffTheScreenComesInside) {
    const QRect s = Screen();
    struct Case {
        const char* name;
        QRect saved, placed;
    };
    // An off-screen window is moved just inside the screen. For example, a 300-wide window goes to
    // x = s.right() + 1 - 300, because right() is the last pixel column. A window above the screen
    // drops to the top edge, and one larger than the screen is cut down to the whole screen.
    const Case cases[] = {
        {"inside", {s.left() + 100, s.top() + 100, 300, 200}, {s.left() + 100, s.top() + 100, 300, 200}},
        {"on a screen no longer there", {s.right() + 700, s.top() + 100, 300, 200},
         {s.right() + 1 - 300, s.top() + 100, 300, 200}},
        {"above the top", {s.left() + 100, s.top() - 50, 300, 200}, {s.left() + 100, s.top(), 300, 200}},
        {"larger than the screen", {s.left() - 10, s.top() - 10, s.width() + 200, s.height() + 100}, s},
    };
    QSize frame;  // what the frame adds to the window's size
    {
        InfoWindow info(false);
        info.show();
        // The frame's extra size is measured once. Saved client sizes subtract it, so the frame
        // geometry shown can equal c.saved.
        frame = info.frameGeometry().size() - info.size();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the saved place for key k straight into the file, bypassing any window.
        WindowPlacement(File(), "InfoOkno", "k").save({c.saved, c.saved.size() - frame});
        InfoWindow info(false);
        info.rememberPlacement("k", File());
        info.show();
        EXPECT_EQ(info.frameGeometry(), c.placed);
        EXPECT_TRUE(s.contains(info.frameGeometry()));
    }
}

TEST(WindowPlacement, fitIntoAreas) {
    // Two screens side by side, with the second starting at x = 1920.
    const QRect left(0, 0, 1920, 1040), right(1920, 0, 1280, 1024);
    struct Case {
        const char* name;
        QRect rect;
        QList<QRect> areas;
        QRect fitted;
    };
    // Worked cases. At 1800..2100, 120 px of the window lie on the left screen and 180 px on the
    // right, so it moves to x = 1920. A window on no screen goes into the first: 1920 - 300 = 1620
    // and 1040 - 200 = 840. Below the bottom, y becomes 1040 - 200 = 840. Too tall, it is cut to
    // 1040 at y = 0. With no areas the rectangle is returned unchanged.
    const Case cases[] = {
        {"inside the second screen", {2000, 100, 300, 200}, {left, right}, {2000, 100, 300, 200}},
        {"across both: into the one with more of it", {1800, 100, 300, 200}, {left, right}, {1920, 100, 300, 200}},
        {"below the bottom", {100, 1000, 300, 200}, {left, right}, {100, 840, 300, 200}},
        {"on no screen: the first", {5000, 3000, 300, 200}, {left, right}, {1620, 840, 300, 200}},
        {"taller than the screen", {100, -20, 300, 2000}, {left}, {100, 0, 300, 1040}},
        {"no screens", {5, 5, 10, 10}, {}, {5, 5, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitIntoAreas(c.rect, c.areas), c.fitted);
    }
}

TEST(InfoWindow, AnAbsenceShowsInTheStateLineWhileATaskIsShown) {
    InfoWindow info(false);
    // With no task shown there is no state line, so the absence shows nothing.
    info.showAbsence("10:05");
    EXPECT_EQ(info.infoText(), "");  // no task: no state line
    TaskSummary form = Running();
    info.refreshInfo(&form, true);
    const QString task = Lines(TaskLines("první | druhá"));
    // The absence time is added to the interrupted state line, even though the task itself is
    // running.
    EXPECT_EQ(info.infoText(), "Prováděný úkol: Přerušen (nepřítomnost od 10:05)\r" + task);
    // An empty time removes the absence and brings back the running state line.
    info.showAbsence("");
    EXPECT_EQ(info.infoText(), kRunning + '\r' + task);
}
