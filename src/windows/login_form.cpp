#include "login_form.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

#include "common/text.h"
#include "common/version.h"

namespace korvitan::windows {

LoginForm::LoginForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frLoginForm"));
    setWindowTitle(applicationTitle());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);

    auto* title = new QLabel(QStringLiteral("Přihlášení do systému"), panel);
    title->setObjectName(QStringLiteral("Label3"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    title->setFont(bold);

    EditLogin = new QLineEdit(panel);
    EditLogin->setObjectName(QStringLiteral("EditLogin"));
    EditHeslo = new QLineEdit(panel);
    EditHeslo->setObjectName(QStringLiteral("EditHeslo"));
    EditHeslo->setEchoMode(QLineEdit::Password);

    auto* label1 = new QLabel(QStringLiteral("&Přihlašovací jméno"), panel);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setBuddy(EditLogin);
    auto* label2 = new QLabel(QStringLiteral("&Heslo"), panel);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setBuddy(EditHeslo);

    auto* fields = new QVBoxLayout(panel);
    fields->addWidget(title);
    fields->addSpacing(8);
    fields->addWidget(label1);
    fields->addWidget(EditLogin);
    fields->addWidget(label2);
    fields->addWidget(EditHeslo);
    fields->addStretch();

    ActionPrihlasit = new QAction(QStringLiteral("Přihlásit"), this);
    ActionPrihlasit->setObjectName(QStringLiteral("ActionPrihlasit"));
    ButtonOk = new QPushButton(ActionPrihlasit->text(), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonStorno = new QPushButton(QStringLiteral("Ukončit"), this);
    ButtonStorno->setObjectName(QStringLiteral("ButtonStorno"));
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        if (ActionPrihlasit->isEnabled()) accept();
    });
    connect(ButtonStorno, &QPushButton::clicked, this, &QDialog::reject);
    connect(ActionPrihlasit, &QAction::changed, this, [this] { ButtonOk->setEnabled(ActionPrihlasit->isEnabled()); });
    connect(EditLogin, &QLineEdit::textChanged, this, &LoginForm::updateSignInEnabled);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonStorno);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // A label rather than the bar's message: its size hint is the whole text, so the dialog can
    // grow to show the server and database names in full.
    StatusText = new QLabel(StatusBar1);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusBar1->addWidget(StatusText, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    layout->setContentsMargins(6, 6, 6, 0);

    setTabOrder(EditLogin, EditHeslo);
    setTabOrder(EditHeslo, ButtonOk);
    setTabOrder(ButtonOk, ButtonStorno);
    fitSize();
    updateSignInEnabled();
}

void LoginForm::fitSize() {
    // At least the design size, and wide enough for the status text, but not wider than the screen
    // (the tooltip tells the rest of a name that long).
    // The bar's inner row keeps an old size hint until its layout is activated.
    StatusBar1->layout()->activate();
    QSize size = sizeHint().expandedTo(QSize(241, 241));
    if (const QScreen* s = screen()) size.setWidth(std::min(size.width(), s->availableGeometry().width()));
    setFixedSize(size);
}

void LoginForm::updateSignInEnabled() { ActionPrihlasit->setEnabled(!trim(EditLogin->text()).isEmpty()); }

void LoginForm::prepare(const QString& SQLServerName, const QString& SQLDBName, const QString& Login) {
    const QString status = QStringLiteral("SERVER: ") + SQLServerName + QStringLiteral("   DB: ") + SQLDBName;
    StatusText->setText(status);
    StatusBar1->setToolTip(status);  // a text too long for the screen can still be read
    fitSize();
    EditLogin->setText(Login);
    EditHeslo->clear();
    EditLogin->setFocus();
}

bool LoginForm::go(const QString& SQLServerName, const QString& SQLDBName, QString& Login, QString& Heslo) {
    LoginForm dialog;
    dialog.prepare(SQLServerName, SQLDBName, Login);
    if (dialog.exec() != QDialog::Accepted) return false;
    Login = trim(dialog.EditLogin->text());
    Heslo = dialog.EditHeslo->text();
    return true;
}

}  // namespace korvitan::windows
