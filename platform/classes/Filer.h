#pragma once
// The filer interface through which persistent objects store data beyond
// their published properties (DefineProperties). The component-text reader
// and writer implement it; the value types are those of the platform's
// component resources, so text and binary forms carry the same values.

#include "platform/values/Variant.h"

#include <QByteArray>
#include <QString>

#include <functional>

enum class TValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

class TReader;
class TWriter;

class TFiler
{
public:
    virtual ~TFiler() = default;
    // A property stored through the reader and writer calls below.
    virtual void DefineProperty(const QString& name, const std::function<void(TReader&)>& readData,
                                const std::function<void(TWriter&)>& writeData, bool hasData) = 0;
    // A property stored as a block of binary data ({ ... } in component text).
    virtual void DefineBinaryProperty(const QString& name, const std::function<void(const QByteArray&)>& readData,
                                      const std::function<QByteArray()>& writeData, bool hasData) = 0;
};

class TReader : public TFiler
{
public:
    virtual TValueType NextValue() = 0;
    virtual bool EndOfList() = 0;
    virtual void ReadListBegin() = 0;
    virtual void ReadListEnd() = 0;
    virtual QString ReadString() = 0;   // any string kind
    virtual QString ReadIdent() = 0;    // identifiers, False/True, nil
    virtual int64_t ReadInteger() = 0;  // any integer kind
    virtual double ReadFloat() = 0;     // any float kind (integers accepted)
    virtual bool ReadBoolean() = 0;
    virtual Variant ReadVariant() = 0;
    virtual QByteArray ReadBinary() = 0;
};

class TWriter : public TFiler
{
public:
    virtual void WriteListBegin() = 0;
    virtual void WriteListEnd() = 0;
    virtual void WriteString(const QString& value) = 0;
    virtual void WriteWideString(const QString& value) = 0;
    virtual void WriteIdent(const QString& ident) = 0;
    virtual void WriteInteger(int64_t value) = 0;
    virtual void WriteFloat(double value) = 0;       // extended
    virtual void WriteSingle(float value) = 0;
    virtual void WriteCurrency(Currency value) = 0;
    virtual void WriteDate(TDateTime value) = 0;
    virtual void WriteBoolean(bool value) = 0;
    virtual void WriteVariant(const Variant& value) = 0;
    virtual void WriteBinary(const QByteArray& data) = 0;
};
