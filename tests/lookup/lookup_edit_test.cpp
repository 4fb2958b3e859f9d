// The lookup edit on its own: click key, hint, colours, the silent fill and its signals.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "lookup/lookup_edit.h"

using namespace korvitan::lookup;

namespace {

// Counts the Return presses that reach it, i.e. that the focused child left unaccepted.
class KeyWitness : public QWidget {
public:
    // Incremented for Qt::Key_Return whatever the modifiers, so an unaccepted Ctrl+Return counts
    // too; clickKey expects zero in every case.
    int returns = 0;

protected:
    // Every key is accepted here, so propagation stops at this window.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return) ++returns;
        e->accept();
    }
};

// A shown, active window with two lookup edits.
struct Form {
    // The layout and both edits are parented to the window, which owns and deletes them. The
    // active-window wait matters because the colour and enter/leave tests depend on real focus-in
    // and focus-out events.
    Form() {
        auto* layout = new QVBoxLayout(&window);
        e1 = new LookupEdit(&window);
        e2 = new LookupEdit(&window);
        layout->addWidget(e1);
        layout->addWidget(e2);
        window.resize(300, 100);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The window is a KeyWitness, so each form counts the Return presses that its edits pass up.
    // It is declared first, so it is constructed before the two pointers are set in the
    // constructor body.
    KeyWitness window;
    LookupEdit* e1 = nullptr;
    LookupEdit* e2 = nullptr;
};

// Each character goes as a text-only click with Qt::Key_unknown: the edit inserts the text, and no
// key code can match a shortcut. Each character is its own edit, so each one emits a change of its
// own.
void TypeText(QWidget* w, const QString& text) {
    for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace

TEST(LookupEdit, clickKey) {
    struct Case {
        const char* name;
        bool readOnly;
        bool alwaysEnable;
        int buttonWidth;
        int clicks;
        bool reachesForm;  // an ordinary keystroke: the form's own Ctrl+Enter shortcut gets it
    };
    // Ctrl+Return clicks the button once when the edit is writable, or read-only but always
    // enabled. A plain read-only edit takes the key without a click. With width 0 the edit leaves
    // the key alone, so the form's shortcut fires. In no case does the key arrive at the window as
    // a plain Return.
    const Case cases[] = {
        {"writable", false, false, 21, 1, false},
        {"read-only", true, false, 21, 0, false},
        {"read-only, always enabled", true, true, 21, 1, false},
        {"no button", false, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        // A window-wide Ctrl+Return action shows whether the edit let the key through to the
        // form's shortcut handling.
        QAction formShortcut(&f.window);
        formShortcut.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
        f.window.addAction(&formShortcut);
        int shortcuts = 0;
        QObject::connect(&formShortcut, &QAction::triggered, [&] { ++shortcuts; });
        QSignalSpy clicks(f.e1, &LookupEdit::buttonClicked);
        // The text is set before the click and checked after it, to show that the click key
        // neither clears nor changes it.
        f.e1->setText(QStringLiteral("Dílec"));
        f.e1->setReadOnly(c.readOnly);
        f.e1->setAlwaysEnable(c.alwaysEnable);
        f.e1->setButtonWidth(c.buttonWidth);
        // The width round-trips as given, including 0.
        EXPECT_EQ(f.e1->buttonWidth(), c.buttonWidth);
        f.e1->setFocus();

        QTest::keyClick(f.e1, Qt::Key_Return, Qt::ControlModifier);

        EXPECT_EQ(clicks.count(), c.clicks);
        EXPECT_EQ(f.e1->text(), QStringLiteral("Dílec"));
        EXPECT_EQ(shortcuts, c.reachesForm ? 1 : 0);
        EXPECT_EQ(f.window.returns, 0);
    }
}

// A mouse click follows the same rules as the key. Read-only blocks the signal until
// setAlwaysEnable(true) overrides it. Width 0 hides the button rather than only narrowing it.
TEST(LookupEdit, TheButtonClicks) {
    Form f;
    QSignalSpy clicks(f.e1, &LookupEdit::buttonClicked);
    QTest::mouseClick(f.e1->button(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    f.e1->setReadOnly(true);
    QTest::mouseClick(f.e1->button(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    f.e1->setAlwaysEnable(true);
    QTest::mouseClick(f.e1->button(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 2);
    f.e1->setButtonWidth(0);
    EXPECT_TRUE(f.e1->button()->isHidden());
}

// With autoHint on, a text that fits and has no line break gets the default hint unchanged. A text
// too wide for the edit, or one that holds a line break, gets itself plus CR and the default hint
// in brackets. With autoHint off, the hint set earlier stays.
TEST(LookupEdit, autoHint) {
    const QString tooLong = QString(200, u'Š');
    struct Case {
        QString text;
        QString defaultHint;
        bool autoHint;
        QString hint;
    };
    const Case cases[] = {
        {QStringLiteral("Čep"), QString(), true, QString()},
        {QStringLiteral("Čep"), QStringLiteral("Díl"), true, QStringLiteral("Díl")},
        {tooLong, QString(), true, tooLong + QStringLiteral("\r[]")},
        {tooLong, QStringLiteral("Díl"), true, tooLong + QStringLiteral("\r[Díl]")},
        {QStringLiteral("a\r\nb"), QString(), true, QStringLiteral("a\r\nb\r[]")},
        {tooLong, QString(), false, QStringLiteral("před")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(10).toStdString());
        LookupEdit e;
        // The width is fixed at 150 pixels, so whether a text fits is decided against that width;
        // 200 copies of one letter cannot fit.
        e.resize(150, e.height());
        // Set before setAutoHint so that the last case shows autoHint off leaves this value in
        // place.
        e.setHint(QStringLiteral("před"));
        e.setDefaultHint(c.defaultHint);
        e.setAutoHint(c.autoHint);
        e.setText(c.text);
        // Example: "a\r\nb\r[]" becomes the tool tip "a\nb\n[]". CR LF is replaced before a lone
        // CR, because the reverse order would turn each CR LF into two line breaks.
        EXPECT_EQ(e.hint(), c.hint);
        // The tool tip shows the same text with real line breaks.
        EXPECT_EQ(e.toolTip(), QString(c.hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'));
    }
}

// The focused edit is expected to show ToolTipBase and an unfocused one Base. A disabled or
// read-only edit shows the parent's Window colour whether or not it has focus.
TEST(LookupEdit, ColourFollowsFocusEnabledAndReadOnly) {
    Form f;
    QPalette parent = f.window.palette();
    // A distinct Window colour keeps the inherited case apart from Base and ToolTipBase.
    parent.setColor(QPalette::Window, QColor(10, 120, 130));
    f.window.setPalette(parent);
    const QColor focus = parent.color(QPalette::ToolTipBase);
    const QColor window = parent.color(QPalette::Base);
    const QColor inherited = parent.color(QPalette::Window);
    // Without this guard, a style with equal roles would let the focus comparisons pass without
    // proving anything.
    ASSERT_NE(focus, window);

    f.e1->setFocus();
    EXPECT_EQ(f.e1->currentColor(), focus);
    EXPECT_EQ(f.e2->currentColor(), window);

    f.e2->setFocus();
    EXPECT_EQ(f.e1->currentColor(), window);
    EXPECT_EQ(f.e2->currentColor(), focus);

    f.e2->setEnabled(false);  // the focused one
    EXPECT_EQ(f.e2->currentColor(), inherited);
    f.e1->setReadOnly(true);
    EXPECT_EQ(f.e1->currentColor(), inherited);

    // Focus moves to the window first, so neither edit has focus when it is re-enabled or made
    // writable again. Both then return to Base, not ToolTipBase.
    f.window.setFocus();
    f.e2->setEnabled(true);
    EXPECT_EQ(f.e2->currentColor(), window);
    f.e1->setReadOnly(false);
    EXPECT_EQ(f.e1->currentColor(), window);
}

TEST(LookupEdit, ColourIsPaintedWithoutAPaletteOfItsOwn) {
    // Qt's style caches the button's pixmaps per palette: a palette made for every focus change
    // would leave new ones behind in the process-wide pixmap cache each time.
    struct Case {
        const char* name;
        std::function<void(LookupEdit*)> apply;
        QPalette::ColorRole role;
    };
    const Case cases[] = {
        {"focused", [](LookupEdit* e) { e->setFocus(); }, QPalette::ToolTipBase},
        {"focused by its button", [](LookupEdit* e) { QTest::mouseClick(e->button(), Qt::LeftButton); },
         QPalette::ToolTipBase},
        {"read-only", [](LookupEdit* e) { e->setReadOnly(true); }, QPalette::Window},
        {"disabled", [](LookupEdit* e) { e->setEnabled(false); }, QPalette::Window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        QPalette window = f.window.palette();
        window.setColor(QPalette::Window, QColor(10, 120, 130));  // unlike any base colour, disabled too
        f.window.setPalette(window);
        // The cache key changes whenever a palette is modified or replaced. Equal keys before and
        // after the change therefore mean no palette was set on the edit or its button. The keys
        // are read after the window's palette is set, so its propagation is not counted.
        const qint64 editPalette = f.e1->palette().cacheKey();
        const qint64 buttonPalette = f.e1->button()->palette().cacheKey();

        c.apply(f.e1);

        EXPECT_EQ(f.e1->palette().cacheKey(), editPalette);
        EXPECT_EQ(f.e1->button()->palette().cacheKey(), buttonPalette);
        const QColor expected = f.e1->palette().color(c.role);
        // Guards against a case that would pass trivially because its role has the same colour as
        // Base.
        ASSERT_NE(expected, f.e1->palette().color(QPalette::Base));
        EXPECT_EQ(f.e1->currentColor(), expected);
        const QImage shot = f.e1->grab().toImage();
        // Samples the rendered image halfway across the text area, left of the button. The colour
        // must actually be painted, not only reported by currentColor.
        EXPECT_EQ(shot.pixelColor((f.e1->width() - f.e1->buttonWidth()) / 2, f.e1->height() / 2), expected);
    }
}

// The silent fill changes the text and runs the edit's own hint update but emits no changed.
// Typing, clear and setText each emit changed once per real change of the text.
TEST(LookupEdit, SetTextSilentlyEmitsNoChange) {
    Form f;
    QSignalSpy changes(f.e1, &LookupEdit::changed);
    const QString tooLong = QString(200, u'ř');

    f.e1->setTextSilently(tooLong);
    EXPECT_EQ(f.e1->text(), tooLong);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(f.e1->hint(), tooLong + QStringLiteral("\r[]"));  // the control's own change still ran

    // The clear counts as a change because the silently set text was not empty.
    f.e1->clear();
    f.e1->setFocus();
    TypeText(f.e1, QStringLiteral("Šr"));
    EXPECT_EQ(f.e1->text(), QStringLiteral("Šr"));
    EXPECT_EQ(changes.count(), 3);  // the clear and two characters
    f.e1->setText(QStringLiteral("Šr"));
    EXPECT_EQ(changes.count(), 3);  // the same text is no change
    f.e1->setText(QStringLiteral("Š"));
    EXPECT_EQ(changes.count(), 4);  // a programmatic change is one
}

TEST(LookupEdit, EnterAndExitOnlyForMovesBetweenControls) {
    Form f;
    f.e1->setFocus();
    // The spies are created after e1 already has focus, so its first focus-in is not counted.
    QSignalSpy enters(f.e1, &LookupEdit::entered);
    QSignalSpy exits(f.e1, &LookupEdit::left);

    // Another window taking the focus (as a dialog opened by the exit handler does) is no exit.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    EXPECT_EQ(exits.count(), 0);
    EXPECT_EQ(enters.count(), 0);

    // Moving focus to the sibling edit is an exit from e1; moving it back is an entry.
    f.e2->setFocus();
    EXPECT_EQ(exits.count(), 1);
    f.e1->setFocus();
    EXPECT_EQ(enters.count(), 1);
}
