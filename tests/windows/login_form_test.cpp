/*
 * Tests LoginForm: the sign-in button and action are enabled from the name field, the status bar
 * shows the full server and database, the caption and password echo are checked, and the form
 * keeps a fixed size. The static go() runs the form modally and writes the name and password back
 * through its reference arguments only when the form is accepted. answerDialog queues the test's
 * answer on a zero-delay timer so that it runs inside go()'s modal loop, and it must be called
 * before go().
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "common/version.h"
#include "windows/login_form.h"

using namespace korvitan;
using namespace korvitan::windows;

namespace {

// There is no default type here, so each caller states the widget type it expects.
template <typename T>
T* Child(const LoginForm& form, const char* name) {
    T* child = form.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}
QLineEdit* Edit(const LoginForm& form, const char* name) { return Child<QLineEdit>(form, name); }
QLabel* StatusText(const LoginForm& form) { return Child<QLabel>(form, "StatusText"); }

}  // namespace

TEST(LoginForm, SignInNeedsANameButNoPassword) {
    struct Case {
        QString name;
        bool enabled;
    };
    // Names of only spaces or tabs count as blank. Spaces around a real name are accepted.
    const Case cases[] = {{"", false}, {"   ", false}, {"\t", false}, {"novak", true}, {"  novak ", true}};
    LoginForm form("srv", "db", "");
    auto* signIn = Child<QPushButton>(form, "ButtonOk");
    EXPECT_FALSE(signIn->isEnabled());
    for (const Case& c : cases) {
        Edit(form, "EditLogin")->setText(c.name);
        EXPECT_EQ(signIn->isEnabled(), c.enabled) << c.name.toStdString();
        EXPECT_EQ(Child<QAction>(form, "ActionPrihlasit")->isEnabled(), c.enabled) << c.name.toStdString();
        // The same rule holds for a name passed to the constructor as its third argument.
        EXPECT_EQ(LoginForm("srv", "db", c.name).findChild<QPushButton*>("ButtonOk")->isEnabled(), c.enabled)
            << "suggested " << c.name.toStdString();
    }
}

TEST(LoginForm, StatusTextAndCaption) {
    // Resets the application title so that the caption check does not depend on other tests.
    setApplicationTitle(defaultApplicationTitle());
    // Even with an empty server and database, the captions and their spacing stay.
    EXPECT_EQ(StatusText(LoginForm("", "", "x"))->text(), "SERVER:    DB: ");
    const LoginForm form("sql\\ERP", "Výroba", "x");
    EXPECT_EQ(StatusText(form)->text(), "SERVER: sql\\ERP   DB: Výroba");
    // The status bar's tooltip repeats the whole status text.
    EXPECT_EQ(Child<QStatusBar>(form, "StatusBar1")->toolTip(), StatusText(form)->text());
    EXPECT_EQ(form.windowTitle(), "Korvitan - morvadel v1.7");
    EXPECT_EQ(Edit(form, "EditHeslo")->echoMode(), QLineEdit::Password);
}

TEST(LoginForm, TheStatusBarShowsTheWholeServerAndDatabaseName) {
    struct Case {
        QString server, db;
    };
    const Case cases[] = {
        {"", ""},
        {"127.0.0.1,1433", "KorvitanDemo"},
        {"erp-sql.vyroba.example.cz\\PRODUKCE", "KorvitanVyroba2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db.toStdString());
        LoginForm form(c.server, c.db, "x");
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QLabel* status = StatusText(form);
        // The label must be wide enough for its whole text without cutting it, and the form must
        // stay at least 241 px wide.
        EXPECT_GE(status->contentsRect().width(), status->fontMetrics().horizontalAdvance(status->text()));
        EXPECT_GE(form.width(), 241);
        // Equal minimum and maximum sizes mean the form cannot be resized.
        EXPECT_EQ(form.minimumSize(), form.maximumSize());  // still a fixed size
    }
}

namespace {

// Answers the dialog that go shows, from inside its modal loop.
void answerDialog(std::function<void(LoginForm&)> answer) {
    QTimer::singleShot(0, [answer] {
        auto* form = qobject_cast<LoginForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        answer(*form);
    });
}

}  // namespace

TEST(LoginForm, GoTrimsTheNameButNotThePassword) {
    answerDialog([](LoginForm& form) {
        EXPECT_EQ(Edit(form, "EditLogin")->text(), "navrh");
        EXPECT_EQ(Edit(form, "EditHeslo")->text(), "");  // the password on entry is never shown
        Edit(form, "EditLogin")->setText("  novák \t");
        Edit(form, "EditHeslo")->setText(" tajné heslo ");
        // Return in the password field accepts the form, just as the sign-in button would.
        QTest::keyClick(Edit(form, "EditHeslo"), Qt::Key_Return);
    });
    QString login = "navrh", heslo = "staré";
    // go() returns true on acceptance. The name comes back trimmed and the password exactly as
    // typed.
    EXPECT_TRUE(LoginForm::go("srv", "db", login, heslo));
    EXPECT_EQ(login, "novák");
    EXPECT_EQ(heslo, " tajné heslo ");
}

TEST(LoginForm, EnterOnABlankNameDoesNothingAndEscCancels) {
    answerDialog([](LoginForm& form) {
        Edit(form, "EditLogin")->setText("   ");
        // With a blank name, Return does not accept, so the form stays open.
        QTest::keyClick(Edit(form, "EditLogin"), Qt::Key_Return);
        EXPECT_TRUE(form.isVisible());
        QTest::keyClick(Edit(form, "EditLogin"), Qt::Key_Escape);
    });
    QString login = "navrh", heslo = "staré";
    // Escape makes go() return false and leaves both reference arguments untouched.
    EXPECT_FALSE(LoginForm::go("srv", "db", login, heslo));
    EXPECT_EQ(login, "navrh");
    EXPECT_EQ(heslo, "staré");
}
