// The XML connection: how records are read from a document (records,
// empty records, nested elements, attributes, separators and masks), its
// table cache, its queries and its errors.

#include "tests/data/connections/files/FileFolder.h"

#include "data/connections/filesql/FileSqlQuery.h"
#include "data/connections/xml/ConnectionXML.h"
#include "data/connections/xml/XmlDom.h"
#include "data/connections/xml/XmlInputGuard.h"
#include "data/connections/xml/XmlTableLoader.h"
#include "platform/classes/Strings.h"
#include "platform/dataset/Field.h"
#include "platform/values/FormatSettings.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <cstdlib>

namespace xml_connection {

using lm::test::TFileFolder;

// Adds a table definition to the connection's table list: the file name is relative to the
// database folder, the record node is the root path plus "/" plus the record element name, and
// every field is added with size 50.
TXmlTable* AddTable(TConnectionXML& c, const QString& file, const QString& root, const QString& record,
                    const std::vector<std::pair<QString, TTxtDataType>>& fields)
{
    TXmlTable* table = c.Tables()->Add();
    table->SetFileName(file);
    table->SetRoot(root);
    table->SetRecordNode(root + u'/' + record);
    for (const auto& [name, type] : fields)
        table->Fields()->AddField(name, type, 50);
    return table;
}

// Every record of a dataset as "field=value" texts joined by "|" (an
// empty text field reads as blanks, trimmed here).
QStringList Records(TDataSet& ds)
{
    QStringList records;
    // The loop moves the dataset's cursor from the first record to the end, so the dataset is left
    // at Eof.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList values;
        for (int i = 0; i < ds.FieldCount(); ++i) {
            TField* f = ds.Fields()[i];
            values << f->FieldName() + u'=' + f->AsString().trimmed();
        }
        records << values.join(u'|');
    }
    return records;
}

// One record's values as the SQL engine takes them, "kind:value" texts
// joined by "|": nothing and texts of blanks alike are NULL.
QString RowText(const std::vector<Variant>& values)
{
    QStringList texts;
    for (const Variant& v : values) {
        // A text holding only spaces, the empty text included, counts as blank because its space
        // count equals its length.
        const bool blank = v.isText() && v.toString().count(u' ') == v.toString().size();
        // Non-NULL values carry their type number, so values equal as text but of different kinds
        // still compare unequal.
        texts << (v.isEmptyOrNull() || blank ? QStringLiteral("NULL") : QString::number(int(v.type())) + u':' + v.toString());
    }
    return texts.join(u'|');
}

// Each test gets a fresh file folder and a connection whose database is that folder.
class XmlConnection : public ::testing::Test
{
protected:
    TFileFolder Folder;
    TConnectionXML Connection;
    void SetUp() override { Connection.SetDatabase(Folder.Path()); }

    // Opens the named table directly, without SQL, and returns its records as Records texts; the
    // dataset is deleted on return.
    QStringList Load(const QString& table)
    {
        std::unique_ptr<TDataSet> ds(Connection.OpenTable(nullptr, table));
        EXPECT_TRUE(ds->Active());
        return Records(*ds);
    }
};

TEST_F(XmlConnection, ChildrenOfTheRootAreRecordsAndOthersEmptyRecords)
{
    // Among the children of b, the comment, both item elements and the other element each give one
    // record, while the whitespace between them gives none; the record match ignores case, so ITEM
    // is read as well.
    Folder.Write(QStringLiteral("items.xml"), R"(<a><b>
        <!-- first a comment -->
        <item><name>one</name><inner><item><name>deep</name></item></inner></item>
        <other><name>not a record</name></other>
        <ITEM><name>two</name><empty/></ITEM>
    </b></a>)");
    AddTable(Connection, QStringLiteral("items.xml"), QStringLiteral("/a/b"), QStringLiteral("item"),
             {{QStringLiteral("name"), tdtString}, {QStringLiteral("empty"), tdtString}});
    // Nested elements are not walked unless nodes are expanded; an empty
    // element gives an empty text.
    EXPECT_EQ(Load(QStringLiteral("items")), (QStringList{"name=|empty=", "name=one|empty=",
                                                          "name=|empty=", "name=two|empty="}));
    // With expansion on, the nested item's name "deep" is read after "one" and replaces it in the
    // first item's record, which is the second record loaded.
    Connection.Tables()->GetItem(0)->SetExpandNodeAsFields(true);
    // Expanded, the nested record's text is walked too and comes last.
    EXPECT_EQ(Load(QStringLiteral("items"))[1], QStringLiteral("name=deep|empty="));
}

