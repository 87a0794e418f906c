// Field values in the engine's record layout: the bytes a posted record
// holds, values read back, null conventions, sizes and offsets.

#include "BtrvFixture.h"

#include "engine/base/MessageBox.h"
#include "platform/values/FormatSettings.h"
#include "tests/support/ExceptionMessage.h"


#include <cstring>

using namespace lm::test;

namespace {

// Spaces are stripped before decoding, so "02 01 00 00" becomes four bytes.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// ScriptedBox records each message as caption|icon|text and answers mrOk, so warnings can be
// compared without showing a dialog.
struct ScriptedBox : IMessagePresenter
{
    QStringList Shown;
    TModalResult ShowMessage(const QString& text, const QString& caption, int, int icon) override
    {
        Shown << caption + QStringLiteral("|") + QString::number(icon) + QStringLiteral("|") + text;
        return mrOk;
    }
};

// One field of one type; its value written, the record's bytes, the value read back.
struct ValueCase
{
    const char* Name;
    TBTRVDataType Type;
    int Size;
    // Decimals sets the scale, which matters for the packed-decimal cases.
    int Decimals;
    Variant Value;      // Null: the null write
    const char* Bytes;  // the field's bytes in hex
    Variant ReadBack;   // Null: reads as null
};

} // namespace

class BtrvFieldsTest : public BtrvFixture
{
};

