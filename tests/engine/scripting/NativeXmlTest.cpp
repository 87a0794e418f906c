// The XML document scripts read: node tree, values, white space, lookup,
// encodings and hostile input (external entities, entity expansion, deep
// nesting, broken files).

#include "engine/scripting/NativeXml.h"

#include "platform/values/CodePage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Lists a node's direct children, elements as "<name>" and text nodes as their quoted value. This
// lets one comparison check both the tree's shape and its character data.
QStringList ChildSummary(const TXmlNode* node)
{
    QStringList list;
    for (int i = 0; i < node->NodeCount(); ++i) {
        const TXmlNode* child = node->Nodes(i);
        list << (child->Kind() == TXmlNode::xeElement ? "<" + child->Name() + ">" : "'" + child->Value() + "'");
    }
    return list;
}

} // namespace

TEST(NativeXmlTest, NodesNamesAndJoinedValues)
{
    TNativeXml doc;
    doc.ReadFromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!-- list -->\n<order id=\"7\">\n  <customer>Ana <b>Novak</b></customer>\n"
                      "  <line qty=\"2\">bolts</line>\n  <line qty=\"5\"><![CDATA[nuts & <washers>]]></line>\n"
                      "  <note>a &lt; b &amp; c</note>\n</order>\n");
    TXmlNode* root = doc.Root();
    EXPECT_EQ(root->Name(), "order");
    EXPECT_EQ(root->AttributeByName("id"), "7");
    // The XML declaration and the comment sit outside the root, and the white space between
    // elements is dropped, so only the four elements remain.
    EXPECT_EQ(ChildSummary(root), (QStringList{"<customer>", "<line>", "<line>", "<note>"}));
    const TXmlNode* customer = root->Nodes(0);
    // The text before <b> keeps no trailing space: "Ana " is trimmed to 'Ana' because white space
    // is not preserved by default.
    EXPECT_EQ(ChildSummary(customer), (QStringList{"'Ana'", "<b>"}));
    // An element's value is its child nodes' values joined in order.
    EXPECT_EQ(customer->Value(), "AnaNovak");
    // A CDATA section comes back as its raw text, with the ampersand and angle brackets it holds.
    EXPECT_EQ(root->Nodes(2)->Value(), "nuts & <washers>");
    // The &lt; and &amp; references are decoded in the node's value.
    EXPECT_EQ(root->FindNode("note")->Value(), "a < b & c");
    // FindNode searches the descendants depth first; names keep their case.
    EXPECT_EQ(root->FindNode("b")->Value(), "Novak");
    EXPECT_EQ(root->FindNode("line")->AttributeByName("qty"), "2");
    EXPECT_EQ(root->FindNode("Line"), nullptr);
    EXPECT_EQ(root->FindNode("order"), nullptr);   // not the node itself
    // Index 4 is one past the four children and -1 is below the first; both raise EListError
    // instead of returning a node.
    EXPECT_THROW(root->Nodes(4), EListError);
    EXPECT_THROW(root->Nodes(-1), EListError);

    // Writing a value replaces the character data and keeps child elements.
    TXmlNode* c = root->Nodes(0);
    c->SetValue("Mr ");
    // "Mr " replaced the text 'Ana', and the <b> child still adds "Novak" to the joined value.
    EXPECT_EQ(c->Value(), "Mr Novak");
    // SetName renames the node in place, so a lookup by the new name returns the same pointer.
    c->SetName("buyer");
    EXPECT_EQ(root->FindNode("buyer"), c);
}

TEST(NativeXmlTest, WhiteSpaceIsDroppedUnlessPreserved)
{
    const QByteArray text = "<a>\n  <b>  padded  </b>\n  <c> </c>\n</a>";
    TNativeXml doc;
    doc.ReadFromBytes(text);
    // The white-space-only text between elements and inside <c> is dropped, and the text inside
    // <b> is trimmed to "padded".
    EXPECT_EQ(ChildSummary(doc.Root()), (QStringList{"<b>", "<c>"}));
    EXPECT_EQ(doc.Root()->Nodes(0)->Value(), "padded");
    EXPECT_EQ(doc.Root()->Nodes(1)->NodeCount(), 0);

    // The setting applies to the next read, so the same bytes are read again.
    doc.SetPreserveWhiteSpace(true);
    doc.ReadFromBytes(text);
    // With white space kept, the line breaks and indents between the elements become three text
    // nodes around the two elements.
    EXPECT_EQ(ChildSummary(doc.Root()), (QStringList{"'\n  '", "<b>", "'\n  '", "<c>", "'\n'"}));
    EXPECT_EQ(doc.Root()->Nodes(1)->Value(), "  padded  ");
}

