// The text-file connection: its tables and their datasets, queries with
// typed columns, and statements and posts that change a table and write its
// file at once, keeping the lines they did not change.

#include "tests/data/connections/files/FileFolder.h"

#include "data/connections/filesql/FileSqlQuery.h"
#include "data/connections/txt/ConnectionTXT.h"
#include "platform/classes/Strings.h"
#include "platform/dataset/Field.h"
#include "platform/values/FormatSettings.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>

namespace txt_connection {

using lm::test::TFileFolder;

TTxtTable* AddTable(TConnectionTXT& c, const QString& file, QChar delimiter,
                    const std::vector<std::tuple<QString, TTxtDataType, int>>& fields, bool header = true)
{
    TTxtTable* table = c.Tables()->Add();
    table->SetFileName(file);
    table->SetDelimiter(delimiter);
    table->SetOptions(header ? tfoHeader : 0u);
    table->SetDateFormat(QStringLiteral("dd.mm.yyyy"));
    table->SetTimeFormat(QStringLiteral("hh:nn:ss"));
    table->SetFloatFormat(QStringLiteral("0.00"));
    table->SetDecimalSeparator(u'.');
    table->SetBoolTrue(QStringLiteral("Y"));
    table->SetBoolFalse(QStringLiteral("N"));
    for (const auto& [name, type, size] : fields)
        table->Fields()->AddField(name, type, size);
    return table;
}

std::unique_ptr<TDataSet> Query(TConnection& c, const QString& sql, const TLumariParams* params = nullptr)
{
    std::unique_ptr<TDataSet> ds(c.OpenQuery(nullptr, sql, params));
    ds->Open();
    return ds;
}

QStringList Column(TDataSet& ds, const QString& field)
{
    QStringList values;
    for (ds.First(); !ds.Eof(); ds.Next())
        values << ds.FieldByName(field)->AsString();
    return values;
}

class TxtConnection : public ::testing::Test
{
protected:
    TFileFolder Folder;
    TConnectionTXT Connection;
    FormatSettingsScope Locale{TFormatSettings::Default()};

