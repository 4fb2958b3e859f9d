/*
 * Tests the absence dialog: absenceText phrases a span, and ask() returns the answer of the button
 * pressed, with a plain close counting as Keep.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "windows/absence_question.h"

using namespace korvitan;
using namespace korvitan::windows;

namespace {

// Fixes the day so that tests vary only by clock time.
DateTime At(int h, int m, int s = 0) { return fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(h, m, s))); }

}  // namespace

TEST(AbsenceQuestion, NamesTheSpanInWholeMinutesOrSecondsBelowOne) {
    EXPECT_EQ(absenceText(At(10, 5), At(10, 50)),
              "Od 10:05 do 10:50 (45 min) jste nepracoval(a) na počítači.");
    // A span of 11 min 30 s reads as 12 min, while the shown times drop their seconds.
    EXPECT_EQ(absenceText(At(9, 58, 40), At(10, 10, 10)),
              "Od 9:58 do 10:10 (12 min) jste nepracoval(a) na počítači.");
    // Below one minute, the span is given in seconds.
    EXPECT_EQ(absenceText(At(9, 58, 40), At(9, 59, 20)),
              "Od 9:58 do 9:59 (40 s) jste nepracoval(a) na počítači.");
}

TEST(AbsenceQuestion, EachButtonIsItsAnswerAndClosingKeepsTheTime) {
    struct Case {
        const char* button;  // nullptr: closed from the title bar
        AbsenceAnswer answer;
    };
    const Case cases[] = {
        {"B_Ponechat", AbsenceAnswer::Keep},
        {"B_Odecist", AbsenceAnswer::Subtract},
        {"B_Ukoncit", AbsenceAnswer::End},
        {nullptr, AbsenceAnswer::Keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "closed");
        // The carriage return in the info text should reach the label as a newline.
        AbsenceQuestion question(At(10, 5), At(10, 50), "Typ činnosti: Oprava\rZakázka: 102 - Čerpadlo");
        EXPECT_EQ(question.findChild<QPushButton*>("B_Ukoncit")->text(), "&Ukončit úkol v 10:05");
        EXPECT_EQ(question.findChild<QLabel*>("L_Info")->text(),
                  "Typ činnosti: Oprava\nZakázka: 102 - Čerpadlo");
        // The zero-delay timer fires once ask() runs its event loop, so the click lands while the
        // dialog is modal.
        QTimer::singleShot(0, [&] {
            ASSERT_EQ(QApplication::activeModalWidget(), &question);
            if (c.button)
                question.findChild<QPushButton*>(c.button)->click();
            else
                question.close();
        });
        EXPECT_EQ(question.ask(), c.answer);
    }
}
