#include <gtest/gtest.h>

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

TEST(LoginForm, SignInNeedsANameButNoPassword) {
    LoginForm form;
    form.prepare("srv", "db", "");
    struct Case {
        QString name;
        bool enabled;
    };
    const Case cases[] = {{"", false}, {"   ", false}, {"\t", false}, {"novak", true}, {"  novak ", true}};
    for (const Case& c : cases) {
        form.EditLogin->setText(c.name);
        EXPECT_EQ(form.ButtonOk->isEnabled(), c.enabled) << c.name.toStdString();
    }
}

TEST(LoginForm, StatusTextAndCaption) {
    setApplicationTitle(defaultApplicationTitle());
    LoginForm form;
    form.prepare("", "", "x");
    EXPECT_EQ(form.StatusText->text(), "SERVER:    DB: ");
    form.prepare("sql\\ERP", "Výroba", "x");
    EXPECT_EQ(form.StatusText->text(), "SERVER: sql\\ERP   DB: Výroba");
    EXPECT_EQ(form.StatusBar1->toolTip(), form.StatusText->text());
    EXPECT_EQ(form.windowTitle(), "Korvitan - morvadel v1.7");
    EXPECT_EQ(form.EditHeslo->echoMode(), QLineEdit::Password);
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
        LoginForm form;
        form.prepare(c.server, c.db, "x");
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_GE(form.StatusText->contentsRect().width(),
                  form.StatusText->fontMetrics().horizontalAdvance(form.StatusText->text()));
        EXPECT_GE(form.width(), 241);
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
        EXPECT_EQ(form.EditLogin->text(), "navrh");
        EXPECT_EQ(form.EditHeslo->text(), "");  // the password on entry is never shown
        form.EditLogin->setText("  novák \t");
        form.EditHeslo->setText(" tajné heslo ");
        QTest::keyClick(form.EditHeslo, Qt::Key_Return);
    });
    QString login = "navrh", heslo = "staré";
    EXPECT_TRUE(LoginForm::go("srv", "db", login, heslo));
    EXPECT_EQ(login, "novák");
    EXPECT_EQ(heslo, " tajné heslo ");
}

TEST(LoginForm, EnterOnABlankNameDoesNothingAndEscCancels) {
    answerDialog([](LoginForm& form) {
        form.EditLogin->setText("   ");
        QTest::keyClick(form.EditLogin, Qt::Key_Return);
        EXPECT_TRUE(form.isVisible());
        QTest::keyClick(form.EditLogin, Qt::Key_Escape);
    });
    QString login = "navrh", heslo = "staré";
    EXPECT_FALSE(LoginForm::go("srv", "db", login, heslo));
    EXPECT_EQ(login, "navrh");
    EXPECT_EQ(heslo, "staré");
}