    void SetUp() override
    {
        Connection.SetDatabase(Folder.Path());
        Folder.Write(QStringLiteral("cust.txt"), "ID;Name\r\n1;Ann\r\n2;Bob\r\n");
        AddTable(Connection, QStringLiteral("cust.txt"), u';',
                 {{QStringLiteral("ID"), tdtInteger, 10}, {QStringLiteral("Name"), tdtString, 20}});
        Connection.Connect();
    }
};

TEST_F(TxtConnection, AStatementWritesTheChangedTableAtOnce)
{
    EXPECT_EQ(Connection.ExecSQL(QStringLiteral("UPDATE [cust] SET Name = 'Zed' WHERE ID = 1"), nullptr), 1);
    EXPECT_EQ(Folder.Read(QStringLiteral("cust.txt")), QByteArray("ID;Name\r\n1;Zed\r\n2;Bob\r\n"));

    struct Case
    {
        const char* Sql;
        int Rows;
        QByteArray File;
    };
    const Case cases[] = {
        {"INSERT INTO [cust] (ID, Name) VALUES (3, 'Cid')", 1, "ID;Name\r\n1;Zed\r\n2;Bob\r\n3;Cid\r\n"},
        {"DELETE FROM [cust] WHERE ID = 2", 1, "ID;Name\r\n1;Zed\r\n3;Cid\r\n"},
        {"UPDATE [cust] SET ID = ID + 10", 2, "ID;Name\r\n11;Zed\r\n13;Cid\r\n"},
        {"INSERT INTO cust SELECT ID + 1, Name || '2' FROM cust", 2, "ID;Name\r\n11;Zed\r\n13;Cid\r\n12;Zed2\r\n14;Cid2\r\n"},
        {"DELETE FROM [cust]", 4, "ID;Name\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Connection.ExecSQL(QString::fromLatin1(c.Sql), nullptr), c.Rows) << c.Sql;
        EXPECT_EQ(Folder.Read(QStringLiteral("cust.txt")), c.File) << c.Sql;
    }
    // A new connection reads what the statements left.
    TConnectionTXT other;
    other.Assign(&Connection);
    EXPECT_EQ(Query(other, QStringLiteral("SELECT COUNT(*) FROM cust"))->Fields()[0]->AsInteger(), 0);
}

TEST_F(TxtConnection, LinesAStatementDidNotChangeStayAsTheyWere)
{
    Folder.Write(QStringLiteral("cust.txt"), "ID;Name\r\n 1 ;  Ann  \n2;Bob\r\n");
    Connection.Disconnect();
    EXPECT_EQ(Connection.ExecSQL(QStringLiteral("UPDATE cust SET Name = 'B' WHERE ID = 2"), nullptr), 1);
    EXPECT_EQ(Folder.Read(QStringLiteral("cust.txt")), QByteArray("ID;Name\r\n 1 ;  Ann  \r\n2;B\r\n"));
}

TEST_F(TxtConnection, PostsThroughAQueryWriteTheFile)
{
    std::unique_ptr<TDataSet> ds = Query(Connection, QStringLiteral("SELECT Name AS N, ID FROM [cust] ORDER BY ID DESC"));
    ASSERT_TRUE(ds->CanModify());
    ds->First();
    ds->Edit();
    ds->FieldByName(QStringLiteral("N"))->SetAsString(QStringLiteral("Bea"));
    ds->Post();
    EXPECT_EQ(Folder.Read(QStringLiteral("cust.txt")), QByteArray("ID;Name\r\n1;Ann\r\n2;Bea\r\n"));
    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(7);
    ds->FieldByName(QStringLiteral("N"))->SetAsString(QStringLiteral("New"));
    ds->Post();
    EXPECT_EQ(Folder.Read(QStringLiteral("cust.txt")), QByteArray("ID;Name\r\n1;Ann\r\n2;Bea\r\n7;New\r\n"));
    ds->Last();
    ds->Delete();
    EXPECT_EQ(Folder.Read(QStringLiteral("cust.txt")), QByteArray("ID;Name\r\n1;Ann\r\n2;Bea\r\n"));

    // Queries that are not one table's columns cannot be edited.
    for (const char* sql : {"SELECT ID, Name || '!' FROM cust", "SELECT COUNT(*) FROM cust",
                            "SELECT a.ID, b.Name FROM cust a, cust b", "SELECT ID, ID AS Again FROM cust"})
        EXPECT_FALSE(Query(Connection, QString::fromLatin1(sql))->CanModify()) << sql;
}

TEST_F(TxtConnection, AChangeTheFileCannotTakeLeavesFileAndQueriesAsTheyWere)
{
    try {
        Connection.ExecSQL(QStringLiteral("UPDATE cust SET ID = 'many' WHERE ID = 1"), nullptr);
        ADD_FAILURE() << "written";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("many"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Folder.Read(QStringLiteral("cust.txt")), QByteArray("ID;Name\r\n1;Ann\r\n2;Bob\r\n"));
    EXPECT_EQ(Column(*Query(Connection, QStringLiteral("SELECT ID FROM cust ORDER BY ID")), QStringLiteral("ID")),
              (QStringList{"1", "2"}));
    // A statement SQLite refuses changes nothing either.
    EXPECT_THROW(Connection.ExecSQL(QStringLiteral("UPDATE nothere SET a = 1"), nullptr), Exception);
    EXPECT_EQ(Connection.ExecSQL(QStringLiteral("UPDATE cust SET Name = 'Al' WHERE ID = 1"), nullptr), 1);
    EXPECT_EQ(Folder.Read(QStringLiteral("cust.txt")), QByteArray("ID;Name\r\n1;Al\r\n2;Bob\r\n"));
}

TEST_F(TxtConnection, QueryDatasetsOutliveTheirConnectionReadOnly)
{
    auto connection = std::make_unique<TConnectionTXT>();
    connection->Assign(&Connection);
    std::unique_ptr<TDataSet> kept = Query(*connection, QStringLiteral("SELECT * FROM cust"));
    connection->Disconnect();
    EXPECT_TRUE(kept->Active());
    EXPECT_FALSE(kept->CanModify());
    EXPECT_EQ(Column(*kept, QStringLiteral("Name")), (QStringList{"Ann", "Bob"}));
    // Re-opened through the connection it moves to the new engine.
    Folder.Write(QStringLiteral("cust.txt"), "ID;Name\r\n5;Eve\r\n");
    connection->ReopenQuery(kept.get(), QStringLiteral("SELECT * FROM cust"), nullptr, nullptr);
    EXPECT_EQ(Column(*kept, QStringLiteral("Name")), (QStringList{"Eve"}));
    EXPECT_TRUE(kept->CanModify());
    // The connection may go first, or the dataset.
    connection.reset();
    EXPECT_EQ(Column(*kept, QStringLiteral("Name")), (QStringList{"Eve"}));
    kept.reset();
    std::unique_ptr<TDataSet> second = Query(Connection, QStringLiteral("SELECT * FROM cust"));
    second.reset();
}

TEST_F(TxtConnection, ColumnsAreTypedFromTheFieldsAndParametersBindAsValues)
{
    Folder.Write(QStringLiteral("sales.csv"),
                 "31.12.2023,08:15:00,12.50,Y,2.5,\"Ann, Ltd\",7\r\n01.01.2024,,3.25,N,,Bob,8\r\n");
    TTxtTable* sales = AddTable(Connection, QStringLiteral("sales.csv"), u',',
                                {{QStringLiteral("Day"), tdtDate, 10},
                                 {QStringLiteral("At"), tdtTime, 8},
                                 {QStringLiteral("Amount"), tdtCurrency, 10},
                                 {QStringLiteral("Paid"), tdtBool, 1},
                                 {QStringLiteral("Rate"), tdtFloat, 10},
                                 {QStringLiteral("Who"), tdtString, 20},
                                 {QStringLiteral("Qty"), tdtInteger, 5}},
                                false);
    sales->SetCsvFormat(true);
    TLumariParams params;
    AddLumariParam(params, QStringLiteral("Since"), Variant::fromDate(EncodeDate(2023, 12, 31)));
    std::unique_ptr<TDataSet> ds =
        Query(Connection, QStringLiteral("SELECT * FROM [sales] WHERE Day >= :Since ORDER BY Day"), &params);
    const std::pair<const char*, TFieldType> types[] = {{"Day", ftDate},  {"At", ftTime},   {"Amount", ftBCD},
                                                        {"Paid", ftBoolean}, {"Rate", ftFloat}, {"Who", ftString},
                                                        {"Qty", ftInteger}};
    for (const auto& [name, type] : types)
        EXPECT_EQ(ds->FieldByName(QString::fromLatin1(name))->DataType(), type) << name;
    ASSERT_EQ(ds->RecordCount(), 2);
    ds->First();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Day"))->AsDateTime(), EncodeDate(2023, 12, 31));
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("At"))->AsDateTime(), EncodeTime(8, 15, 0, 0));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Amount"))->AsCurrency(), Currency::fromScaled(125000));
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("Paid"))->AsBoolean());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Who"))->AsString(), QStringLiteral("Ann, Ltd"));
    ds->Next();
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("At"))->IsNull());
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("Rate"))->IsNull());
    EXPECT_FALSE(ds->FieldByName(QStringLiteral("Paid"))->AsBoolean());

    // Written back in the table's own formats.
    EXPECT_EQ(Connection.ExecSQL(QStringLiteral("UPDATE sales SET Qty = Qty * 2, Day = :Since, Rate = 0.126 "
                                                "WHERE Who = 'Bob'"),
                                 &params),
              1);
    EXPECT_EQ(Folder.Read(QStringLiteral("sales.csv")),
              QByteArray("31.12.2023,08:15:00,12.50,Y,2.5,\"Ann, Ltd\",7\r\n31.12.2023,,3.25,N,0.13,Bob,16\r\n"));
}

