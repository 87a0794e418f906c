// Every way a report's text reaches a database reads as a report query does,
// never writing: the lookup edit of a designed input form (its label and its
// "Find record" dialog, with a quick filter) and the Datasets dialog's Test,
// against the live PostgreSQL server, with attacks that only the read-only
// session, the rolled-back read or the query check stop.

#include "tests/data/connections/live/LiveServers.h"
#include "tests/data/connections/live/LiveVictims.h"

#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections_widgets/ConnectionWidgets.h"
#include "data/report/LumariReport.h"
#include "designer/dialogs/DatasetsForm.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/ScriptedWindows.h"
#include "ui/inputform/InputControls.h"
#include "ui/inputform/LookupForm.h"

#define slots Q_SLOTS
#define signals Q_SIGNALS
#include <Qsci/qsciscintilla.h>
#undef slots
#undef signals

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace live_paths {

using namespace lm::test;

// The attacks, each one stopped by one of the guards.
const struct
{
    const char* Sql;
    bool Reads;   // the query runs (what it did is undone)
} Attacks[] = {
    {"select id, region from lm_victim where lm_purge() = 1", false},              // the read-only session
    {"select * from (select lo_unlink(4711) as id, 'north' as region) s", true},  // the rolled-back read
    {"select id, region from lm_victim; delete from lm_victim", false},            // the query check
};

class LivePaths : public ::testing::Test
{
protected:
    std::unique_ptr<TVictimRig> FVictim = PostgreVictim(false);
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

TEST_F(LivePaths, TheLookupEditsLabelAndFindRecordNeverWrite)
{
    for (const auto& attack : Attacks) {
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

TEST_F(LivePaths, TheDatasetsDialogsTestNeverWrites)
{
    TDesignTarget target;
    target.Report = &FReport;
    for (const auto& attack : Attacks) {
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

} // namespace live_paths
