// The login prompt without servers: who asks, with what, and what happens
// when nobody can answer.

#include "data/connections/ado/ConnectionADO.h"
#include "data/connections/mssql/ConnectionMSSQL.h"
#include "data/connections/mysql/ConnectionMySQL.h"
#include "platform/core/Exceptions.h"
#include "tests/data/connections/ScriptedLogin.h"
#include "tests/support/ExceptionMessage.h"

#include <gtest/gtest.h>

namespace login_rules {

using lm::test::MessageOf;
using lm::test::ScriptedLogin;

TEST(LoginRules, WithoutAPromptAConnectionThatNeedsALoginFailsWithItsSummary)
{
    // No prompt can be shown in this run, so ShowLoginPrompt answers false without asking.
    EXPECT_FALSE(CanShowLoginPrompt());
    QString user = QStringLiteral("u"), password;
    EXPECT_FALSE(ShowLoginPrompt(user, password, true, true));

    TConnectionMySQL mysql;
    mysql.SetHost(QStringLiteral("127.0.0.1"));
    mysql.SetPort(1);
    mysql.SetDatabaseName(QStringLiteral("sales"));
    // Without a saved password and without a prompt, Connect throws a message that begins with the
    // connection's summary, and the connection stays closed.
    EXPECT_EQ(MessageOf([&] { mysql.Connect(); }),
              QStringLiteral("sales on 127.0.0.1:1: the password is not saved and no login can be asked in this run."));
    EXPECT_FALSE(mysql.GetConnected());

    // A kind without a summary is named by its type.
    TConnectionADO ado;
    ado.SetConnectionString(QStringLiteral("Driver={SQLite3};Database=/nonexistent/x.db"));
    EXPECT_EQ(MessageOf([&] { ado.Connect(); }),
              QStringLiteral("ADO: the password is not saved and no login can be asked in this run."));
}

TEST(LoginRules, CancelEndsTheActionSilentlyAndTheUserNameStays)
{
    ScriptedLogin login;
    // The scripted prompt cancels, which ends Connect with EAbort.
    login.Cancel();
    TConnectionMySQL mysql;
    mysql.SetHost(QStringLiteral("127.0.0.1"));
    mysql.SetPort(1);
    mysql.SetUserName(QStringLiteral("report"));
    mysql.SetPassword(QStringLiteral("kept"));
    EXPECT_THROW(mysql.Connect(), EAbort);
    ASSERT_EQ(login.Asked.size(), 1u);
    // The prompt gets the stored user name, no password and both fields editable; after
    // cancelling, the stored values are unchanged.
    EXPECT_EQ(login.Asked[0].UserName, QStringLiteral("report"));
    EXPECT_EQ(login.Asked[0].Password, QString());   // never the stored one
    EXPECT_TRUE(login.Asked[0].UserNameEnabled);
    EXPECT_TRUE(login.Asked[0].PasswordEnabled);
    EXPECT_EQ(mysql.UserName(), QStringLiteral("report"));
    EXPECT_EQ(mysql.Password(), QStringLiteral("kept"));
}

TEST(LoginRules, MSSQLAsksOnlyForServerAuthenticationWithoutASavedPassword)
{
    ScriptedLogin login;
    TConnectionMSSQL c;
    c.SetServer(QStringLiteral("127.0.0.1,1"));   // nothing listens: the driver refuses at once
    c.SetUserName(QStringLiteral("sa"));

    // Windows authentication does not ask and sends Trusted_Connection=Yes in the ODBC string.
    c.SetAuthentication(auWindows);
    EXPECT_THROW(c.Connect(), EDatabaseError);
    EXPECT_TRUE(login.Asked.empty());
    EXPECT_TRUE(c.OdbcConnectionString(QString(), QString()).contains(QLatin1String("Trusted_Connection=Yes")));

    c.SetAuthentication(auServer);
    // Server authentication with a saved password does not ask either.
    c.SetSavePassword(true);
    EXPECT_THROW(c.Connect(), EDatabaseError);
    EXPECT_TRUE(login.Asked.empty());

    c.SetSavePassword(false);
    // One answer is queued per Connect, as each Connect prompts again; the user name typed in the
    // prompt does not replace the stored one.
    login.Accept(QStringLiteral("other"), QStringLiteral("pw"));
    login.Accept(QStringLiteral("other"), QStringLiteral("pw"));
    EXPECT_THROW(c.Connect(), EDatabaseError);
    EXPECT_THROW(c.Connect(), EDatabaseError);
    EXPECT_EQ(login.Asked.size(), 2u);   // every Connect asks again
    EXPECT_EQ(c.UserName(), QStringLiteral("sa"));
}

} // namespace login_rules
