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
    // The server and database are shown in the status bar; login is suggested, the password is
    // empty.
    LoginForm(const QString& serverName, const QString& databaseName, const QString& login,
              QWidget* parent = nullptr);

    // Shows the dialog. True when the user signs in; then login holds the trimmed name and
    // password the password exactly as typed. Both stay untouched otherwise.
    static bool go(const QString& serverName, const QString& databaseName, QString& login, QString& password);

    // What the user entered: the name trimmed, the password exactly as typed.
    QString login() const;
    QString password() const;

private:
    QWidget* createFields();
    void createButtons();
    void createStatusBar(const QString& serverName, const QString& databaseName);
    void updateSignInEnabled();
    void fitSize();

    QLineEdit* const login_;
    QLineEdit* const password_;
    QAction* const signIn_;
    QPushButton* const signInButton_;
    QPushButton* const quitButton_;
    QStatusBar* const statusBar_;
    QLabel* const statusText_;  // in the status bar: "SERVER: ...   DB: ..."
};

}  // namespace korvitan::windows
