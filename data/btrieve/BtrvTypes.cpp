/*
 * Holds the name lists of the Btrieve enumerations, and the conversions between TBTRVDataType and
 * other type codes: dataset field types, engine key type codes, and the type and size codes of DDF
 * dictionaries and key specs. Each EnumInfo is built once, on first use, in a function-local
 * static, with its names listed in the enum's order. The predicates group the variable-length
 * types, which the posting and reading code treat apart.
 */
#include "data/btrieve/BtrvTypes.h"

namespace {

// Converts each literal name as Latin-1, keeping the given order.
QStringList Names(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* n : names)
        list << QString::fromLatin1(n);
    return list;
}

} // namespace

// BTRVDataTypeName looks names up here by the enum's integer value, so the list follows the order
// of TBTRVDataType.
const EnumInfo& BTRVDataTypeInfo()
{
    static const EnumInfo info(
        QStringLiteral("TBTRVDataType"),
        Names({"btTinyInt", "btSmallInt", "btInteger", "btWord", "btCardinal", "btSingle", "btReal48", "btDouble",
               "btString", "btLString", "btZString", "btDate", "btTime", "btTimeStamp", "btAutoInc", "btCurrency",
               "btBit", "btBLOB", "btMemo", "btByte", "btInt64", "btBCD", "btAutoIncSmall", "btLVAR", "btNOTE",
               "btSmallBool", "btLongBool", "btVarChar"}));
    return info;
}

const EnumInfo& BTRVFieldFlagInfo()
{
    static const EnumInfo info(QStringLiteral("TBTRVFieldFlag"),
                               Names({"ffReadOnly", "ffRequired", "ffTrueNull", "ffCaseInsensitive"}));
    return info;
}

const EnumInfo& LockFlagInfo()
{
    static const EnumInfo info(QStringLiteral("TLockFlag"), Names({"tfSingleLock", "tfMultiLock", "tfWait"}));
    return info;
}

const EnumInfo& TransactionTypeInfo()
{
    static const EnumInfo info(QStringLiteral("TTransactionType"), Names({"ttExclusive", "ttConcurent"}));
    return info;
}

const EnumInfo& ConvertStringsInfo()
{
    static const EnumInfo info(QStringLiteral("TConvertStrings"),
                               Names({"csNoConvert", "csConvertOEM", "csConvertSVN"}));
    return info;
}

const EnumInfo& CodePageInfo()
{
    static const EnumInfo info(QStringLiteral("TCodePage"), Names({"cp437", "cp852", "cp1250"}));
    return info;
}

const EnumInfo& FieldOffsetsInfo()
{
    static const EnumInfo info(QStringLiteral("TFieldOffsets"), Names({"foAuto", "foManual"}));
    return info;
}

const EnumInfo& ZStringOptionInfo()
{
    static const EnumInfo info(QStringLiteral("TZStringOption"),
                               Names({"soUseZString", "soCorrectDDFWriting", "soCorrectDDFReading"}));
    return info;
}

const EnumInfo& DDFVersionInfo()
{
    static const EnumInfo info(QStringLiteral("TDDFVersion"), Names({"dvSSQLv301", "dvPSQLv7", "dvPSQLv2000"}));
    return info;
}

const EnumInfo& DDFPathsInfo()
{
    static const EnumInfo info(QStringLiteral("TDDFPaths"), Names({"dpRelative", "dpAbsolute", "dpUNC"}));
    return info;
}

const EnumInfo& BTIFileFlagInfo()
{
    static const EnumInfo info(
        QStringLiteral("TBTIFileFlag"),
        Names({"VarRecs", "BlankTrunc", "PagePreAlloc", "DataCompression", "FKeyOnly", "BalancedIndex", "FFree_10",
               "FFree_20", "ReserveDuplicates", "IncSystemData", "SpecifyKeyNums", "UseVats", "NoSysData"}));
    return info;
}

