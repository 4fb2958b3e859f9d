#include "warning_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/messagedlg.h"
#include "windows/info_window.h"

namespace korvitan::windows {

WarningWindow::WarningWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FVarovani"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("?"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    Label1 = new QLabel(QStringLiteral("Stále rozpracováno?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setFixedHeight(50);
    QFont question = tahoma;
    question.setBold(true);
    question.setPixelSize(16);
    Label1->setFont(question);

    L_Info = new QLabel(this);
    L_Info->setObjectName(QStringLiteral("L_Info"));
    L_Info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    L_Info->setWordWrap(true);
    L_Info->setTextFormat(Qt::PlainText);
    QFont info = tahoma;
    info.setBold(true);
    info.setPixelSize(13);
    L_Info->setFont(info);

    // Neither button is a default one: Enter answers whichever has the focus, "Ne" at first.
    B_Ne = new QPushButton(QStringLiteral("Ne"), this);
    B_Ne->setObjectName(QStringLiteral("B_Ne"));
    B_Ano = new QPushButton(QStringLiteral("Ano"), this);
    B_Ano->setObjectName(QStringLiteral("B_Ano"));
    connect(B_Ne, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(B_Ano, &QPushButton::clicked, this, [this] { done(mrYes); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(B_Ano);
    buttons->addStretch();
    buttons->addWidget(B_Ne);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Label1);
    layout->addWidget(L_Info, 1);
    layout->addLayout(buttons);

    setTabOrder(B_Ne, B_Ano);
    setFixedSize(260, 270);
}

void WarningWindow::prepare(const QString& question, const QString& infoText) {
    Label1->setText(question);
    L_Info->setText(labelLines(infoText));
}

void WarningWindow::reject() { done(mrCancel); }

void WarningWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;  // no button cancels
    QDialog::keyPressEvent(event);
}

void WarningWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    B_Ne->setFocus(Qt::OtherFocusReason);  // also when "Ano" had the focus at the last question
}

}  // namespace korvitan::windows