TEST_F(TxtConnection, TablesAndTheirDatasets)
{
    TTxtTable* csv = AddTable(Connection, QStringLiteral("Cust.csv"), u',', {{QStringLiteral("X"), tdtString, 3}});
    EXPECT_EQ(Connection.Tables()->FindTable(QStringLiteral("CUST"))->FileName(), QStringLiteral("cust.txt"));
    try {
        Connection.Tables()->FindTable(QStringLiteral("none"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Table none doesn't exists."));
    }
    // Every setting reaches the dataset; TrimStrings adds its option.
    csv->SetFileName(QStringLiteral("sub\\Cust.csv"));
    csv->SetFileType(tftFixed);
    csv->SetCsvFormat(true);
    csv->SetTrimStrings(true);
    csv->SetThousandSeparator(u'\'');
    csv->SetDecimalSeparator(u',');
    csv->SetEmptyDate(QStringLiteral("00.00.0000"));
    csv->SetEmptyTime(QStringLiteral("--"));
    TConnectionTXT copy;
    copy.Assign(&Connection);
    std::unique_ptr<TDataSet> table(copy.OpenTable(nullptr, QStringLiteral("cust")));
    EXPECT_FALSE(table->Active());
    auto* ds = ObjectCast<TvxTxtDataset>(table.get());
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->FileName(), Folder.Path() + QStringLiteral("/cust.txt"));
    EXPECT_TRUE(ds->AutoSave());
    EXPECT_EQ(ds->Delimiter(), QChar(u';'));
    table.reset(copy.OpenTable(nullptr, QStringLiteral("cust")));
    std::unique_ptr<TDataSet> second(Connection.OpenTable(nullptr, QStringLiteral("Cust")));
    EXPECT_EQ(ObjectCast<TvxTxtDataset>(second.get())->FileName(), Folder.Path() + QStringLiteral("/cust.txt"));
    Connection.Tables()->Delete(0);
    std::unique_ptr<TDataSet> other(Connection.OpenTable(nullptr, QStringLiteral("cust")));
    ds = ObjectCast<TvxTxtDataset>(other.get());
    EXPECT_EQ(ds->FileName(), Folder.Path() + QStringLiteral("/sub/Cust.csv"));
    EXPECT_EQ(ds->FileType(), tftFixed);
    EXPECT_EQ(ds->Delimiter(), QChar(u','));
    EXPECT_TRUE(ds->CsvFormat());
    EXPECT_EQ(ds->Options(), unsigned(tfoHeader | tfoTrimStrFields));
    EXPECT_EQ(ds->ThousandSeparator(), QChar(u'\''));
    EXPECT_EQ(ds->DecimalSeparator(), QChar(u','));
    EXPECT_EQ(ds->FloatFormat(), QStringLiteral("0.00"));
    EXPECT_EQ(ds->DateFormat(), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(ds->TimeFormat(), QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(ds->EmptyDate(), QStringLiteral("00.00.0000"));
    EXPECT_EQ(ds->EmptyTime(), QStringLiteral("--"));
    EXPECT_EQ(ds->BoolTrue(), QStringLiteral("Y"));
    EXPECT_EQ(ds->BoolFalse(), QStringLiteral("N"));
    EXPECT_EQ(ds->CurrencyFormat(), QStringLiteral("#0.00##"));
    EXPECT_EQ(ds->TxtFields()->Count(), 1);

    TStringList fields;
    Connection.GetFieldNames(QStringLiteral("cust"), fields);
    EXPECT_EQ(fields.Text(), QStringLiteral("X\r\n"));
    TStringList description;
    Connection.GetDescription(description);
    EXPECT_EQ(description.Text(), QStringLiteral("Database: ") + Folder.Path() + QStringLiteral("\r\n"));
    EXPECT_EQ(Connection.GetTypeName(), QStringLiteral("Txt Files"));
}

TEST_F(TxtConnection, MissingFoldersFilesAndTablesAreReported)
{
    TConnectionTXT missing;
    missing.SetDatabase(Folder.FilePath(QStringLiteral("none")));
    try {
        missing.Connect();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), Folder.FilePath(QStringLiteral("none")) + QStringLiteral(" doesn't exists."));
    }
    EXPECT_FALSE(missing.GetConnected());
    AddTable(Connection, QStringLiteral("gone.txt"), u';', {{QStringLiteral("A"), tdtString, 5}});
    try {
        Query(Connection, QStringLiteral("SELECT * FROM gone"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("doesn't exists."))) << e.Message().toStdString();
    }
    // The other tables still answer.
    EXPECT_EQ(Query(Connection, QStringLiteral("SELECT * FROM cust"))->RecordCount(), 2);
    EXPECT_THROW(Query(Connection, QStringLiteral("SELECT * FROM nothere")), Exception);
    TLumariParams key;
    AddLumariParam(key, QStringLiteral("ID"), 2);
    Variant value;
    Connection.LookupValue(QStringLiteral("select * from cust"), QStringLiteral("ID"), QStringLiteral("Name"), &key, value);
    EXPECT_EQ(value.toString(), QStringLiteral("Bob"));
    AddLumariParam(key, QStringLiteral("ID"), 9);
    Connection.LookupValue(QStringLiteral("select * from cust"), QStringLiteral("ID"), QStringLiteral("Name"), &key, value);
    EXPECT_TRUE(value.isNull());
}

} // namespace txt_connection

