// The binary component resource and its conversion to and from text.

#include "platform/streaming/ComponentResource.h"
#include "platform/streaming/ComponentText.h"
#include "platform/values/CodePage.h"
#include "tests/platform/streaming/StreamProbe.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lm::ctext;

namespace {

// Covers every value kind of the binary form.
const char* const kAllKinds = R"(object Form1: TForm [3]
  I8 = -5
  I16 = 300
  I32 = -100000
  I64 = 12345678901234
  F = 0.100000000000000000
  S = 1.5s
  C = 125000c
  D = 45000.5d
  Short = 'short '#39'text'#39
  Long = 
    'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' +
    'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' +
    'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' +
    'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' +
    'xx'
  Wide = 'Łódź '#26085
  Id = Other.Name
  B1 = True
  B2 = False
  N1 = nil
  N2 = Null
  St = [a, b]
  E = []
  L = (
    1
    'two'
    (
      3.000000000000000000))
  Coll = <
    item
      X = 1
    end
    item [7]
    end>
  Empty = <>
  Bin = {0A0B0C}
  NoBin = {}
  inherited Child: TChild
    Y = 2
  end
  inline Frame: TFrame
  end
  object TUnnamed
  end
end
)";

TEST(ComponentResource, TextBinaryTextIsByteIdentical)
{
    SetCurrentCodePage(1250);
    const QByteArray text = ComponentTextToBytes(Crlf(kAllKinds));
    QByteArray resource;
    ASSERT_TRUE(TextToResource(text, resource));
    QByteArray back;
    ASSERT_TRUE(ResourceToText(resource, back));
    EXPECT_EQ(QString::fromLatin1(back), QString::fromLatin1(text));
    EXPECT_EQ(back, text);

    // Header: 0xFF 0x0A 0x00, the class name in capitals, 0, flags, size.
    const QByteArray header = QByteArray("\xFF\x0A\x00TFORM\x00\x30\x10", 11);
    ASSERT_TRUE(resource.startsWith(header));
    const qsizetype dataSize = resource.size() - header.size() - 4;
    EXPECT_EQ(qFromLittleEndian<quint32>(resource.constData() + header.size()), quint32(dataSize));
    EXPECT_EQ(resource.mid(header.size() + 4, 4), QByteArray("TPF0"));
    // An object with a child position carries the prefix 0xF2 and the number.
    EXPECT_EQ(resource.mid(header.size() + 8, 3), QByteArray("\xF2\x02\x03", 3));
}

TEST(ComponentResource, ValueTypeCodesOfTheBinaryForm)
{
    const QByteArray data = ObjectTextToBinary(Crlf("object A: T\n  X = 300\n  Y = 'ab'\n  Z = [q]\nend\n"));
    const QByteArray expected = QByteArray("TPF0", 4) + QByteArray("\x01T\x01" "A", 4)
        + QByteArray("\x01X\x03\x2C\x01", 5)             // vaInt16 300
        + QByteArray("\x01Y\x06\x02" "ab", 6)            // vaString
        + QByteArray("\x01Z\x0B\x01q\x00", 6)            // vaSet
        + QByteArray("\x00\x00", 2);                     // end of properties, end of children
    EXPECT_EQ(data.toHex(), expected.toHex());
    EXPECT_EQ(ObjectBinaryToText(data), Crlf("object A: T\n  X = 300\n  Y = 'ab'\n  Z = [q]\nend\n"));
}

TEST(ComponentResource, BadHeadersAndTruncatedDataAreCleanErrors)
{
    QByteArray text;
    QByteArray resource;
    for (const QByteArray& bad : {QByteArray(), QByteArray("TPF0"), QByteArray("\xFF\x0B\x00X\x00\x30\x10\0\0\0\0", 11),
                                  QByteArray("\xFF\x0A\x00NAME", 7)}) {
        try {
            ResourceToText(bad, text);
            ADD_FAILURE() << "no error for " << bad.toHex().constData();
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid stream format"));
        }
    }
    // Every prefix of a valid resource fails cleanly.
    ASSERT_TRUE(TextToResource(ComponentTextToBytes(Crlf(kAllKinds)), resource));
    for (qsizetype n = 0; n < resource.size(); ++n)
        EXPECT_THROW(ResourceToText(resource.left(n), text), EReadError) << n;
    // Absurd lengths are refused, not allocated.
    QByteArray huge = QByteArray("TPF0\x01T\x01" "A\x01X\x0C", 10) + QByteArray("\xFF\xFF\xFF\x7F", 4);
    EXPECT_THROW(ObjectBinaryToText(huge), EReadError);
    huge[9] = char(TValueType::vaWString);
    EXPECT_THROW(ObjectBinaryToText(huge), EReadError);
    huge[9] = char(0x7F);   // no such value type
    EXPECT_THROW(ObjectBinaryToText(huge), EReadError);
    // Deep nesting of lists is bounded.
    QByteArray deep = QByteArray("TPF0\x01T\x01" "A\x01X", 9) + QByteArray(100000, char(TValueType::vaList));
    EXPECT_THROW(ObjectBinaryToText(deep), EReadError);
}

