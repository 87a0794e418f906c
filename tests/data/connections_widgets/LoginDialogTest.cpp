// The login dialog through the login prompt, answered with real keys.

#include "data/connections/abs/ConnectionABS.h"
#include "data/connections/mysql/ConnectionMySQL.h"
#include "data/connections_widgets/ConnectionWidgets.h"
#include "data/connections_widgets/LoginPromptDialog.h"
#include "platform/core/Exceptions.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/ScriptedWindows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace login_dialog {

using lm::test::MessageOf;
using lm::test::TScriptedModalRunner;

// The dialog prompter as if somebody saw the screen.
class SeenLoginDialog : public TLoginDialogPrompter
{
public:
    // Claims a screen is there, so ShowLoginPrompt shows the dialog even when the tests run
    // offscreen.
    bool CanPrompt() override { return true; }
};

TEST(LoginDialog, TypedAnswersComeBackOnEnterAndCancelKeepsTheValues)
{
    SeenLoginDialog prompter;
    // Installs this prompter for as long as the scope lives.
    LoginPrompterScope scope(&prompter);
    TScriptedModalRunner runner;
    runner.Expect<TLoginPrompt>([](TLoginPrompt& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Login"));
        EXPECT_EQ(d.Label1()->text(), QStringLiteral("User name:"));
        EXPECT_EQ(d.Label2()->text(), QStringLiteral("Password:"));
        EXPECT_EQ(d.UserNameEdit()->text(), QStringLiteral("clerk"));
        EXPECT_EQ(d.PasswordEdit()->echoMode(), QLineEdit::Password);
        // The user name is given: the password has the focus.
        EXPECT_EQ(d.focusWidget(), d.PasswordEdit());
        QTest::keyClicks(d.PasswordEdit(), QStringLiteral("s3cret"));
        QTest::keyClick(d.PasswordEdit(), Qt::Key_Return);
    });
    QString user = QStringLiteral("clerk"), password;
    // The two trues enable both the user name and the password edits. On Enter the call returns
    // true and writes the typed password back into password.
    EXPECT_TRUE(ShowLoginPrompt(user, password, true, true));
    EXPECT_EQ(user, QStringLiteral("clerk"));
    EXPECT_EQ(password, QStringLiteral("s3cret"));

    // A key typed into the user name and then Esc: the call returns false and neither string
    // changes, not even with the "x".
    runner.Expect<TLoginPrompt>([](TLoginPrompt& d) {
        QTest::keyClicks(d.UserNameEdit(), QStringLiteral("x"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowLoginPrompt(user, password, true, true));
    EXPECT_EQ(user, QStringLiteral("clerk"));
    EXPECT_EQ(password, QStringLiteral("s3cret"));
}

TEST(LoginDialog, AConnectionCancelledInTheDialogEndsSilently)
{
    SeenLoginDialog prompter;
    LoginPrompterScope scope(&prompter);
    TScriptedModalRunner runner;
    // Cancel is the only answer given; Connect is expected to throw EAbort after the single
    // dialog.
    runner.Expect<TLoginPrompt>([](TLoginPrompt& d) { QTest::mouseClick(d.CancelButton(), Qt::LeftButton); });
    TConnectionMySQL mysql;
    mysql.SetHost(QStringLiteral("127.0.0.1"));
    // Port 1 on the local host, so the connection needs the login before any server could answer.
    mysql.SetPort(1);
    EXPECT_THROW(mysql.Connect(), EAbort);
    EXPECT_EQ(runner.Shown().size(), 1);
}

TEST(LoginDialog, EachEditAndItsLabelFollowTheirFlag)
{
    TLoginPrompt d;
    // The third and fourth arguments enable the user name and the password edits, and each label
    // follows its edit.
    d.SetValues(QString(), QString(), false, true);
    EXPECT_FALSE(d.UserNameEdit()->isEnabled());
    EXPECT_FALSE(d.Label1()->isEnabled());
    EXPECT_TRUE(d.PasswordEdit()->isEnabled());
    d.SetValues(QString(), QString(), true, false);
    EXPECT_TRUE(d.Label1()->isEnabled());
    EXPECT_FALSE(d.Label2()->isEnabled());
    // OK is the default button, so Enter in an edit accepts the dialog.
    EXPECT_TRUE(d.OkButton()->isDefault());
}

TEST(LoginDialog, WithoutADisplayTheInstalledDialogAsksNobody)
{
    // Installs the real dialog prompter, which finds nobody to show the dialog to when no display
    // is there.
    InstallConnectionWidgets();
    EXPECT_FALSE(CanShowLoginPrompt());   // offscreen: nobody would see it
    TConnectionMySQL mysql;
    mysql.SetHost(QStringLiteral("h"));
    mysql.SetDatabaseName(QStringLiteral("d"));
    // The message names the database, the host and the port a new MySQL connection holds.
    EXPECT_EQ(MessageOf([&] { mysql.Connect(); }),
              QStringLiteral("d on h:3306: the password is not saved and no login can be asked in this run."));
    // Clears the installed prompter so later tests do not use it.
    SetLoginPrompter(nullptr);
}

} // namespace login_dialog