namespace txt_connection {

// LOOKUP makes a new connection for each value: those connections share one
// engine of their tables, which still sees a file changed between lookups
// and never changes a table.
TEST_F(TxtConnection, AReportQueryNeverChangesATableOrItsFile)
{
    const QByteArray file = Folder.Read(QStringLiteral("cust.txt"));
    const char* statements[] = {
        "/* x */ delete from [cust]",
        "with x as (select 1) delete from [cust]",
        "select * from cust; delete from cust",
        "insert into cust values (3, 'Cy')",
        "replace into cust values (1, 'Zed')",
        "update cust set Name = 'Zed'",
        "select * from cust;\n-- a note\nupdate cust set Name = 'Zed'",
        "attach database ':memory:' as other",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        try {
            Query(Connection, QString::fromLatin1(sql));
            ADD_FAILURE() << "ran";
        } catch (const Exception& e) {
        }
        EXPECT_EQ(Folder.Read(QStringLiteral("cust.txt")), file);
        EXPECT_EQ(Query(Connection, QStringLiteral("SELECT * FROM cust"))->RecordCount(), 2);
    }
    // LOOKUP is a report query too, on the connection's engine or the shared one.
    TLumariParams key;
    AddLumariParam(key, QStringLiteral("ID"), 1);
    Variant value;
    for (int engine = 0; engine < 2; ++engine) {
        if (engine == 1)
            Connection.ReleaseEngine();
        EXPECT_THROW(Connection.LookupValue(QStringLiteral("/* x */ delete from cust"), QStringLiteral("ID"),
                                            QStringLiteral("Name"), &key, value),
                     Exception);
        EXPECT_EQ(Folder.Read(QStringLiteral("cust.txt")), file);
    }
    // A single query that reads, a comment and a closing semicolon included, runs.
    EXPECT_EQ(Query(Connection, QStringLiteral("/* all */ SELECT * FROM cust;"))->RecordCount(), 2);
    // Statements run as statements, and OpenQuery without SelectOnly, still write.
    EXPECT_EQ(Connection.ExecSQL(QStringLiteral("UPDATE cust SET Name = 'Zed' WHERE ID = 1"), nullptr), 1);
    Connection.SetSelectOnly(false);
    Query(Connection, QStringLiteral("UPDATE cust SET Name = 'Amy' WHERE ID = 1"));
    EXPECT_EQ(Folder.Read(QStringLiteral("cust.txt")), QByteArray("ID;Name\r\n1;Amy\r\n2;Bob\r\n"));
    // A connection that serves report queries writes nothing, whatever runs on it.
    Connection.SetQueryOnly(true);
    Connection.Connect();
    EXPECT_THROW(Query(Connection, QStringLiteral("UPDATE cust SET Name = 'Eve'")), Exception);
    EXPECT_THROW(Connection.ExecSQL(QStringLiteral("UPDATE cust SET Name = 'Eve'"), nullptr), Exception);
    EXPECT_EQ(Folder.Read(QStringLiteral("cust.txt")), QByteArray("ID;Name\r\n1;Amy\r\n2;Bob\r\n"));
    EXPECT_EQ(Column(*Query(Connection, QStringLiteral("SELECT * FROM cust")), QStringLiteral("Name")),
              (QStringList{"Amy", "Bob"}));
}

TEST_F(TxtConnection, TableFilesOutsideTheFolderOrNotRegularAreRefusedByName)
{
    QDir(Folder.Path()).mkdir(QStringLiteral("sub"));
    Folder.Write(QStringLiteral("sub/in.txt"), "ID;Name\r\n7;Sub\r\n");
    ASSERT_EQ(::system(("mkfifo '" + Folder.FilePath(QStringLiteral("pipe.txt")) + "'").toLocal8Bit().constData()), 0);
    const std::pair<const char*, QString> cases[] = {
        {"../../../../etc/passwd", QStringLiteral("Table file ../../../../etc/passwd must be in the database folder.")},
        {"/etc/group", QStringLiteral("Table file /etc/group must be in the database folder.")},
        {"sub/../../x.txt", QStringLiteral("Table file sub/../../x.txt must be in the database folder.")},
        {"..\\..\\win.txt", QStringLiteral("Table file ..\\..\\win.txt must be in the database folder.")},
        {"pipe.txt", Folder.FilePath(QStringLiteral("pipe.txt")) + QStringLiteral("\" is not a regular file.")},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        TConnectionTXT c;
        c.SetDatabase(Folder.Path());
        TTxtTable* t = AddTable(c, QString::fromLatin1(name), u';', {{QStringLiteral("A"), tdtString, 20}});
        const QString table = t->TableName();
        for (const bool query : {false, true}) {
            try {
                std::unique_ptr<TDataSet> ds(query ? c.OpenQuery(nullptr, "SELECT * FROM [" + table + "]", nullptr)
                                                   : c.OpenTable(nullptr, table));
                ds->Open();
                ADD_FAILURE() << "read";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().contains(message)) << e.Message().toStdString();
            }
        }
    }
    // A folder below the database's is inside it.
    TConnectionTXT c;
    c.SetDatabase(Folder.Path());
    AddTable(c, QStringLiteral("sub/in.txt"), u';', {{QStringLiteral("ID"), tdtInteger, 5}, {QStringLiteral("Name"), tdtString, 20}});
    EXPECT_EQ(Column(*Query(c, QStringLiteral("SELECT * FROM [in]")), QStringLiteral("Name")), QStringList{"Sub"});
}

