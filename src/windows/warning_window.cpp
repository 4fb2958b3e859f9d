/*
 * Builds a fixed 260×270, always-on-top dialog that asks a yes/no question over a bold, wrapped
 * block of info text. setQuestion refills both labels, so one instance can be shown again and
 * again. Ano accepts and Ne rejects. keyPressEvent swallows Esc so the question cannot be
 * dismissed from the keyboard. showEvent moves focus to Ne on each showing, so Enter answers "no"
 * unless the user picks Ano.
 */
#include "warning_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/fonts.h"
#include "windows/info_window.h"

namespace korvitan::windows {

WarningWindow::WarningWindow(QWidget* parent)
    : QDialog(parent),
      question_(new QLabel(this)),
      info_(new QLabel(this)),
      no_(new QPushButton(QStringLiteral("Ne"), this)),
      yes_(new QPushButton(QStringLiteral("Ano"), this)) {
    setObjectName(QStringLiteral("FVarovani"));
    // WindowStaysOnTopHint keeps the question above other windows while it waits.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("?"));
    setFont(tahoma(11));
    createTexts();
    createButtons();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(yes_);
    buttons->addStretch();
    buttons->addWidget(no_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(question_);
    // Stretch factor 1 gives the info label all the height left after the fixed-height question
    // and the button row.
    layout->addWidget(info_, 1);
    layout->addLayout(buttons);

    // Tab from Ne reaches Ano.
    setTabOrder(no_, yes_);
    setFixedSize(260, 270);
}

void WarningWindow::setQuestion(const QString& question, const QString& infoText) {
    question_->setText(question);
    info_->setText(labelLines(infoText));
}

void WarningWindow::createTexts() {
    question_->setObjectName(QStringLiteral("Label1"));
    question_->setAlignment(Qt::AlignCenter);
    question_->setWordWrap(true);
    // Plain text keeps markup characters in a question from being read as rich text.
    question_->setTextFormat(Qt::PlainText);
    // A fixed height keeps the info text in the same place whatever the question's length.
    question_->setFixedHeight(50);
    QFont questionFont = font();
    questionFont.setBold(true);
    questionFont.setPixelSize(16);
    question_->setFont(questionFont);

    info_->setObjectName(QStringLiteral("L_Info"));
    info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info_->setWordWrap(true);
    info_->setTextFormat(Qt::PlainText);
    QFont infoFont = font();
    infoFont.setBold(true);
    infoFont.setPixelSize(13);
    info_->setFont(infoFont);
}

void WarningWindow::createButtons() {
    // Neither button is a default one: Enter answers whichever has the focus, "Ne" at first.
    no_->setObjectName(QStringLiteral("B_Ne"));
    yes_->setObjectName(QStringLiteral("B_Ano"));
    connect(no_, &QPushButton::clicked, this, &QDialog::reject);
    connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
}

void WarningWindow::keyPressEvent(QKeyEvent* event) {
    // Returning before QDialog::keyPressEvent stops Esc from rejecting; every other key, Enter
    // included, gets the dialog's usual handling.
    if (event->key() == Qt::Key_Escape) return;  // no button cancels
    QDialog::keyPressEvent(event);
}

void WarningWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus is set after the base showEvent, on every showing, not only the first.
    no_->setFocus(Qt::OtherFocusReason);
}

}  // namespace korvitan::windows
