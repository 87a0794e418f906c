// Every kind's frame shows its connection's settings and gives them back
// unchanged, and CreateFrame finds the frame by the connection's class.

#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections/sqlite/ConnectionSQLite.h"
#include "data/connections_widgets/ConnectionFrame.h"
#include "data/connections_widgets/ConnectionWidgets.h"
#include "data/passwords/StoredStrings.h"
#include "data/report/LumariReport.h"
#include "platform/streaming/ComponentText.h"
#include "tests/data/connections/QueryReportText.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace frame_settings {

// Each test starts with every connection kind registered and the widgets installed, so
// CreateConnection and CreateFrame know every type named below.
class FrameSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterConnections();
        InstallConnectionWidgets();
    }
};

TEST_F(FrameSettings, WriteFrameThenReadFrameGivesTheSameSettings)
{
    // A password with a non-ASCII letter, in the stored form the report text carries, so the round
    // trip also covers how passwords are kept.
    const QString coded = EncodeStoredString(QStringLiteral("pa\u00dfword"));
    // Each case names a connection class and the property lines its report text holds. MSSQL
    // appears twice, once for each authentication mode.
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"TConnectionMDBXLS", {QStringLiteral("FileName = '/data/stock.xls'"), QStringLiteral("ReadOnly = True")}},
        {"TConnectionADO", {QStringLiteral("ConnectionString = 'Driver={SQLite3};Database=/d/x.db'")}},
        {"TConnectionBDE", {QStringLiteral("DatabaseName = '/data/paradox'")}},
        {"TConnectionMySQL", {QStringLiteral("Host = 'db'"), QStringLiteral("Port = 3307"), QStringLiteral("UserName = 'u'"),
                              QStringLiteral("Password = '") + coded + u'\'', QStringLiteral("SavePassword = True"),
                              QStringLiteral("DatabaseName = 'sales'")}},
        {"TConnectionSQLite", {QStringLiteral("DatabaseName = '%ReportFolder%\\x.db'"), QStringLiteral("Encoding = 'UTF16'")}},
        {"TConnectionIB", {QStringLiteral("DatabaseName = 'srv:/d/x.fdb'"), QStringLiteral("UserName = 'SYSDBA'"),
                           QStringLiteral("Password = '") + coded + u'\'', QStringLiteral("SavePassword = True")}},
        {"TConnectionABS", {QStringLiteral("DatabaseName = 'x.abs'"), QStringLiteral("Password = '") + coded + u'\'',
                            QStringLiteral("SavePassword = True")}},
        {"TConnectionMSSQL", {QStringLiteral("Server = 'srv'"), QStringLiteral("Authentication = auServer"),
                              QStringLiteral("Database = 'sales'"), QStringLiteral("UserName = 'sa'"),
                              QStringLiteral("Password = '") + coded + u'\'', QStringLiteral("SavePassword = True")}},
        {"TConnectionMSSQL", {QStringLiteral("Server = 'srv'"), QStringLiteral("Authentication = auWindows"),
                              QStringLiteral("Database = 'sales'"), QStringLiteral("SavePassword = False")}},
        {"TConnectionOracle", {QStringLiteral("Server = 'ORCL'"), QStringLiteral("UserName = 'scott'"),
                               QStringLiteral("Password = 'tiger'"), QStringLiteral("SavePassword = True")}},
        {"TConnectionPostgre", {QStringLiteral("Server = 'pg'"), QStringLiteral("Port = 5433"), QStringLiteral("UserName = 'r'"),
                                QStringLiteral("Password = '") + coded + u'\'', QStringLiteral("SavePassword = True"),
                                QStringLiteral("Database = 'sales'"), QStringLiteral("Schema = 'reports'")}},
    };
    for (const auto& [type, lines] : cases) {
        SCOPED_TRACE(type);
        // Builds the text of a report with one query whose connection is of this type and has
        // these lines.
        const QString text = lm::test::QueryReportText(QString::fromLatin1(type), lines);
        TLumariReport report(nullptr);
        ReadComponentFromText(&report, text);
        // The connection that reading the text put into the report's first query.
        TConnection* connection = report.Queries()->GetItem(0)->Connection();
        std::unique_ptr<TConnectionFrame> frame(CreateFrame(*connection));
        ASSERT_NE(frame, nullptr);
        // The frame's name is the class name without its first letter plus "Frame", e.g.
        // TConnectionMySQL gives ConnectionMySQLFrame.
        EXPECT_EQ(frame->objectName(), QString::fromLatin1(type).mid(1) + QStringLiteral("Frame"));
        frame->WriteFrame();
        // Back to a new connection's settings, then the frame's.
        std::unique_ptr<TConnection> fresh = CreateConnection(QString::fromLatin1(type));
        // Assigning a new connection of the same type puts the defaults back while the frame still
        // holds the settings it was given.
        connection->Assign(fresh.get());
        // The reset must change the text, or the final comparison would pass even if ReadFrame did
        // nothing.
        ASSERT_NE(ComponentToText(&report).toStdString(), text.toStdString());
        frame->ReadFrame();
        // ReadFrame must restore every line exactly, password coding included.
        EXPECT_EQ(ComponentToText(&report).toStdString(), text.toStdString());
    }
}

TEST_F(FrameSettings, FramesAreFoundByClassNameAndCanBeReplaced)
{
    TConnectionSQLite sqlite;
    std::unique_ptr<TConnectionFrame> frame(CreateFrame(sqlite));
    ASSERT_NE(frame, nullptr);
    // The frame works on the connection it was given, not on a copy. It has no parent, so only the
    // unique_ptr owns it.
    EXPECT_EQ(&frame->Connection(), &sqlite);
    EXPECT_EQ(frame->parent(), nullptr);
    // Until WriteFrame fills it the encoding reads UTF8.
    EXPECT_EQ(frame->findChild<QLineEdit*>(QStringLiteral("eEncoding"))->text(), QStringLiteral("UTF8"));

    // A frame that does nothing, used only to tell which registered frame CreateFrame made.
    class TOtherFrame : public TConnectionFrame
    {
    public:
        using TConnectionFrame::TConnectionFrame;
        void WriteFrame() override {}
        void ReadFrame() override {}
    };
    // Registering for a class name replaces the frame that was there for it.
    RegisterConnectionFrame<TOtherFrame>(QStringLiteral("TConnectionSQLite"));
    frame.reset(CreateFrame(sqlite));
    EXPECT_NE(dynamic_cast<TOtherFrame*>(frame.get()), nullptr);
    InstallConnectionWidgets();   // puts the kind's own frame back
    frame.reset(CreateFrame(sqlite));
    EXPECT_EQ(dynamic_cast<TOtherFrame*>(frame.get()), nullptr);
}

} // namespace frame_settings