// A table file that is a link is followed only while it stays inside the
// folder: a link to a file or folder elsewhere is refused like a name that
// climbs out.
TEST_F(TxtConnection, LinksOutOfTheFolderAreRefused)
{
    const QDir root(Folder.Path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("db/sub")));
    Folder.Write(QStringLiteral("secret.txt"), "ID;Name\r\n9;Secret\r\n");
    Folder.Write(QStringLiteral("db/sub/in.txt"), "ID;Name\r\n7;Sub\r\n");
    const auto link = [&](const char* target, const char* name) {
        ASSERT_TRUE(QFile::link(QString::fromLatin1(target), Folder.FilePath(QString::fromLatin1(name))));
    };
    link("../secret.txt", "db/up.txt");
    link("/etc/passwd", "db/passwd.txt");
    link("..", "db/parent");
    link("../missing.txt", "db/dangling.txt");
    link("sub/in.txt", "db/alias.txt");
    link("sub", "db/inner");
    const auto open = [&](const QString& file) {
        TConnectionTXT c;
        c.SetDatabase(Folder.FilePath(QStringLiteral("db")));
        TTxtTable* t = AddTable(c, file, u';', {{QStringLiteral("ID"), tdtInteger, 5}, {QStringLiteral("Name"), tdtString, 20}});
        return Column(*Query(c, "SELECT * FROM [" + t->TableName() + "]"), QStringLiteral("Name"));
    };
    for (const char* name : {"up.txt", "passwd.txt", "parent/secret.txt", "dangling.txt"}) {
        SCOPED_TRACE(name);
        try {
            open(QString::fromLatin1(name));
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Table file %1 must be in the database folder.").arg(QLatin1String(name)));
        }
    }
    // Links that stay inside are read.
    EXPECT_EQ(open(QStringLiteral("alias.txt")), QStringList{"Sub"});
    EXPECT_EQ(open(QStringLiteral("inner/in.txt")), QStringList{"Sub"});
}