TEST(NativeXmlTest, EncodingsOfTheFile)
{
    TNativeXml doc;
    // Windows-1250, which Qt's reader does not know: "Šola" with Š = 0x8A.
    doc.ReadFromBytes(QByteArray("<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>") + char(0x8A)
                      + QByteArray("ola</a>"));
    EXPECT_EQ(doc.Root()->Value(), QString::fromUtf8("Šola"));
    // The Latin-1 byte 0xE9 maps to the code point of the same number.
    doc.ReadFromBytes(QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>") + char(0xE9) + "</a>");
    EXPECT_EQ(doc.Root()->Value(), QString(QChar(0xE9)));
    doc.ReadFromBytes("<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a>plain</a>");
    EXPECT_EQ(doc.Root()->Value(), "plain");
    // Without a declaration the bytes are read as UTF-8.
    doc.ReadFromBytes(QString::fromUtf8("<a>Žito</a>").toUtf8());
    EXPECT_EQ(doc.Root()->Value(), QString::fromUtf8("Žito"));
    // An encoding name the reader cannot map raises EXmlError instead of falling back to another
    // encoding.
    EXPECT_THROW(doc.ReadFromBytes("<?xml version=\"1.0\" encoding=\"x-unheard-of\"?><a/>"), EXmlError);
}

TEST(NativeXmlTest, BadInputRaisesAndLeavesAnEmptyDocument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TNativeXml doc;
    doc.ReadFromBytes("<a><b>1</b></a>");
    // The root pointer is kept to check that failed reads reuse this same object.
    TXmlNode* root = doc.Root();

    // Each case holds bytes that must fail to parse and a piece its message must contain. An empty
    // piece is contained in any message, so those cases only check that the read raises.
    const struct
    {
        const char* name;
        QByteArray data;
        const char* message;
    } cases[] = {
        {"not closed", "<a><b></a>", "line 1"},
        {"two roots", "<a/><b/>", ""},
        {"no root", "<?xml version=\"1.0\"?>", ""},
        {"empty", "", ""},
        {"text only", "hello", ""},
    };
    for (const auto& c : cases) {
        try {
            doc.ReadFromBytes(c.data);
            ADD_FAILURE() << c.name;
        } catch (const EXmlError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.name << ": " << e.what();
        }
        EXPECT_EQ(doc.Root(), root) << c.name;   // the root object stays
        // A failed read empties the root, removing the children and name the previous successful
        // read left in it.
        EXPECT_EQ(doc.Root()->NodeCount(), 0) << c.name;
        EXPECT_EQ(doc.Root()->Name(), "") << c.name;
    }
    // Only regular files: a pipe nobody writes to or an endless device fails
    // at once, naming the file.
    const QString fifo = dir.filePath("pipe.xml");
    // A named pipe with no writer, so opening it for reading would block. LoadFromFile has to turn
    // it away before reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A missing file, the pipe, an endless device and a directory: each must raise "Cannot open
    // file" with the path in the message.
    for (const QString& bad : {dir.filePath("missing.xml"), fifo, QStringLiteral("/dev/zero"), dir.path()}) {
        try {
            doc.LoadFromFile(bad);
            ADD_FAILURE() << bad.toStdString();
        } catch (const EXmlError& e) {
            EXPECT_TRUE(e.Message().startsWith("Cannot open file")) << e.what();
            EXPECT_TRUE(e.Message().contains(bad)) << e.what();
        }
    }
}

TEST(NativeXmlTest, NoExternalEntityOrDtdIsLoaded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file whose contents must never show up in the parsed document.
    const QString secret = dir.filePath("secret.txt");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("top secret");
    }
    TNativeXml doc;
    // The internal subset declares an external entity s that points at the secret file, and the
    // root's text uses it.
    const QByteArray external = "<?xml version=\"1.0\"?>\n<!DOCTYPE a [ <!ENTITY s SYSTEM \"file://"
        + secret.toUtf8() + "\"> ]>\n<a>&s;</a>";
    // Either outcome passes: the parse succeeds without the file's text, or ReadFromBytes raises.
    try {
        doc.ReadFromBytes(external);
        EXPECT_FALSE(doc.Root()->Value().contains("secret"));
    } catch (const EXmlError&) {
        // Refusing the file is as good.
    }
    // This is checked again after a possible catch, when the failure has emptied the root.
    EXPECT_FALSE(doc.Root()->Value().contains("secret"));

    // A document type naming an outside DTD is read without loading it.
    doc.ReadFromBytes("<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM \"http://example.invalid/a.dtd\">\n<a>ok</a>");
    EXPECT_EQ(doc.Root()->Value(), "ok");

    // Entities that expand without end are cut off.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE a [\n<!ENTITY l0 \"hahahahahahahahahaha\">\n";
    for (int i = 1; i <= 9; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">\n")
                      .arg(i)
                      .arg(i - 1)
                      .toLatin1();
    laughs += "]>\n<a>&l9;</a>";
    EXPECT_THROW(doc.ReadFromBytes(laughs), EXmlError);
}

TEST(NativeXmlTest, DeepNestingIsRefused)
{
    TNativeXml doc;
    QByteArray deep;
    for (int i = 0; i < TNativeXml::MaxDepth; ++i)
        deep += "<n>";
    deep += "x";
    for (int i = 0; i < TNativeXml::MaxDepth; ++i)
        deep += "</n>";
    doc.ReadFromBytes(deep);
    // The value of the outermost <n> is joined down through every level to the single text "x".
    EXPECT_EQ(doc.Root()->Value(), "x");
    EXPECT_THROW(doc.ReadFromBytes("<n>" + deep + "</n>"), EXmlError);
}

TEST(NativeXmlTest, NodesKnowWhetherTheyStillExist)
{
    auto doc = std::make_unique<TNativeXml>();
    doc->ReadFromBytes("<a><b/></a>");
    const TObject* child = doc->Root()->Nodes(0);
    // IsLive takes any TObject pointer and answers whether it is a node of a document that still
    // exists.
    EXPECT_TRUE(TXmlNode::IsLive(child));
    // The document itself is not a node, so it never counts as live.
    EXPECT_FALSE(TXmlNode::IsLive(doc.get()));
    doc.reset();
    // After the document is destroyed, the same child pointer no longer counts as live. The
    // pointer is only tested here, never read through.
    EXPECT_FALSE(TXmlNode::IsLive(child));
}
