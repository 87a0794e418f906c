#pragma once
// Values in the engine's record layout: the conversion of each Btrieve type
// to and from the dataset's values, the null conventions, packed decimals,
// the 6-byte real, dates, times and time stamps.

#include "data/btrieve/BtrvTypes.h"
#include "platform/values/Variant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class TBTRVField;

// How the table turns string bytes into text and back (its ConvertString
// and code page).
struct TBtrvStringCodec
{
    std::function<QString(const QByteArray& bytes)> Decode;
    std::function<QByteArray(const QString& text)> Encode;
};

// Time stamps: the engine counts 100 ns since 1 January 0001; the values
// this system writes are shifted by one day and two hours (93,600,000 ms),
// which stored files rely on. Records, keys and filter values all use it.
inline constexpr int64_t kTimeStampShiftMs = 93'600'000;
int64_t DateTimeToEngineTimeStamp(TDateTime value);
TDateTime EngineTimeStampToDateTime(int64_t value);

// 4-byte dates (day, month, 16-bit year) and times (hundredths, second,
// minute, hour). Reading gives false for a null or invalid value.
void WriteEngineDate(uint8_t* p, TDateTime value);
bool ReadEngineDate(const uint8_t* p, TDateTime& value);
void WriteEngineTime(uint8_t* p, TDateTime value);
bool ReadEngineTime(const uint8_t* p, TDateTime& value);

// Packed decimals of Size bytes: high nibble first, the sign in the low
// nibble of the last byte (D negative, F positive when written).
// Reading gives the value scaled by 10^4 (false when it does not fit a
// 64-bit number; Approx then holds it as a double).
bool ReadPackedDecimal(const uint8_t* p, int size, int decimals, int64_t& scaled, double& approx);
// Writes a value scaled by 10^4; raises EBTRVException when the value does
// not fit the field.
void WritePackedDecimal(uint8_t* p, int size, int decimals, int64_t scaled, const QString& fieldName);

// The 6-byte real of the old Pascal compilers.
double Real48ToDouble(const uint8_t* p);
void DoubleToReal48(double value, uint8_t* p);

// Null values written for the types that have one.
inline constexpr int32_t kNullInteger = -2147483647;
inline constexpr uint16_t kNullWord = 0xFFFF;
inline constexpr uint32_t kNullSingleBits = 0x80800001u;
inline constexpr double kNullDouble = -1e308;
inline constexpr int64_t kNullCurrency = 9999999999990000LL;

// The value of a field (not a blob) in a record image; false when null.
bool ReadRecordValue(const TBTRVField& field, const QByteArray& image, const TBtrvStringCodec& codec, Variant& value);
// Writes a value (Null or Empty: the type's null) into a record image,
// including the field's null-indicator byte.
void WriteRecordValue(const TBTRVField& field, QByteArray& image, const Variant& value, const TBtrvStringCodec& codec);
// Whether a TrueNull field's indicator byte says null.
bool NullIndicatorSet(const TBTRVField& field, const QByteArray& image);
// Cuts the encoded text of a string field to its slot (an lstring to Size - 1).
QByteArray FitStringToField(const TBTRVField& field, QByteArray bytes);