TEST_F(BtrvFieldsTest, ValuesAreStoredInTheEngineLayout)
{
    // The bytes are little-endian where they are numbers. 258 = 0x102 gives 02 01 00 00, and
    // 4000000000 = 0xEE6B2800 gives 00 28 6B EE. Currency is scaled by 10000, so -1.5 is -15000 =
    // ...FFC568. A date is day, month, then a 16-bit year: 5, 11, 0x07DE. A time is hundredths,
    // seconds, minutes, hours: 78, 56, 34, 12. Packed decimal 123.45 is the digits 000012345 plus
    // sign nibble F, or D when negative. Midnight stores 01 so it differs from the all-zero null
    // time.
    const ValueCase cases[] = {
        {"packed decimal", btBCD, 5, 2, Variant(123.45), "00 00 12 34 5F", Variant(123.45)},
        {"negative packed decimal", btBCD, 5, 2, Variant(-123.45), "00 00 12 34 5D", Variant(-123.45)},
        {"packed decimal of four decimals", btBCD, 4, 4, Variant(1.5), "00 15 00 0F", Variant(1.5)},
        {"tiny integer", btTinyInt, 1, 0, Variant(-1), "FF", Variant(-1)},
        {"integer", btInteger, 4, 0, Variant(258), "02 01 00 00", Variant(258)},
        {"null integer", btInteger, 4, 0, Variant::null(), "01 00 00 80", Variant::null()},
        {"null word", btWord, 2, 0, Variant::null(), "FF FF", Variant::null()},
        {"cardinal above 2^31", btCardinal, 4, 0, Variant(4000000000LL), "00 28 6B EE", Variant(4000000000LL)},
        {"zero 64-bit integer", btInt64, 8, 0, Variant(0), "00 00 00 00 00 00 00 00", Variant(0LL)},
        {"null single", btSingle, 4, 0, Variant::null(), "01 00 80 80", Variant::null()},
        {"null double", btDouble, 8, 0, Variant::null(), "A0 C8 EB 85 F3 CC E1 FF", Variant::null()},
        {"6-byte real", btReal48, 6, 0, Variant(123.5), "87 00 00 00 00 77", Variant(123.5)},
        {"null 6-byte real", btReal48, 6, 0, Variant::null(), "01 00 00 00 00 80", Variant::null()},
        {"currency", btCurrency, 8, 0, Variant(Currency::fromDouble(-1.5)), "68 C5 FF FF FF FF FF FF",
         Variant(Currency::fromDouble(-1.5))},
        {"null currency", btCurrency, 8, 0, Variant::null(), "F0 D8 C0 6F F2 86 23 00", Variant::null()},
        {"date", btDate, 4, 0, Variant::fromDate(EncodeDate(2014, 11, 5)), "05 0B DE 07",
         Variant::fromDate(EncodeDate(2014, 11, 5))},
        {"time", btTime, 4, 0, Variant::fromDate(EncodeTime(12, 34, 56, 780)), "4E 38 22 0C",
         Variant::fromDate(EncodeTime(12, 34, 56, 780))},
        {"midnight", btTime, 4, 0, Variant::fromDate(0), "01 00 00 00", Variant::fromDate(0)},
        {"null time", btTime, 4, 0, Variant::null(), "00 00 00 00", Variant::null()},
        {"string", btString, 10, 0, Variant(QStringLiteral("AB")), "41 42 20 20 20 20 20 20 20 20",
         Variant(QStringLiteral("AB"))},
        {"null string", btString, 10, 0, Variant::null(), "20 20 20 20 20 20 20 20 20 20", Variant(QString())},
        {"lstring cut to its slot", btLString, 5, 0, Variant(QStringLiteral("ABCDEFG")), "04 41 42 43 44",
         Variant(QStringLiteral("ABCD"))},
        {"zstring cut to its slot", btZString, 3, 0, Variant(QStringLiteral("ABCDEFG")), "41 42 43",
         Variant(QStringLiteral("ABC"))},
        {"varchar", btVarChar, 4, 0, Variant(QStringLiteral("xy")), "78 79 00 00 00", Variant(QStringLiteral("xy"))},
        {"true", btSmallBool, 1, 0, Variant(true), "FF", Variant(true)},
        {"long true", btLongBool, 2, 0, Variant(true), "FF FF", Variant(true)},
    };
    int n = 0;
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = QStringLiteral("v%1.btr").arg(n++);
        auto t = NewTable(file, [&](TBTRVTable& d) {
            d.BTRVFields()->AddField(QStringLiteral("K"), btInteger);
            TBTRVField* f = d.BTRVFields()->AddField(QStringLiteral("F"), c.Type);
            // BCD always takes its size from the case. Other types take it only when their size is
            // not fixed, so fixed types keep their own.
            if (c.Size > 0 && c.Type == btBCD)
                f->SetSize(c.Size);
            else if (!FieldSizeRange(c.Type).Fixed)
                f->SetSize(c.Size);
            f->SetDecimals(c.Decimals);
        });
        t->Append();
        t->FieldByName(QStringLiteral("K"))->SetAsInteger(1);
        t->FieldByName(QStringLiteral("F"))->SetAsVariant(c.Value);
        t->Post();
        // K fills bytes 0 to 3 of each record, so F starts at byte 4.
        const QByteArray raw = RawRecords(PathOf(file)).value(0);
        const QByteArray expected = Hex(c.Bytes);
        EXPECT_EQ(raw.mid(4, expected.size()).toHex(' '), expected.toHex(' '));
        // Closing and reopening makes the read-back come from the file, not from the posted
        // buffer.
        t->Close();
        t->Open();
        TField* f = t->FieldByName(QStringLiteral("F"));
        if (c.ReadBack.isNull()) {
            EXPECT_TRUE(f->IsNull());
        } else {
            ASSERT_FALSE(f->IsNull());
            // Text values compare as strings. Everything else compares as a double, which covers
            // dates, times, currency and booleans.
            if (c.ReadBack.isText())
                EXPECT_EQ(f->AsString(), c.ReadBack.toString());
            else
                EXPECT_DOUBLE_EQ(f->AsVariant().toDouble(), c.ReadBack.toDouble());
        }
    }
}

TEST_F(BtrvFieldsTest, TimeStampsKeepTheirShiftOfOneDayAndTwoHours)
{
    const TDateTime moment = EncodeDateTime(2000, 1, 1, 10, 0, 0, 0);
    // 100 ns since 1 January 0001, less one day and two hours.
    const int64_t expected = (int64_t(730120) * 86400000 + 36000000 - 93600000) * 10000;
    EXPECT_EQ(DateTimeToEngineTimeStamp(moment), expected);
    EXPECT_DOUBLE_EQ(EngineTimeStampToDateTime(expected), moment);
    const TDateTime early = EncodeDateTime(1850, 6, 1, 6, 0, 0, 0);
    // A moment before 1900 must survive the round trip to within 1e-9 of a day.
    EXPECT_NEAR(EngineTimeStampToDateTime(DateTimeToEngineTimeStamp(early)), early, 1e-9);
}

