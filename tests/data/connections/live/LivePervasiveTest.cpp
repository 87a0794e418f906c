// The Pervasive kind when the engine refuses the login: over the ODBC
// driver for the live PostgreSQL server (trust logins, so an unknown user
// is refused with SQLSTATE 28000), the login prompt asks and the connect is
// tried again with its answer.

#include "tests/data/connections/live/LiveServers.h"

#include "data/connections/pervasive/ConnectionPSQL.h"
#include "platform/core/Exceptions.h"
#include "tests/data/connections/ScriptedLogin.h"

#include <gtest/gtest.h>

namespace live_pervasive {

using namespace lm::test;

std::unique_ptr<TConnectionPSQL> PervasiveOverPostgre()
{
    auto c = std::make_unique<TConnectionPSQL>();
    c->SetUseConnectionString(true);
    c->SetDatabaseName(QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=")
                       + ServerSetting(QStringLiteral("PG_PORT")) + QStringLiteral(";Database=")
                       + ServerSetting(QStringLiteral("PG_DATABASE")) + QLatin1Char(';'));
    return c;
}

TEST(LivePervasive, ARefusedLoginAsksThroughTheLoginPrompt)
{
    auto c = PervasiveOverPostgre();
    ScriptedLogin prompt;
    prompt.Accept(QStringLiteral("nobody_here"), QString());
    prompt.Accept(ServerSetting(QStringLiteral("PG_USER")), QString());
    c->Connect();
    EXPECT_TRUE(c->GetConnected());
    ASSERT_EQ(prompt.Asked.size(), 2u);   // the first answer was refused too
    EXPECT_EQ(prompt.Asked[1].UserName, QStringLiteral("nobody_here"));
    c->Disconnect();

    auto cancelled = PervasiveOverPostgre();
    ScriptedLogin cancel;
    cancel.Cancel();
    EXPECT_THROW(cancelled->Connect(), EAbort);
    EXPECT_FALSE(cancelled->GetConnected());
}

TEST(LivePervasive, WithoutAPromptTheRefusalIsReported)
{
    auto c = PervasiveOverPostgre();
    LoginPrompterScope none(nullptr);
    try {
        c->Connect();
        FAIL() << "connected without a user";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("no login can be asked in this run"))) << e.what();
    }
}

} // namespace live_pervasive