TEST_F(XmlConnection, AttributesComeBeforeChildrenSoTheLastValueWins)
{
    Folder.Write(QStringLiteral("people.xml"), R"(<people>
        <person name="attr" city="Ljubljana"><name>child</name><address zip="1000"><street>Main</street></address></person>
        <person name="only"/>
    </people>)");
    TXmlTable* table = AddTable(Connection, QStringLiteral("people.xml"), QStringLiteral("/people"),
                                QStringLiteral("person"),
                                {{QStringLiteral("name"), tdtString}, {QStringLiteral("city"), tdtString},
                                 {QStringLiteral("zip"), tdtString}, {QStringLiteral("street"), tdtString}});
    struct Case
    {
        bool Attributes;
        bool Expand;
        QStringList Expected;
    };
    // The name attribute "attr" is overwritten by the child element "child"; zip, an attribute of
    // the nested address element, is read whenever attributes are fields, but street, a child of
    // address, only once nodes are expanded; the second person's name exists only as an attribute,
    // so it stays empty with attributes off.
    const Case cases[] = {
        {false, false, {"name=child|city=|zip=|street=", "name=|city=|zip=|street="}},
        {true, false, {"name=child|city=Ljubljana|zip=1000|street=", "name=only|city=|zip=|street="}},
        {true, true, {"name=child|city=Ljubljana|zip=1000|street=Main", "name=only|city=|zip=|street="}},
    };
    // The same table is reopened for each case after its flags change, since Load opens it anew.
    for (const Case& c : cases) {
        table->SetAttributesAsFields(c.Attributes);
        table->SetExpandNodeAsFields(c.Expand);
        EXPECT_EQ(Load(QStringLiteral("people")), c.Expected) << c.Attributes << c.Expand;
    }
}

TEST_F(XmlConnection, DatesTimesAndNumbersFollowTheTablesFormats)
{
    // The scope carries format settings where ',' is the decimal separator, '.' the thousands
    // separator and dates are written d.M.yyyy, unlike the file's own numbers and dates.
    FormatSettingsScope locale([] {
        TFormatSettings s = TFormatSettings::Default();
        s.DecimalSeparator = u',';
        s.ThousandSeparator = u'.';
        s.ShortDateFormat = QStringLiteral("d.M.yyyy");
        s.DateSeparator = u'.';
        return s;
    }());
    Folder.Write(QStringLiteral("sales.xml"), R"(<s>
        <r><d>31/12/2023</d><t>08-15-00</t><f>12.5</f><c>1.2345</c></r>
        <r><d></d><t/><f>3.25</f><c>7,1</c></r>
    </s>)");
    TXmlTable* table = AddTable(Connection, QStringLiteral("sales.xml"), QStringLiteral("/s"), QStringLiteral("r"),
                                {{QStringLiteral("d"), tdtDate}, {QStringLiteral("t"), tdtTime},
                                 {QStringLiteral("f"), tdtFloat}, {QStringLiteral("c"), tdtCurrency}});
    // The table's formats are the ones read: in "dd/mm/yyyy" mm is the month and in "hh-nn-ss" nn
    // the minutes, so "31/12/2023" reads as 31 December 2023 and "08-15-00" as 8:15:00.
    table->SetDateFormat(QStringLiteral("dd/mm/yyyy"));
    table->SetTimeFormat(QStringLiteral("hh-nn-ss"));
    std::unique_ptr<TDataSet> ds(Connection.OpenTable(nullptr, QStringLiteral("sales")));
    ds->First();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("d"))->AsDateTime(), EncodeDate(2023, 12, 31));
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("t"))->AsDateTime(), EncodeTime(8, 15, 0, 0));
    // The first number has no "," but a ".": the file writes "." as its
    // decimal point, for every number of the load.
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("f"))->AsFloat(), 12.5);
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("c"))->AsFloat(), 1.2345);
    ds->Next();
    // An empty element and a self-closed one both give NULL for date and time fields.
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("d"))->IsNull());
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("t"))->IsNull());
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("f"))->AsFloat(), 3.25);

    // With both separators set the table's own are read.
    table->SetThousandSeparator(u'.');
    table->SetDecimalSeparator(u',');
    ds.reset(Connection.OpenTable(nullptr, QStringLiteral("sales")));
    ds->First();
    // With '.' as thousands and ',' as decimal, "1.2345" reads as 12345 and "12.5" as 125, while
    // "7,1" in the second record reads as 7.1.
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("c"))->AsFloat(), 12345);
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("f"))->AsFloat(), 125);
    ds->Next();
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("c"))->AsFloat(), 7.1);

    // OpenTable reads the file anew, so the rewritten contents are what is checked; a value with
    // trailing text fails the whole open with a message naming the value and the field.
    Folder.Write(QStringLiteral("sales.xml"), "<s><r><f>12 kg</f></r></s>");
    try {
        ds.reset(Connection.OpenTable(nullptr, QStringLiteral("sales")));
        ADD_FAILURE() << "read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'12 kg' is not a valid number in field f."));
    }
    // A date that does not match the table's dd/mm/yyyy format fails the open as well.
    Folder.Write(QStringLiteral("sales.xml"), "<s><r><d>2023-12-31</d></r></s>");
    EXPECT_THROW(ds.reset(Connection.OpenTable(nullptr, QStringLiteral("sales"))), Exception);
}

