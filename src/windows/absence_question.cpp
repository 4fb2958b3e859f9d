/*
 * Asks, in a modal dialog that stays on top, what to do with the time the user was away while a
 * task ran. The dialog shows a bold sentence with the absence's span and length, the task's info
 * lines under it, and three buttons. Each button stores its answer in answer_ and accepts the
 * dialog. ask() resets answer_ to Keep before exec(), so closing the dialog without pressing a
 * button returns Keep.
 */
#include "absence_question.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "common/fonts.h"
#include "common/version.h"
#include "windows/info_window.h"

namespace korvitan::windows {

QString absenceText(DateTime from, DateTime to) {
    // Multiplying by kSecondsPerDay means DateTime differences are counted in days. The 59.5
    // threshold keeps "60 s" from appearing: 59.4 s gives "59 s", while 59.7 s takes the minute
    // branch and gives llround(0.995) = "1 min". 2700 s gives "45 min".
    const double seconds = (to - from) * kSecondsPerDay;
    // Below a minute (a threshold set that low) "0 min" would say nothing.
    const QString length = seconds < 59.5
                               ? QString::number(std::llround(seconds)) + QStringLiteral(" s")
                               : QString::number(std::llround(seconds / 60.0)) + QStringLiteral(" min");
    // All three texts are passed to one arg() call, so they fill %1 to %3 in a single pass.
    return QStringLiteral("Od %1 do %2 (%3) jste nepracoval(a) na počítači.")
        .arg(hourMinuteText(from), hourMinuteText(to), length);
}

// The End button's caption names the absence's start, because that is when the task would end.
// infoText goes through labelLines so that its CR-separated lines break in the label.
AbsenceQuestion::AbsenceQuestion(DateTime from, DateTime to, const QString& infoText, QWidget* parent)
    : QDialog(parent),
      question_(new QLabel(absenceText(from, to), this)),
      info_(new QLabel(labelLines(infoText), this)),
      keep_(new QPushButton(QStringLiteral("&Ponechat v úkolu"), this)),
      subtract_(new QPushButton(QStringLiteral("&Odečíst jako přerušení"), this)),
      end_(new QPushButton(QStringLiteral("&Ukončit úkol v %1").arg(hourMinuteText(from)), this)) {
    setObjectName(QStringLiteral("FNepritomnost"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(applicationTitle() + QStringLiteral(" - Nepřítomnost"));
    setFont(tahoma(11));

    question_->setObjectName(QStringLiteral("L_Nepritomnost"));
    question_->setWordWrap(true);
    question_->setTextFormat(Qt::PlainText);
    question_->setFont(tahoma(14, true));
    info_->setObjectName(QStringLiteral("L_Info"));
    info_->setWordWrap(true);
    info_->setTextFormat(Qt::PlainText);
    createButtons();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(keep_);
    buttons->addWidget(subtract_);
    buttons->addWidget(end_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question_);
    layout->addWidget(info_, 1);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

void AbsenceQuestion::createButtons() {
    keep_->setObjectName(QStringLiteral("B_Ponechat"));
    subtract_->setObjectName(QStringLiteral("B_Odecist"));
    end_->setObjectName(QStringLiteral("B_Ukoncit"));
    // No default button: Enter must not decide about the user's time unseen.
    for (QPushButton* button : {keep_, subtract_, end_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    const auto answerWith = [this](AbsenceAnswer answer) {
        return [this, answer] {
            answer_ = answer;
            accept();
        };
    };
    connect(keep_, &QPushButton::clicked, this, answerWith(AbsenceAnswer::Keep));
    connect(subtract_, &QPushButton::clicked, this, answerWith(AbsenceAnswer::Subtract));
    connect(end_, &QPushButton::clicked, this, answerWith(AbsenceAnswer::End));
}

AbsenceAnswer AbsenceQuestion::ask() {
    // The reset matters when ask() is called again on the same dialog: a close without an answer
    // must not return the previous answer.
    answer_ = AbsenceAnswer::Keep;
    exec();
    return answer_;
}

}  // namespace korvitan::windows
