// The question after the user comes back to the computer with a task running: what to do with the
// time he was away.
#pragma once

#include <QDialog>

#include "common/datetime.h"

class QLabel;
class QPushButton;

namespace korvitan::windows {

enum class AbsenceAnswer {
    Keep,      // the time stays in the task
    Subtract,  // it becomes an interruption of the task
    End,       // the task ended when the absence began
};

// "Od 10:05 do 10:50 (45 min) jste nepracoval(a) na počítači."
QString absenceText(DateTime from, DateTime to);

class AbsenceQuestion : public QDialog {
    Q_OBJECT
public:
    // infoText: the task's lines as the info window shows them, separated by CR or LF.
    AbsenceQuestion(DateTime from, DateTime to, const QString& infoText, QWidget* parent = nullptr);

    // Asks and waits. Closing the window from its title bar keeps the time in the task: nothing is
    // lost by an answer not given.
    AbsenceAnswer ask();

private:
    void createButtons();

    QLabel* const question_;
    QLabel* const info_;
    QPushButton* const keep_;
    QPushButton* const subtract_;
    QPushButton* const end_;
    AbsenceAnswer answer_ = AbsenceAnswer::Keep;
};

}  // namespace korvitan::windows
