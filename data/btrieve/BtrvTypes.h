#pragma once
// Types shared by the Btrieve units: the field data types, flag sets and
// settings of the tables and databases, the exceptions, and the mappings
// between dictionary types, key types, field types, the engine's type codes
// and the dataset's field types.

#include "platform/classes/TypeInfo.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSetTypes.h"

#include <QString>

#include <cstdint>

LM_DECLARE_EXCEPTION(EBTRVException, Exception)
LM_DECLARE_EXCEPTION(EBTRVBadRecordDef, EBTRVException)

enum TBTRVDataType : uint8_t {
    btTinyInt, btSmallInt, btInteger, btWord, btCardinal, btSingle, btReal48, btDouble, btString, btLString,
    btZString, btDate, btTime, btTimeStamp, btAutoInc, btCurrency, btBit, btBLOB, btMemo, btByte, btInt64, btBCD,
    btAutoIncSmall, btLVAR, btNOTE, btSmallBool, btLongBool, btVarChar
};

// TBTRVFieldFlags: bit masks (bit n = member n).
enum TBTRVFieldFlag : unsigned { ffReadOnly = 1u << 0, ffRequired = 1u << 1, ffTrueNull = 1u << 2, ffCaseInsensitive = 1u << 3 };
using TBTRVFieldFlags = unsigned;

enum TLockFlag : unsigned { tfSingleLock = 1u << 0, tfMultiLock = 1u << 1, tfWait = 1u << 2 };
using TLockFlags = unsigned;
enum TTransactionType { ttExclusive, ttConcurent };
enum TConvertStrings { csNoConvert, csConvertOEM, csConvertSVN };
enum TCodePage { cp437, cp852, cp1250 };
enum TFieldOffsets { foAuto, foManual };
enum TZStringOption : unsigned { soUseZString = 1u << 0, soCorrectDDFWriting = 1u << 1, soCorrectDDFReading = 1u << 2 };
using TZStringOptions = unsigned;
enum TDDFVersion { dvSSQLv301, dvPSQLv7, dvPSQLv2000 };
enum TDDFPaths { dpRelative, dpAbsolute, dpUNC };
// TBTIFileFlags: the engine's file flags, bit n = 2^n.
enum TBTIFileFlag : unsigned {
    VarRecs = 1u << 0, BlankTrunc = 1u << 1, PagePreAlloc = 1u << 2, DataCompression = 1u << 3, FKeyOnly = 1u << 4,
    BalancedIndex = 1u << 5, FFree_10 = 1u << 6, FFree_20 = 1u << 7, ReserveDuplicates = 1u << 8,
    IncSystemData = 1u << 9, SpecifyKeyNums = 1u << 10, UseVats = 1u << 11, NoSysData = 1u << 12
};
using TBTIFileFlags = unsigned;
// TBTIIndexFlags: the engine's key flags, bit n = 2^n.
enum TBTIIndexFlag : unsigned {
    Duplicates = 1u << 0, Modifiable = 1u << 1, BBinary = 1u << 2, BNull = 1u << 3, Segmented = 1u << 4,
    BAlternate = 1u << 5, Descending = 1u << 6, RepeatDuplicates = 1u << 7, BExtended = 1u << 8,
    BNullAnySegment = 1u << 9, CaseInsensitive = 1u << 10, ForNamedACS = 1u << 11, AutoIncrement = 1u << 12,
    None2 = 1u << 13, KeyOnly = 1u << 14, PendingKey = 1u << 15
};
using TBTIIndexFlags = unsigned;
// The whole-index flags an index keeps.
inline constexpr TBTIIndexFlags kIndexFlagsMask = 0x028B;

const EnumInfo& BTRVDataTypeInfo();
const EnumInfo& BTRVFieldFlagInfo();
const EnumInfo& LockFlagInfo();
const EnumInfo& TransactionTypeInfo();
const EnumInfo& ConvertStringsInfo();
const EnumInfo& CodePageInfo();
const EnumInfo& FieldOffsetsInfo();
const EnumInfo& ZStringOptionInfo();
const EnumInfo& DDFVersionInfo();
const EnumInfo& DDFPathsInfo();
const EnumInfo& BTIFileFlagInfo();
const EnumInfo& BTIIndexFlagInfo();

// The type's name as the messages spell it ("btReal48").
QString BTRVDataTypeName(TBTRVDataType type);
bool IsBlobType(TBTRVDataType type);            // btBLOB, btMemo, btLVAR, btNOTE
bool IsStringType(TBTRVDataType type);          // btString, btLString, btZString, btVarChar
bool IsVariableTailType(TBTRVDataType type);    // btLVAR, btNOTE
// The default size a data type sets, and for the types of variable size
// the accepted range (Fixed: the size cannot be changed).
int DefaultFieldSize(TBTRVDataType type);
struct TSizeRange
{
    bool Fixed;
    int Lower;
    int Upper;
};
TSizeRange FieldSizeRange(TBTRVDataType type);
// The dataset field type of a Btrieve type.
TFieldType DataSetFieldType(TBTRVDataType type);
// The engine's type code of a field (extended-filter terms).
uint8_t EngineTypeCode(TBTRVDataType type);
// The field type of a dictionary type; UnknownType is set when the type has none.
TBTRVDataType DDFTypeToBTRVType(int ddfType, int size, int flags, TZStringOptions options, bool& unknownType);
int DDFSizeToFieldSize(TBTRVDataType type, int ddfSize, TZStringOptions options);
// The field type of a key type, for fields derived from keys.
TBTRVDataType KeyTypeToBTRVType(int keyType, int length);