TEST_F(XmlConnection, ErrorsNameWhatIsMissing)
{
    Folder.Write(QStringLiteral("t.xml"), "<a><b/></a>");
    // The first table names a root that is not in t.xml, the second a file that does not exist.
    AddTable(Connection, QStringLiteral("t.xml"), QStringLiteral("/a/c"), QStringLiteral("x"), {});
    AddTable(Connection, QStringLiteral("gone.xml"), QStringLiteral("/a"), QStringLiteral("b"), {});
    const QString path = Folder.FilePath(QStringLiteral("t.xml"));
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("t"), QStringLiteral("Root node /a/c not found in ") + path + u'.'},
        {QStringLiteral("nothere"), QStringLiteral("Table nothere doesn't exists.")},
        {QStringLiteral("gone"), QStringLiteral("Cannot open file \"") + Folder.FilePath(QStringLiteral("gone.xml"))},
    };
    // Only the start of each message is compared, so the wording up to there, "doesn't exists"
    // included, must stay as it is.
    for (const auto& [table, message] : cases) {
        try {
            std::unique_ptr<TDataSet> ds(Connection.OpenTable(nullptr, table));
            ADD_FAILURE() << table.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(message)) << e.Message().toStdString();
        }
    }
    // A connection whose database folder does not exist reports not connected and throws on
    // Connect, while the fixture's connection reports connected at the end.
    TConnectionXML missing;
    missing.SetDatabase(Folder.FilePath(QStringLiteral("none")));
    EXPECT_FALSE(missing.GetConnected());
    try {
        missing.Connect();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), Folder.FilePath(QStringLiteral("none")) + QStringLiteral(" doesn't exists."));
    }
    EXPECT_TRUE(Connection.GetConnected());
}

