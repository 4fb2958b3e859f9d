/*
 * Builds a fixed-size sign-in dialog: a sunken panel holding the login and password fields, a row
 * with the sign-in and quit buttons, and a status bar that names the server and database. The
 * sign-in action is enabled only while the trimmed login is non-empty. The button copies the
 * action's enabled state through the action's changed signal, and a click accepts only while the
 * action is enabled. The constructor creates the fields, buttons and status bar before laying them
 * out and calling fitSize, because fitSize reads the finished layout's size hint. go runs the
 * dialog modally and copies the entries out only when the user accepts.
 */
#include "login_form.h"

#include <QAction>
#include <QFrame>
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

// Members are built in declaration order, so signIn_ exists before signInButton_ takes its caption
// from it. login_ and password_ start without a parent; createFields reparents them into the
// panel.
LoginForm::LoginForm(const QString& serverName, const QString& databaseName, const QString& login,
                     QWidget* parent)
    : QDialog(parent),
      login_(new QLineEdit(login)),
      password_(new QLineEdit),
      signIn_(new QAction(QStringLiteral("Přihlásit"), this)),
      signInButton_(new QPushButton(signIn_->text(), this)),
      quitButton_(new QPushButton(QStringLiteral("Ukončit"), this)),
      statusBar_(new QStatusBar(this)),
      statusText_(new QLabel(statusBar_)) {
    setObjectName(QStringLiteral("frLoginForm"));
    setWindowTitle(applicationTitle());
    // An explicit flag set replaces the dialog's default flags, so only the hints listed here
    // apply.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QWidget* fields = createFields();
    createButtons();
    // The status text must be in place before fitSize, since its length widens the size hint.
    createStatusBar(serverName, databaseName);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(signInButton_);
    buttons->addWidget(quitButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields);
    layout->addLayout(buttons);
    layout->addWidget(statusBar_);
    // A zero bottom margin lets the status bar sit flush on the dialog's lower edge.
    layout->setContentsMargins(6, 6, 6, 0);

    // Tab moves login → password → sign in → quit, whatever order the widgets were created in.
    setTabOrder(login_, password_);
    setTabOrder(password_, signInButton_);
    setTabOrder(signInButton_, quitButton_);
    // updateSignInEnabled runs after the connections, so an empty suggested login starts with
    // sign-in disabled.
    fitSize();
    updateSignInEnabled();
    login_->setFocus();
}

QWidget* LoginForm::createFields() {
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

    login_->setParent(panel);
    login_->setObjectName(QStringLiteral("EditLogin"));
    password_->setParent(panel);
    password_->setObjectName(QStringLiteral("EditHeslo"));
    password_->setEchoMode(QLineEdit::Password);

    // The "&" gives the label a mnemonic, and through its buddy that key focuses the matching
    // field.
    auto* loginLabel = new QLabel(QStringLiteral("&Přihlašovací jméno"), panel);
    loginLabel->setObjectName(QStringLiteral("Label1"));
    loginLabel->setBuddy(login_);
    auto* passwordLabel = new QLabel(QStringLiteral("&Heslo"), panel);
    passwordLabel->setObjectName(QStringLiteral("Label2"));
    passwordLabel->setBuddy(password_);

    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(loginLabel);
    layout->addWidget(login_);
    layout->addWidget(passwordLabel);
    layout->addWidget(password_);
    // The stretch keeps the fields at the top if the panel gets more height than they need.
    layout->addStretch();
    return panel;
}

void LoginForm::createButtons() {
    signIn_->setObjectName(QStringLiteral("ActionPrihlasit"));
    signInButton_->setObjectName(QStringLiteral("ButtonOk"));
    // As the default button it is pressed by Enter in either field; the click handler checks the
    // action again, so an empty login never accepts.
    signInButton_->setDefault(true);
    quitButton_->setObjectName(QStringLiteral("ButtonStorno"));
    connect(signInButton_, &QPushButton::clicked, this, [this] {
        if (signIn_->isEnabled()) accept();
    });
    connect(quitButton_, &QPushButton::clicked, this, &QDialog::reject);
    // changed fires on any change to the action, including its enabled state, which the button
    // then copies.
    connect(signIn_, &QAction::changed, this, [this] { signInButton_->setEnabled(signIn_->isEnabled()); });
    // Each edit of the name re-evaluates whether signing in is allowed.
    connect(login_, &QLineEdit::textChanged, this, &LoginForm::updateSignInEnabled);
}

void LoginForm::createStatusBar(const QString& serverName, const QString& databaseName) {
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    // A label rather than the bar's message: its size hint is the whole text, so the dialog can
    // grow to show the server and database names in full.
    const QString status = QStringLiteral("SERVER: ") + serverName + QStringLiteral("   DB: ") + databaseName;
    statusText_->setObjectName(QStringLiteral("StatusText"));
    statusText_->setText(status);
    statusBar_->addWidget(statusText_, 1);
    statusBar_->setToolTip(status);  // a text too long for the screen can still be read
}

void LoginForm::fitSize() {
    // At least the design size, and wide enough for the status text, but not wider than the screen
    // (the tooltip tells the rest of a name that long).
    // The bar's inner row keeps an old size hint until its layout is activated.
    statusBar_->layout()->activate();
    // Example: a hint of 320×180 becomes 320×241; a hint 1500 wide on a screen whose available
    // width is 1280 is cut to 1280.
    QSize size = sizeHint().expandedTo(QSize(241, 241));
    // Without a screen the width is not capped and only the design minimum applies.
    if (const QScreen* s = screen()) size.setWidth(std::min(size.width(), s->availableGeometry().width()));
    // A fixed size also keeps the user from resizing the dialog.
    setFixedSize(size);
}

// The same trim feeds login(), so the dialog cannot be accepted with a name that login() would
// return empty.
void LoginForm::updateSignInEnabled() { signIn_->setEnabled(!trim(login_->text()).isEmpty()); }

QString LoginForm::login() const { return trim(login_->text()); }

// The password is not trimmed; leading and trailing spaces are part of it.
QString LoginForm::password() const { return password_->text(); }

bool LoginForm::go(const QString& serverName, const QString& databaseName, QString& login,
                   QString& password) {
    LoginForm dialog(serverName, databaseName, login);
    // Quit, the close button and Esc all reject, so the caller's strings stay untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    login = dialog.login();
    password = dialog.password();
    return true;
}

}  // namespace korvitan::windows
