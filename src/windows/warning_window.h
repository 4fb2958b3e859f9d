// The always-on-top question box of the reminders: a question, the info window's text, and the
// answers "Ano" and "Ne".
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvitan::windows {

class WarningWindow : public QDialog {
    Q_OBJECT
public:
    // One window serves every question, so it opens where the user last moved it.
    explicit WarningWindow(QWidget* parent = nullptr);

    // infoText may have its lines separated by CR (as InfoWindow::infoText gives them) or LF.
    void setQuestion(const QString& question, const QString& infoText);

    // exec() returns Accepted for "Ano", Rejected for "Ne" and when the window is closed from its
    // title bar, Withdrawn when the program took the question back. Esc does nothing: the question
    // wants an answer.
    static constexpr int Withdrawn = 2;
    // The user has left the computer: nobody is there to answer now.
    void withdraw() { done(Withdrawn); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createTexts();
    void createButtons();

    QLabel* const question_;
    QLabel* const info_;
    QPushButton* const no_;
    QPushButton* const yes_;
};

}  // namespace korvitan::windows