TEST_F(BtrvFieldsTest, TrueNullFieldsCarryAnIndicatorByte)
{
    auto t = NewTable(QStringLiteral("null.btr"), [](TBTRVTable& d) {
        d.BTRVFields()->AddField(QStringLiteral("K"), btInteger);
        d.BTRVFields()->AddField(QStringLiteral("N"), btSmallInt)->SetTrueNull(true);
        d.BTRVFields()->AddField(QStringLiteral("S"), btVarChar, 10);
    });
    // foAuto: the null byte before N moves it one byte on; the varchar takes 11 bytes.
    EXPECT_EQ(t->BTRVFields()->Items(1)->Offset(), 5);
    // K takes bytes 0 to 3, N's null byte is at 4, N itself is at 5 and 6, and S starts at 7 with
    // its 10 characters plus one byte.
    EXPECT_EQ(t->BTRVFields()->Items(2)->Offset(), 7);
    EXPECT_EQ(t->BTRVFields()->Items(2)->StorageSize(), 11);
    t->AppendRecord({Variant(1), Variant::null(), Variant(QStringLiteral("a"))});
    // Bytes 4 to 6 read 01 00 00: the indicator is set and N's own bytes stay zero.
    EXPECT_EQ(RawRecords(PathOf(QStringLiteral("null.btr"))).value(0).mid(4, 3).toHex(' '), QByteArray("01 00 00"));
    EXPECT_TRUE(t->FieldByName(QStringLiteral("N"))->IsNull());
    t->Edit();
    t->FieldByName(QStringLiteral("N"))->SetAsInteger(0);
    t->Post();
    EXPECT_FALSE(t->FieldByName(QStringLiteral("N"))->IsNull());
    // After N is set to 0, only the indicator changes to 00, so that byte alone tells null from
    // zero.
    EXPECT_EQ(RawRecords(PathOf(QStringLiteral("null.btr"))).value(0).mid(4, 3).toHex(' '), QByteArray("00 00 00"));
}

TEST_F(BtrvFieldsTest, BitFieldsShareTheirByte)
{
    auto t = NewTable(QStringLiteral("bits.btr"), [](TBTRVTable& d) {
        d.BTRVFields()->AddField(QStringLiteral("K"), btInteger);
        TBTRVField* a = d.BTRVFields()->AddField(QStringLiteral("A"), btBit);
        TBTRVField* b = d.BTRVFields()->AddField(QStringLiteral("B"), btBit);
        a->SetOffsetBit(1);
        b->SetOffsetBit(4);
        // Under foManual, the offsets set afterwards stand as given: both bit fields share byte 4,
        // and Pad follows at 5.
        d.SetOffsets(foManual);
        a->SetOffset(4);
        b->SetOffset(4);
        d.BTRVFields()->AddField(QStringLiteral("Pad"), btByte)->SetOffset(5);
    });
    t->AppendRecord({Variant(1), Variant(true), Variant(true)});
    // With both bits set, byte 4 reads 0x05. Clearing A leaves 0x04, so writing one bit field
    // leaves the other's bit in place.
    EXPECT_EQ(uint8_t(RawRecords(PathOf(QStringLiteral("bits.btr"))).value(0)[4]), 0x05);
    t->Edit();
    t->FieldByName(QStringLiteral("A"))->SetAsBoolean(false);
    t->Post();
    EXPECT_EQ(uint8_t(RawRecords(PathOf(QStringLiteral("bits.btr"))).value(0)[4]), 0x04);
    EXPECT_FALSE(t->FieldByName(QStringLiteral("A"))->AsBoolean());
    EXPECT_TRUE(t->FieldByName(QStringLiteral("B"))->AsBoolean());
}