TEST_F(TxtConnection, Utf8TablesQueryAsUnicode)
{
    Folder.Write(QStringLiteral("city.txt"), "\xEF\xBB\xBF" + QString::fromUtf8("1;Škofja Loka\r\n2;Київ\r\n").toUtf8());
    AddTable(Connection, QStringLiteral("city.txt"), u';',
             {{QStringLiteral("ID"), tdtInteger, 5}, {QStringLiteral("Name"), tdtString, 20}}, false);
    EXPECT_EQ(Column(*Query(Connection, QStringLiteral("SELECT * FROM city ORDER BY ID")), QStringLiteral("ID")),
              (QStringList{"1", "2"}));
    EXPECT_EQ(Column(*Query(Connection, QString::fromUtf8("SELECT * FROM city WHERE Name = 'Київ'")), QStringLiteral("ID")),
              QStringList{"2"});
    Connection.ExecSQL(QString::fromUtf8("UPDATE city SET Name = 'Αθήνα' WHERE ID = 2"), nullptr);
    EXPECT_EQ(Folder.Read(QStringLiteral("city.txt")),
              "\xEF\xBB\xBF" + QString::fromUtf8("1;Škofja Loka\r\n2;Αθήνα\r\n").toUtf8());
    // A table that names its code page reads the same bytes in it.
    Folder.Write(QStringLiteral("named.txt"), QString::fromUtf8("1;Škofja\r\n").toUtf8());
    AddTable(Connection, QStringLiteral("named.txt"), u';',
             {{QStringLiteral("ID"), tdtInteger, 5}, {QStringLiteral("Name"), tdtString, 20}}, false)
        ->SetCodePage(1250);
    Connection.ReleaseEngine();
    EXPECT_EQ(Column(*Query(Connection, QStringLiteral("SELECT * FROM named")), QStringLiteral("Name")),
              QStringList{QString::fromUtf8("Ĺ\u00a0kofja")});
}

