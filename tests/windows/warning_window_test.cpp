/*
 * Tests WarningWindow, a stay-on-top question run with exec(). In the cases here, only the B_Ano
 * button accepts, and the focus starts on B_Ne every time the window is shown. Since neither
 * button is the default, Return presses whichever button has the focus, and Escape gives no
 * answer. Answer waits until the window is active, so that QApplication::focusWidget() returns the
 * window's button before keys are sent to it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "windows/warning_window.h"

using namespace korvitan;
using namespace korvitan::windows;

namespace {

// Answers the window from inside its modal loop.
void Answer(std::function<void(WarningWindow&)> answer) {
    QTimer::singleShot(0, [answer] {
        auto* window = qobject_cast<WarningWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        // Until the window is active, focusWidget() may not be one of its buttons, and the key
        // clicks would go elsewhere.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        answer(*window);
    });
}

QPushButton* Button(const WarningWindow& w, const char* name) { return w.findChild<QPushButton*>(name); }
QLabel* Label(const WarningWindow& w, const char* name) { return w.findChild<QLabel*>(name); }

}  // namespace

TEST(WarningWindow, OnlyAnoAccepts) {
    struct Case {
        const char* name;
        std::function<void(WarningWindow&)> answer;
        int result;
    };
    // Return at once presses the focused B_Ne and rejects. Tab moves the focus to B_Ano, and
    // Return then accepts. Closing the window rejects.
    const Case cases[] = {
        {"Enter at once",
         [](WarningWindow&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); },
         QDialog::Rejected},
        {"Ano", [](WarningWindow& w) { QTest::mouseClick(Button(w, "B_Ano"), Qt::LeftButton); },
         QDialog::Accepted},
        {"Ne", [](WarningWindow& w) { QTest::mouseClick(Button(w, "B_Ne"), Qt::LeftButton); },
         QDialog::Rejected},
        {"Tab, Enter",
         [](WarningWindow&) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         },
         QDialog::Accepted},
        {"title bar", [](WarningWindow& w) { w.close(); }, QDialog::Rejected},
        {"Esc, then the title bar",
         [](WarningWindow& w) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             EXPECT_TRUE(w.isVisible());  // no button cancels: Esc is no answer
             w.close();
         },
         QDialog::Rejected},
    };
    for (const Case& c : cases) {
        WarningWindow window;
        window.setQuestion("Stále rozpracováno?", "");
        Answer([&](WarningWindow& w) {
            // In every case the focus starts on B_Ne.
            EXPECT_EQ(QApplication::focusWidget(), Button(w, "B_Ne")) << c.name;
            c.answer(w);
        });
        EXPECT_EQ(window.exec(), c.result) << c.name;
    }
}

TEST(WarningWindow, NeHasTheFocusAgainWhenShownAgain) {
    WarningWindow window;
    window.setQuestion("Stále rozpracováno?", "");
    Answer([](WarningWindow&) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // to "Ano"
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    ASSERT_EQ(window.exec(), QDialog::Accepted);
    Answer([](WarningWindow& w) {
        // The focus is back on B_Ne, although B_Ano had it when the window last closed.
        EXPECT_EQ(QApplication::focusWidget(), Button(w, "B_Ne"));
        w.close();
    });
    window.exec();
}

TEST(WarningWindow, ShowsTheQuestionAndTheInfoTextLineByLineOnTop) {
    WarningWindow window;
    window.setQuestion("Chcete uplynulou dobu evidovat na tento úkol?",
                       "Prováděný úkol: Probíhá\rUživatel: Jana");
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.windowTitle(), "?");
    // Neither button is the default, so Return is not tied to one of them.
    EXPECT_FALSE(Button(window, "B_Ne")->isDefault());
    EXPECT_FALSE(Button(window, "B_Ano")->isDefault());
    EXPECT_EQ(Label(window, "Label1")->text(), "Chcete uplynulou dobu evidovat na tento úkol?");
    // The CR in the info text is shown as LF, so the label breaks the line there.
    EXPECT_EQ(Label(window, "L_Info")->text(), "Prováděný úkol: Probíhá\nUživatel: Jana");
}