TEST_F(XmlConnection, QueriesSeeTheFirstLoadForTheConnectionsLife)
{
    Folder.Write(QStringLiteral("cust.xml"), "<c><r id='1' name='Ann'/><r id='2' name='Bob'/></c>");
    TXmlTable* table = AddTable(Connection, QStringLiteral("cust.xml"), QStringLiteral("/c"), QStringLiteral("r"),
                                {{QStringLiteral("id"), tdtInteger}, {QStringLiteral("name"), tdtString}});
    table->SetAttributesAsFields(true);
    // The query takes :From as a parameter, here 1, so both records pass the id filter and come
    // sorted by id.
    const auto names = [](TConnection& c) {
        TLumariParams params;
        AddLumariParam(params, QStringLiteral("From"), 1);
        std::unique_ptr<TDataSet> ds(
            c.OpenQuery(nullptr, QStringLiteral("SELECT name FROM [cust] WHERE id >= :From ORDER BY id"), &params));
        ds->Open();
        QStringList result;
        for (ds->First(); !ds->Eof(); ds->Next())
            result << ds->Fields()[0]->AsString();
        return result;
    };
    EXPECT_EQ(names(Connection), (QStringList{"Ann", "Bob"}));
    // The file is rewritten, yet the same connection still returns Ann and Bob, and still does
    // after Disconnect; a new connection given the same settings through Assign reads the file
    // afresh and finds only Zed.
    Folder.Write(QStringLiteral("cust.xml"), "<c><r id='1' name='Zed'/></c>");
    EXPECT_EQ(names(Connection), (QStringList{"Ann", "Bob"}));
    Connection.Disconnect();
    EXPECT_EQ(names(Connection), (QStringList{"Ann", "Bob"}));
    TConnectionXML fresh;
    fresh.Assign(&Connection);
    EXPECT_EQ(names(fresh), (QStringList{"Zed"}));

    // Typed columns, lookups, and nothing is ever written.
    std::unique_ptr<TDataSet> ds(Connection.OpenQuery(nullptr, QStringLiteral("SELECT * FROM [cust]"), nullptr));
    ds->Open();
    // Query columns take the types of the table definition, so id comes back as an integer field.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("id"))->DataType(), ftInteger);
    EXPECT_FALSE(ds->CanModify());
    TLumariParams key;
    AddLumariParam(key, QStringLiteral("id"), 2);
    Variant value;
    // LookupValue finds the record whose id equals the key parameter 2 and gives its name.
    Connection.LookupValue(QStringLiteral("select * from [cust] where 1 = 1"), QStringLiteral("id"),
                           QStringLiteral("name"), &key, value);
    EXPECT_EQ(value.toString(), QStringLiteral("Bob"));
    // ExecSQL returns -1 for a statement that changes data, OpenQuery throws for one even with a
    // leading space and lower case, and the file's bytes stay as written.
    EXPECT_EQ(Connection.ExecSQL(QStringLiteral("DELETE FROM [cust]"), nullptr), -1);
    EXPECT_THROW(Connection.OpenQuery(nullptr, QStringLiteral(" delete from [cust]"), nullptr), Exception);
    EXPECT_EQ(Folder.Read(QStringLiteral("cust.xml")), QByteArray("<c><r id='1' name='Zed'/></c>"));
}

TEST_F(XmlConnection, TextsAndTablesOfTheKind)
{
    AddTable(Connection, QStringLiteral("a.xml"), QStringLiteral("/r"), QStringLiteral("x"),
             {{QStringLiteral("one"), tdtString}, {QStringLiteral("two"), tdtInteger}});
    // The second table's file sits in a subfolder written with a backslash.
    AddTable(Connection, QStringLiteral("sub\\B.xml"), QStringLiteral("/r"), QStringLiteral("x"), {});
    Folder.Write(QStringLiteral("a.xml"), "<r/>");
    TStringList names;
    Connection.GetTableNames(names);
    // Table names are the file names without folder and extension, "sub\\B.xml" giving B, and each
    // line of the list text ends in CRLF.
    EXPECT_EQ(names.Text(), QStringLiteral("a\r\nB\r\n"));
    TStringList fields;
    // The field lookup finds table a under the name A, so table names are matched without regard
    // to case.
    Connection.GetFieldNames(QStringLiteral("A"), fields);
    EXPECT_EQ(fields.Text(), QStringLiteral("one\r\ntwo\r\n"));
    TStringList description;
    Connection.SetDatabase(QStringLiteral("%ReportFolder%\\xml"));
    // The description shows the database text as set, with its macro unexpanded.
    Connection.GetDescription(description);
    EXPECT_EQ(description.Text(), QStringLiteral("Database: %ReportFolder%\\xml\r\n"));
    // OnPrepareText expands the macro when a file path is built: the database becomes /r/xml,
    // backslashes turn into '/', and sub\B.xml lands at /r/xml/sub/B.xml, while GetSummary still
    // returns the unprepared text.
    Connection.OnPrepareText = [](TConnection*, QString& text) { text.replace(QStringLiteral("%ReportFolder%"), QStringLiteral("/r")); };
    EXPECT_EQ(Connection.TableFilePath(QStringLiteral("sub\\B.xml")), QStringLiteral("/r/xml/sub/B.xml"));
    EXPECT_EQ(Connection.GetSummary(), QStringLiteral("%ReportFolder%\\xml"));
    EXPECT_EQ(Connection.GetPreviewSQL(QStringLiteral("a")), QStringLiteral("SELECT * FROM [a]"));
    EXPECT_EQ(Connection.GetTypeName(), QStringLiteral("XML"));
    EXPECT_TRUE(Connection.UsesTableDefinitions());
    EXPECT_FALSE(Connection.UsesSQLDatabase());
    EXPECT_FALSE(Connection.SupportsTransactions());
    // Importing a table into this connection throws.
    EXPECT_THROW(Connection.ImportTable(nullptr, QStringLiteral("a"), {}, {}, {}), Exception);
}

