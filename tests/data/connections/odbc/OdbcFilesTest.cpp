// ODBC sources without servers: a private odbc.ini with a DSN, the SQLite3
// driver as the ADO kind's source, and Access and Excel files.

#include "data/connections/ado/ConnectionADO.h"
#include "data/connections/ado/ConnectionMDBXLS.h"
#include "data/connections/odbc/OdbcCatalog.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "tests/data/connections/ScriptedLogin.h"
#include "tests/support/ExceptionMessage.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace odbc_files {

using lm::test::MessageOf;

// A private odbc.ini (ODBCINI) naming an SQLite database, set before
// unixODBC first reads its files.
class PrivateOdbcIni : public ::testing::Environment
{
public:
    static QString DatabaseFile() { return Dir().filePath(QStringLiteral("dsn.db")); }

    void SetUp() override
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("odbc_files_setup"));
            db.setDatabaseName(DatabaseFile());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("create table items(id integer, name varchar(20))")));
            ASSERT_TRUE(q.exec(QStringLiteral("insert into items values (1, 'Pen'), (2, 'Ink')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("odbc_files_setup"));
        const QString ini = Dir().filePath(QStringLiteral("odbc.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[LumariItems]\nDriver=SQLite3\nDatabase=" + DatabaseFile() + "\n").toUtf8());
        f.close();
        qputenv("ODBCINI", ini.toLocal8Bit());
    }

private:
    static QTemporaryDir& Dir()
    {
        static QTemporaryDir dir;
        return dir;
    }
};
const auto* const gPrivateOdbcIni = ::testing::AddGlobalTestEnvironment(new PrivateOdbcIni);

TEST(OdbcFiles, DriversAndTheDataSourcesOfThePrivateIni)
{
    const QStringList drivers = OdbcDriverNames();
    for (const char* name : {"SQLite3", "PostgreSQL Unicode", "FreeTDS", "MDBTools"})
        EXPECT_TRUE(drivers.contains(QLatin1String(name))) << name << " in " << drivers.join(u',').toStdString();
    EXPECT_TRUE(OdbcDataSourceNames().contains(QStringLiteral("LumariItems")));
}

TEST(OdbcFiles, AdoStringsReachADataSourceAndADriver)
{
    for (const QString& text : {QStringLiteral("DSN=LumariItems;Persist Security Info=True"),
                                QStringLiteral("Provider=MSDASQL.1;Data Source=LumariItems;Persist Security Info=True"),
                                QString(QStringLiteral("Driver={SQLite3};Database=") + PrivateOdbcIni::DatabaseFile()
                                        + QStringLiteral(";Persist Security Info=True"))}) {
        TConnectionADO ado;
        ado.SetConnectionString(text);
        ASSERT_NO_THROW(ado.Connect()) << text.toStdString();
        std::unique_ptr<TDataSet> q(ado.OpenQuery(nullptr, QStringLiteral("select name from items where id = :Id"), nullptr));
        TLumariParams params;
        AddLumariParam(params, QStringLiteral("id"), 2);
        ado.AssignParams(q.get(), &params);
        q->Open();
        EXPECT_EQ(q->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("Ink"));
        q->Close();
        ado.Disconnect();
    }
}

TEST(OdbcFiles, AdoAsksForALoginUnlessTheStringKeepsItAndCancelIsAnError)
{
    lm::test::ScriptedLogin login;
    TConnectionADO ado;
    ado.SetConnectionString(QStringLiteral("DSN=LumariItems;UID=clerk"));
    login.Accept(QStringLiteral("clerk"), QStringLiteral("x"));
    ado.Connect();
    ASSERT_EQ(login.Asked.size(), 1u);
    EXPECT_EQ(login.Asked[0].UserName, QStringLiteral("clerk"));
    EXPECT_TRUE(ado.GetConnected());
    ado.Disconnect();

    login.Cancel();
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { ado.Connect(); }), QStringLiteral("Login cancelled"));
    EXPECT_FALSE(ado.GetConnected());

    ado.SetConnectionString(QStringLiteral("DSN=LumariItems;Persist Security Info=true"));
    ado.Connect();
    EXPECT_EQ(login.Asked.size(), 2u);
}

TEST(OdbcFiles, AccessFilesThatCannotBeOpenedAreNamedAndExcelFilesSayWhy)
{
    QTemporaryDir dir;
    const QString notMdb = dir.filePath(QStringLiteral("notes.mdb"));
    QFile f(notMdb);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an Access database");
    f.close();
    for (const QString& file : {dir.filePath(QStringLiteral("missing.mdb")), notMdb}) {
        TConnectionMDBXLS access;
        access.SetFileName(file);
        const QString message = MessageOf<EDatabaseError>([&] { access.Connect(); });
        EXPECT_TRUE(message.endsWith(u'(' + file + u')')) << message.toStdString();
        EXPECT_FALSE(access.GetConnected());
    }
    TConnectionMDBXLS excel;
    excel.SetFileName(QStringLiteral("%ReportFolder%\\stock.xlsx"));
    excel.OnPrepareText = [](TConnection*, QString& text) { text.replace(QStringLiteral("%ReportFolder%"), QStringLiteral("/r")); };
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { excel.Connect(); }),
              QStringLiteral("Excel files can't be opened on this system: no ODBC driver for Excel is available (/r\\stock.xlsx)."));
}

} // namespace odbc_files