TEST(ComponentResource, ExtendedNumbers)
{
    using Bytes = std::array<uint8_t, 10>;
    struct Case
    {
        double value;
        Bytes bytes;
    };
    const Case cases[] = {
        {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
        {0.1, {0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {std::numeric_limits<double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToExtendedBytes(c.value), c.bytes) << c.value;
        EXPECT_EQ(FromExtendedBytes(c.bytes), c.value) << c.value;
    }
    // Values round-trip through the 10-byte form, subnormal doubles included.
    for (double v : {M_PI, -1e300, 1e-300, 4.9406564584124654e-324, 2.2250738585072014e-308, 123456.789})
        EXPECT_EQ(double(FromExtendedBytes(ToExtendedBytes(v))), v) << v;
    EXPECT_TRUE(std::isnan(double(FromExtendedBytes(ToExtendedBytes(std::nan(""))))));
    EXPECT_TRUE(std::signbit(double(FromExtendedBytes(ToExtendedBytes(-0.0)))));

    // The x87 value of pi is held whole and rounds to the double pi; every
    // extended value comes back to the same bytes.
    const std::array<uint8_t, 10> pi = {0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0x00, 0x40};
    EXPECT_EQ(double(FromExtendedBytes(pi)), M_PI);
    EXPECT_NE(FromExtendedBytes(pi), (long double)M_PI);
    for (const std::array<uint8_t, 10>& bytes :
         {pi, std::array<uint8_t, 10>{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F},
          std::array<uint8_t, 10>{0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00},
          std::array<uint8_t, 10>{1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80}})
        EXPECT_EQ(ToExtendedBytes(FromExtendedBytes(bytes)), bytes);
    // Beyond the range of doubles: infinity and zero as doubles.
    EXPECT_TRUE(std::isinf(double(FromExtendedBytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F}))));
    EXPECT_EQ(double(FromExtendedBytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00})), 0.0);
}

TEST(ComponentResource, Utf8TextIsReadAsUtf8)
{
    SetCurrentCodePage(1250);
    const QString text = Crlf("object A: T\n  S = 'Łódź'\nend\n");
    QByteArray fromUtf8;
    QByteArray fromAnsi;
    ASSERT_TRUE(TextToResource(text.toUtf8(), fromUtf8));
    ASSERT_TRUE(TextToResource(EncodeAnsi(text), fromAnsi));
    EXPECT_EQ(fromUtf8, fromAnsi);
    QByteArray withBom = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    ASSERT_TRUE(TextToResource(withBom, fromUtf8));
    EXPECT_EQ(fromUtf8, fromAnsi);
}

TEST(ComponentResource, ComponentsRoundTripThroughTheBinaryForm)
{
    RegisterStreamProbes();
    TForm form(nullptr);
    form.SetName(QStringLiteral("Form1"));
    auto* probe = new TStreamProbe(&form);
    probe->SetName(QStringLiteral("Probe1"));
    probe->SetRatio(-1234.5678);
    probe->SetScale(0.1f);
    probe->SetPrice(Currency::fromScaled(-1));
    probe->SetValue(Variant::fromDate(1.25));
    probe->Lines()->Add(QString(300, u'z'));
    const QString text = ComponentToText(&form);

    QByteArray resource;
    QByteArray back;
    ASSERT_TRUE(TextToResource(ComponentTextToBytes(text), resource));
    ASSERT_TRUE(ResourceToText(resource, back));
    EXPECT_EQ(ComponentTextFromBytes(back), text);

    TForm copy(nullptr);
    ReadComponentFromText(&copy, ComponentTextFromBytes(back));
    auto* read = ObjectCast<TStreamProbe>(copy.FindComponent(QStringLiteral("Probe1")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Ratio(), -1234.5678);
    EXPECT_EQ(read->Scale(), 0.1f);
    EXPECT_EQ(read->Price().scaled, -1);
    EXPECT_EQ(read->Value(), Variant::fromDate(1.25));
    EXPECT_EQ(read->Lines()->Strings(0), QString(300, u'z'));
}

} // namespace
