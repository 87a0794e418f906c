// The text syntax on its own: value texts, what other writers produce, and
// malformed texts.

#include "platform/streaming/ComponentText.h"
#include "platform/streaming/ComponentTextFormatter.h"
#include "platform/streaming/ComponentTextParser.h"
#include "platform/values/CodePage.h"
#include "tests/platform/streaming/StreamProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lm::ctext;

namespace {

// The extended form pads to 18 decimals and rounds to about 16 significant digits: 1/3 gives
// 0.333333333333333300, and 0.0001234567890123456 is cut at the 18th decimal. The general form
// keeps at most 15 significant digits. Exponent notation starts below 1e-4 in both forms. It
// starts at 1e15 in the general form but only at 1e16 in the extended form.
TEST(ComponentTextValues, FloatTexts)
{
    struct Case
    {
        double value;
        const char* extended;
        const char* general;
    };
    const Case cases[] = {
        {0.1, "0.100000000000000000", "0.1"},
        {1, "1.000000000000000000", "1"},
        {-2.5, "-2.500000000000000000", "-2.5"},
        {0, "0.000000000000000000", "0"},
        {123456.789, "123456.789000000000000000", "123456.789"},
        {1.0 / 3, "0.333333333333333300", "0.333333333333333"},
        {0.5, "0.500000000000000000", "0.5"},
        {43002.81249519676, "43002.812495196760000000", "43002.8124951968"},
        {0.0001234, "0.000123400000000000", "0.0001234"},
        {0.0001234567890123456, "0.000123456789012346", "0.000123456789012346"},   // 18 decimals at most
        {0.00001234, "1.234E-5", "1.234E-5"},
        {1e20, "1E20", "1E20"},
        {-1.5e300, "-1.5E300", "-1.5E300"},
        {999999999999999.0, "999999999999999.000000000000000000", "999999999999999"},
        {1e15, "1000000000000000.000000000000000000", "1E15"},
        {1e16, "1E16", "1E16"},
        {std::numeric_limits<double>::infinity(), "INF", "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatExtendedText(c.value), QLatin1String(c.extended)) << c.value;
        EXPECT_EQ(FormatGeneralText(c.value), QLatin1String(c.general)) << c.value;
    }
    // FormatSingleText formats at float precision, so 0.1f gives "0.1" and not the digits of its
    // widened double value.
    EXPECT_EQ(FormatExtendedText(std::nan("")), QStringLiteral("NAN"));
    EXPECT_EQ(FormatSingleText(0.1f), QStringLiteral("0.1"));
    EXPECT_EQ(FormatSingleText(1.5f), QStringLiteral("1.5"));
    EXPECT_EQ(FormatSingleText(3.4e38f), QStringLiteral("3.4E38"));
    EXPECT_EQ(FormatSingleText(-1e-7f), QStringLiteral("-1E-7"));
}

TEST(ComponentTextValues, FloatTextsReadBackToTheSameText)
{
    // A value read from its own text writes the same text again: the
    // extended form from the extended value read, the general (date) form
    // from the double.
    const auto read = [](const QString& text) {
        // Wraps the text as the single property of a minimal object and returns that property's
        // parsed value.
        const ObjectNode n = ParseComponentText(QStringLiteral("object A: T\n  X = %1\nend").arg(text));
        return n.properties.at(0).value;
    };
    for (double v : {0.1, 2.0 / 3, 1e-300, 6.02214076e23, -0.000123456789012345, 45000.4583333333, 9.111221803497634}) {
        const QString extended = FormatExtendedText(v);
        // Extended() gives the wider value the parser kept, which is what the extended text must
        // round-trip through. The general form only has to survive the double.
        EXPECT_EQ(FormatExtendedText(read(extended).Extended()), extended);
        const QString general = FormatGeneralText(v);
        EXPECT_EQ(FormatGeneralText(read(general).AsDouble()), general);
    }
    // 16 digits of a double alone do not always give the text back; those of
    // the extended value read do.
    const QString platform = QStringLiteral("9.111221803497634000");
    EXPECT_EQ(FormatExtendedText(read(platform).Extended()), platform);
    EXPECT_NE(FormatExtendedText(read(platform).AsDouble()), platform);
}

TEST(ComponentTextValues, StringLiterals)
{
    // The code page is fixed first so the expected literals hold whatever setting an earlier test
    // left behind.
    SetCurrentCodePage(1250);
    struct Case
    {
        QString value;
        const char* text;
    };
    // A quote inside text is written as #39 and not doubled, and a lone quote gives just #39 with
    // no empty quoted runs. Control characters and non-Latin characters become decimal # codes. Up
    // to 64 characters fit on one line. At 65 the literal starts on a new line and is split into
    // 64-character pieces joined by " +" at each line end.
    const Case cases[] = {
        {QString(), "''"},
        {QStringLiteral("plain"), "'plain'"},
        {QStringLiteral("It's"), "'It'#39's'"},
        {QStringLiteral("'"), "#39"},
        {QStringLiteral("a\r\nb"), "'a'#13#10'b'"},
        {QStringLiteral("\t"), "#9"},
        {QString::fromUtf8("日"), "#26085"},
        {QString(64, u'x'), "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'"},
        {QString(65, u'x'),
         "\r\n      'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' +\r\n      'x'"},
        {QString(128, u'y'),
         "\r\n      'yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy' +\r\n"
         "      'yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy'"},
    };
    // The second argument is the nesting level. Level 2 indents broken lines by 6 spaces, and
    // level 0 by 2 spaces.
    for (const Case& c : cases)
        EXPECT_EQ(FormatStringLiteral(c.value, 2), QString::fromUtf8(c.text)) << c.value.toStdString();

    // Codes count as one character each when breaking lines.
    const QString codes(70, u'\n');
    const QString text = FormatStringLiteral(codes, 0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("\r\n  #10#10")));
    EXPECT_TRUE(text.contains(QStringLiteral("#10 +\r\n  #10#10#10#10#10#10")));
}

TEST(ComponentTextParser, AcceptsWhatOtherWritersProduce)
{
    // Registration must come first so the reader can create the class named in the text.
    RegisterStreamProbes();
    // Doubled quotes, lower/upper case keywords, line breaks between tokens,
    // other float forms, hex integers, item orders, plain floats for
    // currency and dates, #$hex codes, tabs as blanks.
    const QString text = Crlf(QStringLiteral(
        "OBJECT Probe1 : TStreamProbe\n"
        "\tCount = $2A\n"
        "  Color =\n"
        "    $000000FF\n"
        "  Ratio = 1.5E+003\n"
        "  Scale = 2.25\n"
        "  Price = 12.5\n"
        "  Stamp = 45000.25\n"
        "  Caption = 'It''s' + #$41\n"
        "    + 'B'\n"
        "  Styles = [ fsBold , fsStrikeOut ]\n"
        "  Items = <\n"
        "    item [0]\n"
        "      Title = 'x'\n"
        "    end\n"
        "    ITEM\n"
        "    END>\n"
        "  Lines.Strings = ('a' 'b'\n"
        "  )\n"
        "  Font . Name = 'Arial'\n"
        "End"));
    // A probe with no owner, on the stack, so the test frees it without any owner cleanup.
    TStreamProbe probe(nullptr);
    ReadComponentFromText(&probe, text);
    EXPECT_EQ(probe.Name(), QStringLiteral("Probe1"));
    EXPECT_EQ(probe.Count(), 42);
    EXPECT_EQ(probe.Color(), clRed);
    EXPECT_EQ(probe.Ratio(), 1500.0);
    EXPECT_EQ(probe.Scale(), 2.25f);
    EXPECT_EQ(probe.Price().scaled, 125000);
    EXPECT_EQ(probe.Stamp(), 45000.25);
    EXPECT_EQ(probe.Caption(), QStringLiteral("It'sAB"));
    EXPECT_EQ(probe.Styles(), (1 << fsBold) | (1 << fsStrikeOut));
    EXPECT_EQ(probe.Items()->Count(), 2);
    EXPECT_EQ(probe.Lines()->Count(), 2);
    EXPECT_EQ(probe.Font()->Name(), QStringLiteral("Arial"));
}

// Strings are read run by run between quotes and codes: a long text with a
// doubled quote or a code every few characters, codes beyond the basic plane
// and empty runs reads back exactly, and a long piece still needs its
// closing quote.
TEST(ComponentTextParser, LongStringsWithQuotesAndCodesReadBackExactly)
{
    QString expected;
    QString literal = QStringLiteral("'");
    // The literal and the expected text are built in step. Each round adds a run of i % 7 copies
    // of a letter and then, by i % 4, one of three things. Case 0 adds a doubled quote inside
    // quotes. Case 1 closes the quote, adds a code beyond the basic plane and reopens it. Case 2
    // closes the quote, adds #0#39 and reopens it. Case 3 adds nothing. Zero-length runs produce
    // sequences like ''' that the parser must split correctly.
    for (int i = 0; i < 20000; ++i) {
        const QString run(i % 7, QChar(u'a' + i % 26));
        expected += run;
        literal += run;
        switch (i % 4) {
        case 0:
            expected += u'\'';
            literal += QStringLiteral("''");
            break;
        case 1:
            // With a length of 1 code point, fromUcs4 gives a surrogate pair, so the expected text
            // grows by two UTF-16 units.
            expected += QString::fromUcs4(U"\U0001F600", 1);
            literal += QStringLiteral("'#$1F600'");
            break;
        case 2:
            expected += QChar(u'\0');
            literal += QStringLiteral("'#0#39'");
            expected += u'\'';
            break;
        default:
            break;
        }
    }
    // The literal ends with a code instead of a closing quote, which checks that a code can end a
    // string value.
    literal += QStringLiteral("'#13");
    expected += u'\r';
    const ObjectNode root = ParseComponentText(QStringLiteral("object A: T\r\n  S = ") + literal
                                               + QStringLiteral("\r\n  E = ''\r\nend"));
    ASSERT_EQ(root.properties.size(), 2u);
    // The size is checked first so a mismatch reports lengths. EXPECT_TRUE with == keeps a failure
    // from printing the texts, which run to tens of thousands of characters.
    EXPECT_EQ(root.properties[0].value.text.size(), expected.size());
    EXPECT_TRUE(root.properties[0].value.text == expected);
    // An empty literal reads as a null text, matching what FormatStringLiteral writes for
    // QString().
    EXPECT_TRUE(root.properties[1].value.text.isNull());

    const QString open = QStringLiteral("object A: T\r\n  S = '") + QString(100000, u'x');
    for (const QString& text : QStringList{open, open + QStringLiteral("''"), open + QStringLiteral("\r\n'\r\nend")}) {
        try {
            ParseComponentText(text);
            ADD_FAILURE() << "no error for an open string of " << text.size() << " characters";
        } catch (const EParserError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Unterminated string on line 2"));
        }
    }
}

TEST(ComponentTextParser, TreeShapes)
{
    // The root uses "inherited" with a position in brackets. A dotted identifier is kept as text,
    // -$10 is -16, the C suffix marks a currency already scaled to an integer, and S marks a
    // single. Empty {}, () and <> are still typed as binary, list and collection. An object line
    // with only a class gives an empty name.
    const ObjectNode n = ParseComponentText(Crlf(QStringLiteral(
        "inherited Form1: TForm1 [2]\n"
        "  A = nil\n"
        "  B = NULL\n"
        "  C = Other.Name\n"
        "  D = -$10\n"
        "  E = 125000C\n"
        "  F = 1.5S\n"
        "  G = -INF\n"
        "  H = {}\n"
        "  I = ()\n"
        "  J = <>\n"
        "  inline Frame1: TFrame\n"
        "  end\n"
        "  object TUnnamed\n"
        "  end\n"
        "end")));
    EXPECT_EQ(n.kind, ObjectKind::Inherited);
    EXPECT_EQ(n.position, 2);
    ASSERT_EQ(n.properties.size(), 10u);
    EXPECT_EQ(n.properties[0].value.kind, ValueKind::Nil);
    EXPECT_EQ(n.properties[1].value.kind, ValueKind::Null);
    EXPECT_EQ(n.properties[2].value.text, QStringLiteral("Other.Name"));
    EXPECT_EQ(n.properties[3].value.integer, -16);
    EXPECT_EQ(n.properties[4].value.kind, ValueKind::Currency);
    EXPECT_EQ(n.properties[4].value.integer, 125000);
    EXPECT_EQ(n.properties[5].value.kind, ValueKind::Single);
    EXPECT_TRUE(std::isinf(n.properties[6].value.number));
    EXPECT_EQ(n.properties[7].value.kind, ValueKind::Binary);
    EXPECT_EQ(n.properties[8].value.kind, ValueKind::List);
    EXPECT_EQ(n.properties[9].value.kind, ValueKind::Collection);
    ASSERT_EQ(n.children.size(), 2u);
    EXPECT_EQ(n.children[0].kind, ObjectKind::Inline);
    EXPECT_EQ(n.children[1].name, QString());
    EXPECT_EQ(n.children[1].className, QStringLiteral("TUnnamed"));
    // J sits on the 11th line, so property line numbers count from 1.
    EXPECT_EQ(n.properties[9].line, 11);

    // The tree writes back as the text it came from (in our layout).
    const QString again = FormatComponentText(n);
    EXPECT_EQ(FormatComponentText(ParseComponentText(again)), again);
    EXPECT_TRUE(again.startsWith(QStringLiteral("inherited Form1: TForm1 [2]\r\n")));
    EXPECT_TRUE(again.contains(QStringLiteral("\r\n  object TUnnamed\r\n")));
}

TEST(ComponentTextParser, MalformedTextsGiveErrorsWithLineNumbers)
{
    struct Case
    {
        QString text;
        const char* message;
    };
    const QString deepObjects = [] {
        QString s;
        for (int i = 0; i < 150; ++i)
            s += QStringLiteral("object A%1: T\n").arg(i);
        return s;
    }();
    const Case cases[] = {
        {QString(), "Unexpected end of file, 'object' expected on line 1"},
        {QStringLiteral("object Form1: TForm\n  Caption = 'x'\n"), "Unexpected end of file, 'end' expected on line 3"},
        {QStringLiteral("object Form1: TForm\n  Caption = 'abc\nend"), "Unterminated string on line 2"},
        {QStringLiteral("object Form1: TForm\n  Tag = 99999999999999999999\nend"), "Number out of range on line 2"},
        {QStringLiteral("object Form1: TForm\n  Tag = 1e999\nend"), "Number out of range on line 2"},
        {QStringLiteral("object Form1: TForm\n  Tag = $11112222333344445\nend"), "Number out of range on line 2"},
        {QStringLiteral("object Form1: TForm\n  Tag = 12abc\nend"), "Invalid number on line 2"},
        {QStringLiteral("object Form1: TForm\n  L = ('a'\n   'b'\n"), "Unexpected end of file, ')' expected on line 4"},
        {QStringLiteral("object Form1: TForm\n  D = {0A0}\nend"), "Invalid binary value on line 2"},
        {QStringLiteral("object Form1: TForm\n  D = {0AZZ}\nend"), "Invalid binary value on line 2"},
        {QStringLiteral("object Form1: TForm\n  D = {0A0B\nend"), "Invalid binary value on line 3"},
        {QStringLiteral("object Form1: TForm\n  S = #99999999\nend"), "Invalid string constant on line 2"},
        {QStringLiteral("object Form1: TForm\n  S = 'a' +\nend"), "String expected on line 3"},
        {QStringLiteral("object Form1: TForm\n  S = [a b]\nend"), "',' expected on line 2"},
        {QStringLiteral("object Form1: TForm\n  I = <\n    item\n      X = 1\n  >\nend"), "'end' expected on line 5"},
        {QStringLiteral("object Form1: TForm\n  I = <\n    thing\n  >\nend"), "'item' expected on line 3"},
        {QStringLiteral("object Form1: TForm\n  X 1\nend"), "'=' expected on line 2"},
        {QStringLiteral("object Form1: TForm\n  X = @\nend"), "Invalid property value on line 2"},
        {QStringLiteral("object Form1: TForm\n  object B: T\n  end\n  X = 1\nend"), "'end' expected on line 4"},
        {QStringLiteral("object Form1: TForm\nend\nobject Form2: TForm\nend"), "End of file expected on line 3"},
        {QStringLiteral("object : TForm\nend"), "Identifier expected on line 1"},
        {deepObjects, "Nesting too deep on line 101"},
        {QStringLiteral("object A: T\n  X = ") + QString(500, u'(') + QStringLiteral("\nend"), "Nesting too deep on line 2"},
    };
    for (const Case& c : cases) {
        try {
            ParseComponentText(c.text);
            // Only the first 60 characters are printed, which keeps the failure short for the long
            // nested cases.
            ADD_FAILURE() << "no error for: " << c.text.left(60).toStdString();
        } catch (const EParserError& e) {
            EXPECT_EQ(e.Message(), QLatin1String(c.message)) << c.text.left(60).toStdString();
        }
    }
}

TEST(ComponentTextParser, DeepNestingOfEveryKindIsBoundedWithoutCrashing)
{
    // Far beyond the limit: the parser stops early, with no stack overflow.
    const QString lists = QStringLiteral("object A: T\n  X = ") + QString(200000, u'(');
    EXPECT_THROW(ParseComponentText(lists), EParserError);
    // Each "<item Y = " opens a collection, an item and a property value at once, so nesting grows
    // through all three kinds of node.
    QString items = QStringLiteral("object A: T\n  X = ");
    for (int i = 0; i < 20000; ++i)
        items += QStringLiteral("<item Y = ");
    EXPECT_THROW(ParseComponentText(items), EParserError);
}

} // namespace
