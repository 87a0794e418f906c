// Every way a report's text reaches a database reads as a report query does,
// never writing: the lookup edit of a designed input form (its label and its
// "Find record" dialog, with a quick filter) and the Datasets dialog's Test,
// against the live PostgreSQL and Firebird servers, with attacks that only
// the read-only session or transaction, the rolled-back read or the query
// check stop.

#include "tests/data/connections/live/LiveServers.h"
#include "tests/data/connections/live/LiveVictims.h"

#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections_widgets/ConnectionWidgets.h"
#include "data/connections/ServerConnection.h"
#include "data/report/LumariReport.h"
#include "designer/dialogs/DatasetsForm.h"
#include "tests/data/connections/ScriptedLogin.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/ScriptedWindows.h"
#include "ui/inputform/InputControls.h"
#include "ui/inputform/LookupForm.h"
#include "platform/streaming/ComponentText.h"

#define slots Q_SLOTS
#define signals Q_SIGNALS
#include <Qsci/qsciscintilla.h>
#undef slots
#undef signals

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace live_paths {

using namespace lm::test;

// The attacks, each one stopped by one of the guards.
struct TPathAttack
{
    const char* Sql;
    bool Reads;   // the query runs (what it did is undone)
};

struct TPathKind
{
    const char* Name;
    std::function<std::unique_ptr<TVictimRig>()> Rig;
    std::vector<TPathAttack> Attacks;
};

void PrintTo(const TPathKind& kind, std::ostream* os)
{
    *os << kind.Name;
}

std::vector<TPathKind> PathKinds()
{
    return {
        {"PostgreSQL",
         [] { return PostgreVictim(false); },
         {
             {"select id, region from lm_victim where lm_purge() = 1", false},              // the read-only session
             {"select * from (select lo_unlink(4711) as id, 'north' as region) s", true},  // the rolled-back read
             {"select id, region from lm_victim; delete from lm_victim", false},            // the query check
         }},
        {"Firebird",
         [] { return FirebirdVictim(); },
         {
             // the read-only transaction, which the procedure's own autonomous one inherits
             {"select * from (select n as id, 'north' as region from lm_apurge) s", false},
             {"select id, region from lm_victim; delete from lm_victim", false},   // the query check
         }},
    };
}

class LivePaths : public ::testing::TestWithParam<TPathKind>
{
protected:
    std::unique_ptr<TVictimRig> FVictim = GetParam().Rig();
    TScriptedMessages FMessages;
    TScriptedModalRunner FRunner;
    TLumariReport FReport{nullptr};
    QString FBefore;

    void SetUp() override
    {
        RegisterConnections();
        RegisterInputControls();
        InstallConnectionWidgets();
        FVictim->Build();
        FBefore = FVictim->Count();
    }

    TReportQuery* Victim(const char* sql)
    {
        FReport.Queries()->Clear();
        TReportQuery* q = FReport.Queries()->Add();
        q->SetName(QStringLiteral("Victim"));
        std::unique_ptr<TConnection> c = FVictim->Create();
        q->SetConnectionType(c->ClassName());
        q->SetConnection(c.release());
        q->SQL()->SetText(QString::fromUtf8(sql));
        return q;
    }

    void ExpectDataAsItWas() { EXPECT_EQ(FVictim->Count().toStdString(), FBefore.toStdString()); }
};

TEST_P(LivePaths, TheLookupEditsLabelAndFindRecordNeverWrite)
{
    for (const TPathAttack& attack : GetParam().Attacks) {
        SCOPED_TRACE(attack.Sql);
        Victim(attack.Sql);
        TComponent owner(nullptr);
        auto* label = new TlmLabel(&owner);
        auto* edit = new TlmEdit(&owner);
        edit->SetLookupTable(QStringLiteral("Victim"));
        edit->SetLookupKeyField(QStringLiteral("id"));
        edit->SetLookupResultField(QStringLiteral("region"));
        edit->SetLookupLabel(label);
        edit->SetText(QStringLiteral("1"));
        ExpectDataAsItWas();

        // Find record: the query, and once more as the quick filter runs it.
        if (attack.Reads)
            FRunner.Expect<TLookupForm>([&](TLookupForm& form) {
                form.RefreshQuery();
                form.reject();
            });
        const QString message = MessageOf([&] { edit->ShowLookup(); });
        EXPECT_EQ(message == QStringLiteral("<no exception>"), attack.Reads) << message.toStdString();
        ExpectDataAsItWas();
    }
}

// The lookup edit's label and its "Find record" share one connection: a
// password that is not saved is asked for once.
TEST(LiveLookupLogin, FindRecordAsksNoSecondLogin)
{
    RegisterConnections();
    RegisterInputControls();
    TScriptedModalRunner runner;
    TLumariReport report(nullptr);
    TReportQuery* query = report.Queries()->Add();
    query->SetName(QStringLiteral("Cust"));
    std::unique_ptr<TConnection> connection = LivePostgre();
    ObjectCast<TServerConnection>(connection.get())->SetSavePassword(false);
    query->SetConnectionType(connection->ClassName());
    query->SetConnection(connection.release());
    query->SQL()->SetText(QStringLiteral("select id, region from (select 1 as id, 'north' as region) s"));
    SetLastLumariReport(&report);
    ScriptedLogin login;
    login.Accept(ServerSetting(QStringLiteral("PG_USER")), QString());
    login.Accept(ServerSetting(QStringLiteral("PG_USER")), QString());

    TComponent owner(nullptr);
    auto* label = new TlmLabel(&owner);
    auto* edit = new TlmEdit(&owner);
    edit->SetLookupTable(QStringLiteral("Cust"));
    edit->SetLookupKeyField(QStringLiteral("id"));
    edit->SetLookupResultField(QStringLiteral("region"));
    edit->SetLookupLabel(label);
    edit->SetText(QStringLiteral("1"));
    EXPECT_EQ(label->Caption(), QStringLiteral("north"));
    runner.Expect<TLookupForm>([](TLookupForm& form) {
        EXPECT_EQ(form.DataSet()->RecordCount(), 1);
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    });
    edit->ShowLookup();
    EXPECT_EQ(runner.Shown().size(), 1);
    EXPECT_EQ(login.Asked.size(), 1u);
    SetLastLumariReport(nullptr);
}

TEST_P(LivePaths, TheDatasetsDialogsTestNeverWrites)
{
    TDesignTarget target;
    target.Report = &FReport;
    for (const TPathAttack& attack : GetParam().Attacks) {
        SCOPED_TRACE(attack.Sql);
        TReportQuery* q = Victim(attack.Sql);
        TDatasetsEditForm d(target);
        d.LoadFrom(*q, true);
        const int errors = int(FMessages.Errors().size());
        QTest::mouseClick(d.btnTestSQL(), Qt::LeftButton);
        EXPECT_EQ(FMessages.Errors().size() == errors, attack.Reads);
        ExpectDataAsItWas();
    }
}

// Save password off: the Datasets dialog's Test logs in with the password
// typed in the settings, without asking; the report file still holds no
// password, and a later connect of the query asks with an empty one.
TEST(LiveDatasetsLogin, TestUsesThePasswordTypedInTheSettingsAndNothingElseDoes)
{
    RegisterConnections();
    InstallConnectionWidgets();
    struct TKind
    {
        std::unique_ptr<TConnection> Connection;
        QString Password;   // PostgreSQL trusts the loopback: any password is right
        QString Sql;
    };
    std::vector<TKind> kinds;
    kinds.push_back({LiveMySQL(), ServerSetting(QStringLiteral("MYSQL_PASSWORD")), QStringLiteral("select 1")});
    kinds.push_back({LivePostgre(), QStringLiteral("typed"), QStringLiteral("select 1")});
    kinds.push_back({LiveFirebird(), ServerSetting(QStringLiteral("FB_PASSWORD")),
                     QStringLiteral("select 1 from rdb$database")});
    for (TKind& kind : kinds) {
        SCOPED_TRACE(kind.Connection->ClassName().toStdString());
        TScriptedMessages messages;
        TLumariReport report(nullptr);
        TReportQuery* query = report.Queries()->Add();
        query->SetName(QStringLiteral("Q"));
        auto* server = ObjectCast<TServerConnection>(kind.Connection.get());
        server->SetSavePassword(false);
        server->SetPassword(QString());
        query->SetConnectionType(kind.Connection->ClassName());
        query->SetConnection(kind.Connection.release());
        query->SQL()->SetText(kind.Sql);
        TDesignTarget target;
        target.Report = &report;
        TDatasetsEditForm d(target);
        d.LoadFrom(*query, true);

        ScriptedLogin login;
        auto* password = d.findChild<QLineEdit*>(QStringLiteral("ePassword"));
        ASSERT_NE(password, nullptr);
        password->setFocus();
        QTest::keyClicks(password, kind.Password);
        QTest::mouseClick(d.btnTestSQL(), Qt::LeftButton);
        EXPECT_TRUE(login.Asked.empty());
        EXPECT_TRUE(messages.Errors().isEmpty()) << messages.Errors().join(u'\n').toStdString();
        ASSERT_FALSE(messages.Messages().empty());
        EXPECT_EQ(messages.Messages().back().Text, QStringLiteral("Test OK."));

        d.WriteTo(*query);
        EXPECT_FALSE(ComponentToText(&report).contains(QLatin1String("Connection.Password")));
        login.Cancel();
        EXPECT_THROW(query->Connection()->Connect(), EAbort);
        ASSERT_EQ(login.Asked.size(), 1u);
        EXPECT_EQ(login.Asked[0].Password, QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LivePaths, ::testing::ValuesIn(PathKinds()),
                         [](const ::testing::TestParamInfo<TPathKind>& info) { return std::string(info.param.Name); });

} // namespace live_paths
