// The sign-in dialog: login name and password for the SQL Server connection. It does not connect
// by itself; the caller passes what the user entered to the session.
#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace korvitan::windows {

class LoginForm : public QDialog {
    Q_OBJECT
public:
    explicit LoginForm(QWidget* parent = nullptr);

    // Shows the dialog with Login suggested and an empty password. True when the user signs in;
    // then Login holds the trimmed name and Heslo the password exactly as typed. Both stay
    // untouched otherwise.
    static bool go(const QString& SQLServerName, const QString& SQLDBName, QString& Login, QString& Heslo);

    // Fills the dialog as go does, without showing it.
    void prepare(const QString& SQLServerName, const QString& SQLDBName, const QString& Login);

    QLineEdit* EditLogin = nullptr;
    QLineEdit* EditHeslo = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonStorno = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusText = nullptr;  // in StatusBar1: "SERVER: ...   DB: ..."
    QAction* ActionPrihlasit = nullptr;

private:
    void updateSignInEnabled();
    void fitSize();
};

}  // namespace korvitan::windows