// The records a file gives when read as a stream and when read into a
// document first: the same, node kind by node kind.
TEST_F(XmlConnection, AStreamGivesTheRecordsOfTheDocument)
{
    // Each case is one XML text read two ways, with Records the count the document route must
    // give.
    struct Case
    {
        const char* Name;
        QByteArray Xml;
        const char* Root;
        bool Attributes;
        bool Expand;
        int Records;   // how many the document gives
    };
    // In the first case the root o has seven children that are not whitespace only, each a record:
    // the comment, r, the text, x, the CDATA section, the processing instruction and R; the
    // deeper-root case reads only the first list, not LIST, and the last case gives five records
    // from three texts and two r elements.
    const Case cases[] = {
        {"comments, text, CDATA and other elements among the records",
         "<?xml version=\"1.0\"?><!-- top --><o><!-- c --><r id=\"1\"><n>A</n></r>text<x><n>B</n></x>"
         "<![CDATA[cd]]><?pi d?><R id=\"2\"><n> <![CDATA[C]]> <![CDATA[D]]> </n></R>  \n  </o>",
         "/o", true, false, 7},
        {"nested elements expanded, attributes of every level",
         "<o><r id=\"1\"><a k=\"x\"><n>N1</n><b><city>Kyiv</city></b></a><n>N2</n></r><r><a><n>only</n></a></r></o>", "/o",
         true, true, 2},
        {"nested elements not expanded", "<o><r id=\"1\"><a k=\"x\"><n>N1</n></a><n>N2</n></r></o>", "/o", true, false, 1},
        {"mixed content is no text element",
         "<o><r><n>a<!-- c -->b</n><k>t<i/>u</k><city>x&amp;y&#65;</city></r></o>", "/o", false, true, 1},
        {"a deeper root, the first of its name, case ignored",
         "<top><list><r><n>no</n></r></list><LIST><r><n>later</n></r></LIST></top>", "/TOP/list", false, false, 1},
        {"records named like the record inside other records are not records",
         "<o><r><n>1</n><r><n>2</n></r></r></o>", "/o", false, true, 1},
        {"an empty root", "<o/>", "/o", false, false, 0},
        {"text right before records", "<o>a<r><n>1</n></r>b<r><n>2</n></r>c</o>", "/o", false, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXmlTable table;
        table.SetRoot(QString::fromLatin1(c.Root));
        table.SetRecordNode(table.Root() + QStringLiteral("/r"));
        table.SetAttributesAsFields(c.Attributes);
        table.SetExpandNodeAsFields(c.Expand);
        // Every case reads the same four string fields of size 20, whether or not its XML holds
        // them.
        for (const char* name : {"id", "n", "k", "city"})
            table.Fields()->AddField(QString::fromLatin1(name), tdtString, 20);
        TXmlDomDocument document;
        document.LoadFromBytes(c.Xml);
        // The document route: the whole text is parsed into a TXmlDomDocument first and
        // LoadXmlTable builds a dataset from it.
        std::unique_ptr<TvxTxtDataset> fromDocument = LoadXmlTable(table, document, QStringLiteral("t.xml"), nullptr);
        EXPECT_EQ(fromDocument->RecordCount(), c.Records);
        // The stream hands on each record's values as the document's dataset reads them.
        QStringList read;
        // ReadAllValues hands each record's values to the callback in record order, and RowText
        // turns them into comparable texts.
        fromDocument->ReadAllValues([&](const std::vector<Variant>& values) { read << RowText(values); });
        QStringList streamed;
        // The stream route: StreamXmlBytes reads the raw bytes and calls back once per record, and
        // the test requires the same texts in the same order as the document route.
        StreamXmlBytes(table, c.Xml, QStringLiteral("t.xml"),
                       [&](const std::vector<Variant>& values) { streamed << RowText(values); });
        EXPECT_EQ(streamed, read);
    }
}

TEST_F(XmlConnection, TextOutsideTheCodePageStaysUnicode)
{
    const QString text = QString::fromUtf8("Київ Αθήνα Škofja");
    Folder.Write(QStringLiteral("u.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><o><r><n>" + text.toUtf8() + "</n></r></o>");
    // Declared in UTF-16: read in that encoding.
    QByteArray wide("\xFF\xFE");
    // The UTF-16 file is FF FE followed by the in-memory UTF-16 code units of the text, two bytes
    // each.
    const QString wideText = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><o><r><n>") + text
        + QStringLiteral("</n></r></o>");
    wide.append(reinterpret_cast<const char*>(wideText.utf16()), wideText.size() * 2);
    Folder.Write(QStringLiteral("w.xml"), wide);
    AddTable(Connection, QStringLiteral("u.xml"), QStringLiteral("/o"), QStringLiteral("r"), {{QStringLiteral("n"), tdtString}});
    AddTable(Connection, QStringLiteral("w.xml"), QStringLiteral("/o"), QStringLiteral("r"), {{QStringLiteral("n"), tdtString}});
    // Both files must give the text unchanged through OpenTable and through a LIKE query on the
    // Greek word.
    for (const QString& name : {QStringLiteral("u"), QStringLiteral("w")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Load(name), QStringList{QStringLiteral("n=") + text});
        std::unique_ptr<TDataSet> q(Connection.OpenQuery(nullptr, QStringLiteral("SELECT n FROM [") + name
                                                                       + QStringLiteral("] WHERE n LIKE '%Αθήνα%'"), nullptr));
        q->Open();
        ASSERT_FALSE(q->IsEmpty());
        EXPECT_EQ(q->Fields()[0]->AsString(), text);
    }
}

TEST_F(XmlConnection, HostileFilesAreRefusedEarlyWithTheirReason)
{
    // One entity of 10,000 characters referenced 1,000 times: 10 million
    // characters from a file of a few kilobytes.
    QByteArray expansion = "<!DOCTYPE o [<!ENTITY e \"" + QByteArray(10000, 'x') + "\">]><o><r><n>";
    for (int i = 0; i < 1000; ++i)
        expansion += "&e;";
    expansion += "</n></r></o>";
    // A few references of it are fine.
    const QByteArray fewReferences = "<!DOCTYPE o [<!ENTITY e \"" + QByteArray(10000, 'x') + "\">]><o><r><n>&e;&e;</n></r></o>";
    // Twenty thousand attributes on one element, twice the limit the refusal message names; the
    // 5,000-attribute element below stays under it and must load.
    QByteArray attributes = "<o><r";
    for (int i = 0; i < 20000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    attributes += "/></o>";
    QByteArray someAttributes = "<o><r";
    for (int i = 0; i < 5000; ++i)
        someAttributes += " a" + QByteArray::number(i) + "=\"1\"";
    someAttributes += " n=\"ok\"/></o>";
    // The refusals cover entity expansion, the attribute count, an entity reference x the file
    // never declares under an external document type, nesting 300 levels deep and a tag left
    // unclosed.
    const std::pair<QByteArray, const char*> refused[] = {
        {expansion, "expand to more than"},
        {attributes, "more than 10000 attributes"},
        {"<!DOCTYPE o SYSTEM \"file:///etc/passwd\"><o><r><n>&x;</n></r></o>", "Entity 'x'"},
        {QByteArray("<o>") + QByteArray("<r>").repeated(300) + QByteArray("</r>").repeated(300) + "</o>", "nested more than"},
        {"<o><r></o>", "(line 1"},
    };
    for (const auto& [xml, reason] : refused) {
        SCOPED_TRACE(reason);
        // Every case gets its own folder and connection, so no table read in an earlier case is
        // reused.
        TFileFolder folder;
        folder.Write(QStringLiteral("h.xml"), xml);
        TConnectionXML c;
        c.SetDatabase(folder.Path());
        AddTable(c, QStringLiteral("h.xml"), QStringLiteral("/o"), QStringLiteral("r"), {{QStringLiteral("n"), tdtString}});
        // Each file is tried through OpenTable, through an SQL query and through a plain document
        // load, and every route must name the reason and the file's path.
        for (int way = 0; way < 3; ++way) {
            try {
                if (way == 0) {
                    std::unique_ptr<TDataSet> ds(c.OpenTable(nullptr, QStringLiteral("h")));
                } else if (way == 1) {
                    std::unique_ptr<TDataSet> q(c.OpenQuery(nullptr, QStringLiteral("SELECT * FROM h"), nullptr));
                    q->Open();
                } else {
                    TXmlDomDocument document;
                    document.LoadFromFile(folder.FilePath(QStringLiteral("h.xml")));
                }
                ADD_FAILURE() << "read, way " << way;
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().contains(QString::fromLatin1(reason))) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(folder.FilePath(QStringLiteral("h.xml")))) << e.Message().toStdString();
            }
        }
    }
    Folder.Write(QStringLiteral("few.xml"), fewReferences);
    Folder.Write(QStringLiteral("some.xml"), someAttributes);
    // The field size becomes 30000, larger than the 20,000 characters the two references expand
    // to.
    AddTable(Connection, QStringLiteral("few.xml"), QStringLiteral("/o"), QStringLiteral("r"), {{QStringLiteral("n"), tdtString}})
        ->Fields()->GetItem(0)->SetSize(30000);
    TXmlTable* some = AddTable(Connection, QStringLiteral("some.xml"), QStringLiteral("/o"), QStringLiteral("r"),
                               {{QStringLiteral("n"), tdtString}});
    some->SetAttributesAsFields(true);
    EXPECT_EQ(Load(QStringLiteral("few")), QStringList{QStringLiteral("n=") + QString(20000, u'x')});
    EXPECT_EQ(Load(QStringLiteral("some")), QStringList{QStringLiteral("n=ok")});
}

TEST_F(XmlConnection, ElementsOfManyAttributesAreReadInTimeLinearInTheirNumber)
{
    // 200 elements of 9,999 attributes; a1 and a9998 fill fields, a5 is
    // written in single quotes around a double quote.
    QByteArray element = "<r";
    // Attribute a5 is written in single quotes and holds a double quote; every other attribute i
    // has the value i.
    for (int i = 0; i < 9999; ++i)
        element += i == 5 ? QByteArray(" a5='say \"hi\"'") : " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    element += "/>";
    const QByteArray xml = "<o>" + element.repeated(200) + "</o>";
    // 200 × 9999 = 1,999,800 attributes in all, so the bound below allows at most 3,999,600 name
    // comparisons.
    const qint64 attributes = 200 * 9999;
    // The reader sees only what fills fields: names are compared a bounded
    // number of times per attribute, not once per pair in an element. The
    // bytes come in chunks that end inside elements and inside values.
    TXmlInputGuard guard(QStringLiteral("a.xml"), xml.size());
    // The filter decides which attributes the guard passes on; only the names a1 and A9998 are
    // kept.
    guard.SetAttributeFilter([](QByteArrayView name) { return name == "a1" || name == "A9998"; });
    QByteArray handedOn;
    // The input goes through Pass in slices of 65521 bytes, the last one shorter, and Flush
    // returns whatever the guard still holds.
    for (qsizetype at = 0; at < xml.size(); at += 65521)
        handedOn += guard.Pass(QByteArrayView(xml).sliced(at, std::min<qsizetype>(65521, xml.size() - at)));
    handedOn += guard.Flush();
    EXPECT_LE(guard.NameComparisons(), 2 * attributes);
    QXmlStreamReader reader(handedOn);
    int records = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("r")) {
            ++records;
            // Each r the reader sees keeps exactly two attributes, and a1 still has the value 1.
            ASSERT_EQ(reader.attributes().size(), 2);
            EXPECT_EQ(reader.attributes().value(QLatin1String("a1")), QLatin1String("1"));
            EXPECT_TRUE(reader.attributes()[1].value().contains(QLatin1String(" say \"hi\" 6 ")));
        }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(records, 200);

    // Through the connection the fields get their values, case ignored.
    Folder.Write(QStringLiteral("a.xml"), xml);
    TXmlTable* table = AddTable(Connection, QStringLiteral("a.xml"), QStringLiteral("/o"), QStringLiteral("r"),
                                {{QStringLiteral("a1"), tdtString}, {QStringLiteral("A9998"), tdtInteger}});
    table->SetAttributesAsFields(true);
    const QStringList loaded = Load(QStringLiteral("a"));
    EXPECT_EQ(loaded.size(), 200);
    // The last of the 200 records reads a1=1 and A9998=9998, though the file writes the name as
    // a9998.
    EXPECT_EQ(loaded.value(199), QStringLiteral("a1=1|A9998=9998"));
    std::unique_ptr<TDataSet> q(Connection.OpenQuery(nullptr, QStringLiteral("SELECT COUNT(*), SUM(A9998) FROM a"), nullptr));
    q->Open();
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 200);
    // The sum is 200 × 9998 = 1,999,600.
    EXPECT_EQ(q->Fields()[1]->AsInteger(), 200 * 9998);

    // What the reader no longer sees is still checked: names given twice,
    // values the reader would refuse.
    QByteArray many;
    // Attributes a0 to a99 come before each faulty one, and none of them is a field except a1.
    for (int i = 0; i < 100; ++i)
        many += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    // Each file holds one fault that must still be reported although the attribute holding it is
    // not a field: a name given twice, a '<' in a value, an undeclared entity and a name starting
    // with a digit.
    const std::pair<QByteArray, const char*> refused[] = {
        {"<o><r" + many + " a7=\"again\"/></o>", "Attribute 'a7' redefined."},
        {"<o><r" + many + " b=\"x<y\"/></o>", "(line 1"},
        {"<o><r" + many + " b=\"&undeclared;\"/></o>", "(line 1"},
        {"<o><r" + many + " 9b=\"x\"/></o>", "(line 1"},
    };
    for (const auto& [bad, reason] : refused) {
        SCOPED_TRACE(reason);
        Folder.Write(QStringLiteral("bad.xml"), bad);
        TConnectionXML c;
        c.SetDatabase(Folder.Path());
        AddTable(c, QStringLiteral("bad.xml"), QStringLiteral("/o"), QStringLiteral("r"), {{QStringLiteral("a1"), tdtString}})
            ->SetAttributesAsFields(true);
        try {
            std::unique_ptr<TDataSet> ds(c.OpenTable(nullptr, QStringLiteral("bad")));
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(reason))) << e.Message().toStdString();
        }
    }
}