const EnumInfo& BTIIndexFlagInfo()
{
    static const EnumInfo info(
        QStringLiteral("TBTIIndexFlag"),
        Names({"Duplicates", "Modifiable", "BBinary", "BNull", "Segmented", "BAlternate", "Descending",
               "RepeatDuplicates", "BExtended", "BNullAnySegment", "CaseInsensitive", "ForNamedACS", "AutoIncrement",
               "None2", "KeyOnly", "PendingKey"}));
    return info;
}

QString BTRVDataTypeName(TBTRVDataType type)
{
    return BTRVDataTypeInfo().NameOf(int(type));
}

// All four variable-length types: blob and memo use the 8-byte descriptor, while LVAR and NOTE
// keep their bytes in the record.
bool IsBlobType(TBTRVDataType type)
{
    return type == btBLOB || type == btMemo || type == btLVAR || type == btNOTE;
}

bool IsStringType(TBTRVDataType type)
{
    return type == btString || type == btLString || type == btZString || type == btVarChar;
}

// LVAR and NOTE, whose data follows a 2-byte length inside the record.
bool IsVariableTailType(TBTRVDataType type)
{
    return type == btLVAR || type == btNOTE;
}

// Gives the byte size a new field of the type starts with. String types start at 1 and LVAR and
// NOTE at 1024. btBCD returns -1, which the comment marks as keeping the current size. Anything
// not listed falls back to 1.
int DefaultFieldSize(TBTRVDataType type)
{
    switch (type) {
    case btTinyInt: case btBit: case btByte: case btSmallBool:
    case btString: case btZString: case btVarChar:
        return 1;
    case btSmallInt: case btWord: case btAutoIncSmall: case btLongBool: case btLString:
        return 2;
    case btInteger: case btCardinal: case btSingle: case btDate: case btTime: case btAutoInc:
        return 4;
    case btReal48:
        return 6;
    case btDouble: case btTimeStamp: case btCurrency: case btBLOB: case btMemo: case btInt64:
        return 8;
    case btLVAR: case btNOTE:
        return 1024;
    case btBCD:
        return -1;   // unchanged
    }
    return 1;
}

// Types with an adjustable size get false with their minimum and maximum; all others get true with
// 0 and 0. Example: btLVAR allows 5 to 32761 bytes, and 5 leaves one data byte after the 4 bytes
// of overhead.
TSizeRange FieldSizeRange(TBTRVDataType type)
{
    switch (type) {
    case btString: case btZString: return {false, 1, 255};
    case btVarChar: return {false, 1, 254};
    case btLString: return {false, 2, 256};
    case btLVAR: case btNOTE: return {false, 5, 32761};
    case btBCD: return {false, 0, 64};
    default: return {true, 0, 0};
    }
}

// TinyInt and SmallInt become ftSmallint; Cardinal and Int64 become ftLargeint. Every floating or
// BCD type maps to ftFloat. Binary variable types map to ftBlob and text ones to ftMemo. Values
// outside the switch give ftUnknown.
TFieldType DataSetFieldType(TBTRVDataType type)
{
    switch (type) {
    case btTinyInt: case btSmallInt: return ftSmallint;
    case btInteger: return ftInteger;
    case btWord: case btByte: return ftWord;
    case btCardinal: case btInt64: return ftLargeint;
    case btSingle: case btReal48: case btDouble: case btBCD: return ftFloat;
    case btString: case btLString: case btZString: case btVarChar: return ftString;
    case btDate: return ftDate;
    case btTime: return ftTime;
    case btTimeStamp: return ftDateTime;
    case btAutoInc: case btAutoIncSmall: return ftAutoInc;
    case btCurrency: return ftCurrency;
    case btBit: case btSmallBool: case btLongBool: return ftBoolean;
    case btBLOB: case btLVAR: return ftBlob;
    case btMemo: case btNOTE: return ftMemo;
    }
    return ftUnknown;
}

