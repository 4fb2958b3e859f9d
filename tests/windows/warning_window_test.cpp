#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "common/messagedlg.h"
#include "windows/warning_window.h"

using namespace korvitan;
using namespace korvitan::windows;

namespace {

// Answers the window from inside its modal loop.
void Answer(std::function<void(WarningWindow&)> answer) {
    QTimer::singleShot(0, [answer] {
        auto* window = qobject_cast<WarningWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        answer(*window);
    });
}

}  // namespace

TEST(WarningWindow, EachWayOfAnsweringGivesItsModalResult) {
    struct Case {
        const char* name;
        std::function<void(WarningWindow&)> answer;
        int result;
    };
    const Case cases[] = {
        {"Enter at once", [](WarningWindow&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, mrNo},
        {"Ano", [](WarningWindow& w) { QTest::mouseClick(w.B_Ano, Qt::LeftButton); }, mrYes},
        {"Ne", [](WarningWindow& w) { QTest::mouseClick(w.B_Ne, Qt::LeftButton); }, mrNo},
        {"Tab, Enter",
         [](WarningWindow&) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         },
         mrYes},
        {"title bar", [](WarningWindow& w) { w.close(); }, mrCancel},
        {"Esc, then the title bar",
         [](WarningWindow& w) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             EXPECT_TRUE(w.isVisible());  // no button cancels: Esc is no answer
             w.close();
         },
         mrCancel},
    };
    WarningWindow window;  // reused as the program does: "Ne" has the focus at every question
    for (const Case& c : cases) {
        Answer([&](WarningWindow& w) {
            EXPECT_EQ(QApplication::focusWidget(), w.B_Ne) << c.name;
            c.answer(w);
        });
        EXPECT_EQ(window.exec(), c.result) << c.name;
    }
}

TEST(WarningWindow, ShowsTheQuestionAndTheInfoTextLineByLineOnTop) {
    WarningWindow window;
    EXPECT_EQ(window.Label1->text(), "Stále rozpracováno?");
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.windowTitle(), "?");
    EXPECT_FALSE(window.B_Ne->isDefault());
    EXPECT_FALSE(window.B_Ano->isDefault());

    window.prepare("Chcete uplynulou dobu evidovat na tento úkol?", "Prováděný úkol: Probíhá\rUživatel: Jana");
    EXPECT_EQ(window.Label1->text(), "Chcete uplynulou dobu evidovat na tento úkol?");
    EXPECT_EQ(window.L_Info->text(), "Prováděný úkol: Probíhá\nUživatel: Jana");
}
