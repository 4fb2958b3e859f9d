// The always-on-top question box of the reminders: a question, the info window's text, and the
// answers "Ano" and "Ne". Created once and reused for every question.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvitan::windows {

class WarningWindow : public QDialog {
    Q_OBJECT
public:
    explicit WarningWindow(QWidget* parent = nullptr);

    // Sets the question and the task text; infoText may have its lines separated by CR (as
    // TFInfo::InfoText gives them) or LF.
    void prepare(const QString& question, const QString& infoText);

    // exec() returns mrYes for "Ano", mrNo for "Ne" and mrCancel when the window is closed from
    // its title bar. Esc does nothing: the question wants an answer.
    void reject() override;

    QLabel* L_Info = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* B_Ne = nullptr;
    QPushButton* B_Ano = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace korvitan::windows