// Several types share a code: the signed integers and Int64 give 1, Word and Cardinal 14, both
// booleans 7, ZString and VarChar 11, and String and Byte 0.
uint8_t EngineTypeCode(TBTRVDataType type)
{
    switch (type) {
    case btTinyInt: case btSmallInt: case btInteger: return 1;
    case btWord: case btCardinal: return 14;
    case btSingle: case btDouble: return 2;
    case btReal48: return 255;
    case btString: return 0;
    case btLString: return 10;
    case btZString: return 11;
    case btDate: return 3;
    case btTime: return 4;
    case btTimeStamp: return 20;
    case btAutoInc: case btAutoIncSmall: return 15;
    case btCurrency: return 19;
    case btBit: return 16;
    case btBLOB: case btMemo: return 21;
    case btByte: return 0;
    // A 64-bit integer is signed: unsigned comparisons would order negative values last.
    case btInt64: return 1;
    case btBCD: return 5;
    case btLVAR: return 13;
    case btNOTE: return 12;
    case btSmallBool: case btLongBool: return 7;
    case btVarChar: return 11;
    }
    return 0;
}

// Picks a type from a DDF type code and size. Integer-like codes choose by size, and a size
// matching no width becomes btVarChar; for example, code 14 with size 4 gives btCardinal and with
// size 3 btVarChar. Code 21 is split on flag bit 4096 into BLOB and memo. An unknown code sets
// unknownType and returns btString.
TBTRVDataType DDFTypeToBTRVType(int ddfType, int size, int flags, TZStringOptions options, bool& unknownType)
{
    unknownType = false;
    switch (ddfType) {
    case 0: return btString;
    case 1: return size == 1 ? btTinyInt : size == 2 ? btSmallInt : size == 4 ? btInteger : size == 8 ? btInt64 : btVarChar;
    case 2: return size == 4 ? btSingle : size == 8 ? btDouble : btVarChar;
    case 3: return btDate;
    case 4: return btTime;
    case 5: case 6: return btBCD;
    case 7: return size == 1 ? btSmallBool : size == 2 ? btLongBool : btVarChar;
    case 10: return btLString;
    case 11: return (options & soUseZString) ? btZString : btVarChar;
    case 12: return btNOTE;
    case 13: return btLVAR;
    case 14: return size == 1 ? btByte : size == 2 ? btWord : size == 4 ? btCardinal : size == 8 ? btInt64 : btVarChar;
    case 15: return size == 2 ? btAutoIncSmall : btAutoInc;
    case 16: return btBit;
    case 19: return btCurrency;
    case 20: return btTimeStamp;
    case 21: return (flags & 4096) ? btBLOB : btMemo;
    case 255: return btReal48;
    default: unknownType = true; return btString;
    }
}

// A DDF VarChar size counts one byte more than the field size, so 31 gives 30. A ZString is
// reduced the same way only with soCorrectDDFReading.
int DDFSizeToFieldSize(TBTRVDataType type, int ddfSize, TZStringOptions options)
{
    if (type == btVarChar)
        return ddfSize - 1;
    if (type == btZString && (options & soCorrectDDFReading))
        return ddfSize - 1;
    return ddfSize;
}

// Works like DDFTypeToBTRVType but from key segment type codes, with no flags argument, so code 21
// always gives btBLOB and 12 gives btMemo. Odd lengths and unknown codes fall back to btString
// instead of btVarChar.
TBTRVDataType KeyTypeToBTRVType(int keyType, int length)
{
    switch (keyType) {
    case 1: return length == 1 ? btTinyInt : length == 2 ? btSmallInt : length == 4 ? btInteger : btString;
    case 2: return length == 4 ? btSingle : length == 8 ? btDouble : btString;
    case 3: return btDate;
    case 4: return btTime;
    case 5: return btBCD;
    case 7: return length == 1 ? btSmallBool : length == 2 ? btLongBool : btString;
    case 10: return btLString;
    case 11: return btZString;
    case 12: return btMemo;
    case 13: return btLVAR;
    case 14: return length == 1 ? btByte : length == 2 ? btWord : length == 4 ? btCardinal : length == 8 ? btInt64 : btString;
    case 15: return length == 2 ? btAutoIncSmall : length == 4 ? btAutoInc : btString;
    case 16: return btBit;
    case 19: return btCurrency;
    case 20: return btTimeStamp;
    case 21: return btBLOB;
    case 255: return btReal48;
    default: return btString;
    }
}