TEST_F(XmlConnection, OnlyRegularFilesInsideTheFolderAreRead)
{
    // A named pipe is created with mkfifo through the shell, and the test stops if that fails.
    ASSERT_EQ(::system(("mkfifo '" + Folder.FilePath(QStringLiteral("pipe.xml")) + "'").toLocal8Bit().constData()), 0);
    AddTable(Connection, QStringLiteral("pipe.xml"), QStringLiteral("/o"), QStringLiteral("r"), {});
    AddTable(Connection, QStringLiteral("../outside.xml"), QStringLiteral("/o"), QStringLiteral("r"), {});
    // A link to a readable document elsewhere.
    const TFileFolder elsewhere;
    // A symbolic link inside the folder points to a readable file in another folder.
    elsewhere.Write(QStringLiteral("other.xml"), "<o><r n=\"secret\"/></o>");
    ASSERT_TRUE(QFile::link(elsewhere.FilePath(QStringLiteral("other.xml")), Folder.FilePath(QStringLiteral("link.xml"))));
    AddTable(Connection, QStringLiteral("link.xml"), QStringLiteral("/o"), QStringLiteral("r"), {});
    // The pipe is refused as not a regular file, and both the ../ path and the link are refused as
    // outside the database folder, the link although its own name lies inside it.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("pipe"), Folder.FilePath(QStringLiteral("pipe.xml")) + QStringLiteral("\" is not a regular file")},
        {QStringLiteral("outside"), QStringLiteral("Table file ../outside.xml must be in the database folder.")},
        {QStringLiteral("link"), QStringLiteral("Table file link.xml must be in the database folder.")},
    };
    for (const auto& [table, message] : cases) {
        // Every case is tried through OpenTable and through an SQL query.
        for (const bool query : {false, true}) {
            try {
                std::unique_ptr<TDataSet> ds(query ? Connection.OpenQuery(nullptr, QStringLiteral("SELECT * FROM ") + table, nullptr)
                                                   : Connection.OpenTable(nullptr, table));
                ds->Open();
                ADD_FAILURE() << table.toStdString();
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().contains(message)) << e.Message().toStdString();
            }
        }
    }
}

} // namespace xml_connection