TEST(TxtLookups, NewConnectionsSeeTheFilesAsTheyAreNowAndOnlyRead)
{
    TFileFolder folder;
    FormatSettingsScope locale{TFormatSettings::Default()};
    folder.Write(QStringLiteral("cust.txt"), "ID;Name\r\n1;Ann\r\n2;Bob\r\n");
    const auto lookup = [&](int id, const QString& sql = QStringLiteral("select * from cust")) {
        TConnectionTXT c;
        c.SetDatabase(folder.Path());
        AddTable(c, QStringLiteral("cust.txt"), u';',
                 {{QStringLiteral("ID"), tdtInteger, 10}, {QStringLiteral("Name"), tdtString, 20}});
        c.Connect();
        TLumariParams key;
        AddLumariParam(key, QStringLiteral("ID"), id);
        Variant value;
        c.LookupValue(sql, QStringLiteral("ID"), QStringLiteral("Name"), &key, value);
        EXPECT_FALSE(c.HasEngine());
        return value.isNull() ? QStringLiteral("<null>") : value.toString();
    };
    EXPECT_EQ(lookup(2), QStringLiteral("Bob"));
    EXPECT_EQ(lookup(1), QStringLiteral("Ann"));
    folder.Write(QStringLiteral("cust.txt"), "ID;Name\r\n1;Amy\r\n");
    EXPECT_EQ(lookup(1), QStringLiteral("Amy"));
    EXPECT_EQ(lookup(2), QStringLiteral("<null>"));
    EXPECT_THROW(lookup(1, QStringLiteral("delete from cust")), Exception);
    EXPECT_EQ(folder.Read(QStringLiteral("cust.txt")), QByteArray("ID;Name\r\n1;Amy\r\n"));
}

} // namespace txt_connection