TEST_F(BtrvFieldsTest, SizesOutsideTheirRangeAreMovedToTheBoundWithAWarning)
{
    ScriptedBox box;
    MessagePresenterScope scope(&box);
    TBTRVFields fields;
    TBTRVField* s = fields.AddField(QStringLiteral("Name"), btString);
    s->SetSize(300);
    // 300 is over the string range 1..255, so it is moved to 255 with a warning.
    EXPECT_EQ(s->Size(), 255);
    TBTRVField* lvar = fields.AddField(QStringLiteral("Notes"), btLVAR);
    EXPECT_EQ(lvar->Size(), 1024);
    lvar->SetSize(2);
    // LVAR starts at 1024, and 2 is below its minimum of 5, so it becomes 5.
    EXPECT_EQ(lvar->Size(), 5);
    TBTRVField* fixed = fields.AddField(QStringLiteral("N"), btInteger);
    fixed->SetSize(9);
    // A fixed type keeps its size of 4, and no warning is shown, so the box holds exactly two
    // messages.
    EXPECT_EQ(fixed->Size(), 4);
    EXPECT_EQ(box.Shown, (QStringList{QStringLiteral("TBTRVTable|1|Name: size not in 1..255, changed to 255."),
                                      QStringLiteral("TBTRVTable|1|Notes: size not in 5..32761, changed to 5.")}));
    // A new field goes after the one before it.
    EXPECT_EQ(lvar->Offset(), 255);
    // Notes follows Name's 255 bytes, and N follows Notes' 5.
    EXPECT_EQ(fixed->Offset(), 255 + 5);
}

TEST_F(BtrvFieldsTest, FieldListsThatDoNotFitTheFileAreRefused)
{
    const struct
    {
        const char* Name;
        std::function<void(TBTRVFields&)> Define;
        const char* Message;
    } cases[] = {
        {"two tails", [](TBTRVFields& f) {
             f.AddField(QStringLiteral("K"), btInteger);
             f.AddField(QStringLiteral("A"), btLVAR, 10);
             f.AddField(QStringLiteral("B"), btNOTE, 10);
         }, "There can be only one btLVAR, btNote field in record"},
        {"tail and memo", [](TBTRVFields& f) {
             f.AddField(QStringLiteral("K"), btInteger);
             f.AddField(QStringLiteral("M"), btMemo);
             f.AddField(QStringLiteral("A"), btLVAR, 10);
         }, "Cannot mix btBLOB, btMemo with btLVAR, btNote"},
        {"tail inside the fixed part", [](TBTRVFields& f) {
             f.AddField(QStringLiteral("A"), btLVAR, 10)->SetOffset(0);
             f.AddField(QStringLiteral("K"), btInteger)->SetOffset(2);
         }, "btLVAR, btNote must be the last field in the record"},
        {"tail too long", [](TBTRVFields& f) {
             f.AddField(QStringLiteral("K"), btString, 200);
             f.AddField(QStringLiteral("A"), btLVAR, 32700);
         }, "btLVAR, btNote can be at most 32561 bytes long"},
    };
    // Each definition is refused when the table opens, with the table's name before the message
    // and the file name after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBTRVTable t;
        t.SetName(QStringLiteral("T"));
        t.SetTableName(QStringLiteral("x.btr"));
        t.SetOffsets(foManual);
        c.Define(*t.BTRVFields());
        EXPECT_EQ(MessageOf<EBTRVException>([&] { t.Open(); }),
                  QStringLiteral("T: ") + QString::fromLatin1(c.Message) + QStringLiteral("(x.btr)."));
    }
    // A field beyond the file's record length.
    auto t = NewTable(QStringLiteral("short.btr"), [](TBTRVTable& d) {
        d.BTRVFields()->AddField(QStringLiteral("K"), btInteger);
    }, 0, false);
    // The field is added after the file was made with only K, so it lies past the physical record.
    // Open must refuse it and leave the table inactive.
    t->BTRVFields()->AddField(QStringLiteral("Beyond"), btInteger);
    EXPECT_EQ(MessageOf<EBTRVBadRecordDef>([&] { t->Open(); }),
              QStringLiteral("Table: Bad record definition, a field's offset + size reaches beyond physical record "
                             "definition(")
                  + PathOf(QStringLiteral("short.btr")) + QStringLiteral(")."));
    EXPECT_FALSE(t->Active());
}
