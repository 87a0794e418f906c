#pragma once
// Dataset fields: typed access to one column of the dataset's active record.
//
// A field reads and writes through its dataset (TDataSet::GetFieldData and
// SetFieldData), which picks the record by its state: the current record
// while browsing or editing, the record under test while filtering, the one
// being calculated while calculating. A field keeps no value of its own.
//
// Values travel as Variants: text as String, the integer kinds as Integer or
// Int64, floats as Double, BCD as Currency, dates and times as Date (days
// since 30 December 1899), Booleans as Boolean. A blob's bytes travel as a
// String whose characters are the bytes (U+0000..U+00FF); memo texts as
// plain text.

#include "platform/classes/Alignment.h"
#include "platform/classes/Component.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/values/Variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;

using TFieldNotifyEvent = std::function<void(TField* sender)>;
using TFieldGetTextEvent = std::function<void(TField* sender, QString& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField* sender, const QString& text)>;

class TField : public TComponent
{
    LM_CLASS(TField)
public:
    explicit TField(TComponent* owner);
    ~TField() override;

    // ---- identity and layout ----
    TDataSet* DataSet() const { return FDataSet; }
    // Adds the field to the dataset's field list (the dataset must be closed).
    void SetDataSet(TDataSet* dataSet);
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    TFieldType DataType() const { return FDataType; }
    int Size() const { return FSize; }
    void SetSize(int size);
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind kind);
    bool Calculated() const { return FFieldKind == fkCalculated; }
    bool Lookup() const { return FFieldKind == fkLookup; }
    // 1-based position among the dataset's field definitions; 0 for fields
    // that are not data fields.
    int FieldNo() const { return FFieldNo; }
    int Index() const;
    void SetIndex(int index);
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& label) { FDisplayLabel = label; PropertyChanged(); }
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : DefaultDisplayWidth(); }
    void SetDisplayWidth(int width) { FDisplayWidth = width; PropertyChanged(); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; PropertyChanged(); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool Required() const { return FRequired; }
    void SetRequired(bool v) { FRequired = v; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment a) { FAlignment = a; PropertyChanged(); }
    const QString& EditMask() const { return FEditMask; }
    void SetEditMask(const QString& mask) { FEditMask = mask; }
    // Bytes a value of this field takes in a record buffer (the platform's sizes).
    virtual int DataSize() const { return 0; }
    virtual bool IsBlob() const { return false; }
    // Index of a calculated or lookup field's value in a record buffer; -1
    // for data fields.
    int CalcIndex() const { return FCalcIndex; }

    // ---- lookup fields ----
    TDataSet* LookupDataSet() const { return FLookupDataSet; }
    void SetLookupDataSet(TDataSet* dataSet);
    const QString& LookupKeyFields() const { return FLookupKeyFields; }
    void SetLookupKeyFields(const QString& v) { FLookupKeyFields = v; }
    const QString& LookupResultField() const { return FLookupResultField; }
    void SetLookupResultField(const QString& v) { FLookupResultField = v; }
    const QString& KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString& v) { FKeyFields = v; }

    // ---- values ----
    bool IsNull() const { return !GetData(nullptr); }
    QString AsString() const { return GetAsString(); }
    int AsInteger() const { return GetAsInteger(); }
    int64_t AsLargeInt() const { return GetAsLargeInt(); }
    double AsFloat() const { return GetAsFloat(); }
    Currency AsCurrency() const { return GetAsCurrency(); }
    TDateTime AsDateTime() const { return GetAsDateTime(); }
    bool AsBoolean() const { return GetAsBoolean(); }
    Variant AsVariant() const { return GetAsVariant(); }
    Variant Value() const { return GetAsVariant(); }
    QByteArray AsBytes() const { return GetAsBytes(); }
    // The text a control shows (DisplayFormat, OnGetText).
    QString DisplayText() const;
    // The text a control edits.
    QString Text() const;

    void SetAsString(const QString& v) { SetAsStringImpl(v); }
    void SetAsInteger(int v) { SetAsIntegerImpl(v); }
    void SetAsLargeInt(int64_t v) { SetAsLargeIntImpl(v); }
    void SetAsFloat(double v) { SetAsFloatImpl(v); }
    void SetAsCurrency(Currency v) { SetAsCurrencyImpl(v); }
    void SetAsDateTime(TDateTime v) { SetAsDateTimeImpl(v); }
    void SetAsBoolean(bool v) { SetAsBooleanImpl(v); }
    // Null or Empty clears the field.
    void SetAsVariant(const Variant& v);
    void SetValue(const Variant& v) { SetAsVariant(v); }
    void SetAsBytes(const QByteArray& v) { SetAsBytesImpl(v); }
    void SetText(const QString& text);
    void Clear() { SetData(Variant::null()); }

    // Raw access: the value as the dataset holds it. GetData(nullptr) only
    // tests whether there is a value. SetData with Null clears.
    bool GetData(Variant* value) const;
    void SetData(const Variant& value);

    // Called by datasets: OnValidate before a value is stored, OnChange after.
    void Validate(const Variant& value);
    void Change();

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

    void Notification(TComponent* component, TOperation operation) override;

protected:
    void SetDataType(TFieldType type) { FDataType = type; }
    virtual int DefaultDisplayWidth() const { return 10; }
    void PropertyChanged();
    [[noreturn]] void AccessError(const QString& typeName) const;
    void CheckInactive() const;
    // The value GetText formats; a null field gets an empty text and false.
    bool GetDataForText(Variant& value, QString& text) const;
    // SetAsString for the parsed kinds: empty text clears the field; other
    // text must parse (TryParse) or raises Message (%1 the text, %2 the
    // field); the parsed value goes to Store.
    template <typename Field, typename T>
    void SetParsedText(const QString& text, bool (*tryParse)(const QString&, T&), const QString& message,
                       void (Field::*store)(T));
    // SetAsVariant for the same kinds: text is read as SetAsString reads it,
    // other values converted (Convert) and passed to Store.
    template <typename Field, typename T>
    void SetTextOrValue(const Variant& v, T (Variant::*convert)() const, void (Field::*store)(T));

    virtual QString GetAsString() const;
    virtual int GetAsInteger() const { return int(GetAsLargeInt()); }
    virtual int64_t GetAsLargeInt() const;
    virtual double GetAsFloat() const;
    virtual Currency GetAsCurrency() const;
    virtual TDateTime GetAsDateTime() const;
    virtual bool GetAsBoolean() const;
    virtual Variant GetAsVariant() const;
    virtual QByteArray GetAsBytes() const;
    virtual void GetText(QString& text, bool displayText) const;

    virtual void SetAsStringImpl(const QString& v);
    virtual void SetAsIntegerImpl(int v) { SetAsLargeIntImpl(v); }
    virtual void SetAsLargeIntImpl(int64_t v);
    virtual void SetAsFloatImpl(double v);
    virtual void SetAsCurrencyImpl(Currency v);
    virtual void SetAsDateTimeImpl(TDateTime v);
    virtual void SetAsBooleanImpl(bool v);
    virtual void SetAsVariantImpl(const Variant& v);
    virtual void SetAsBytesImpl(const QByteArray& v);

private:
    friend class TDataSet;
    friend class TFields;
    friend TField* CreateFieldOfType(TFieldType type, TComponent* owner);
    TDataSet* FDataSet = nullptr;
    QString FFieldName;
    QString FDisplayLabel;
    QString FEditMask;
    TFieldType FDataType = ftUnknown;
    TFieldKind FFieldKind = fkData;
    TAlignment FAlignment = taLeftJustify;
    int FSize = 0;
    int FFieldNo = 0;
    int FCalcIndex = -1;
    int FDisplayWidth = 0;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FRequired = false;
    TDataSet* FLookupDataSet = nullptr;
    QString FLookupKeyFields;
    QString FLookupResultField;
    QString FKeyFields;
};

// ---- text -----------------------------------------------------------------------
class TStringField : public TField
{
    LM_CLASS(TStringField)
public:
    explicit TStringField(TComponent* owner);
    int DataSize() const override { return Size() + 1; }
    bool FixedChar() const { return DataType() == ftFixedChar; }
    void SetFixedChar(bool v) { SetDataType(v ? ftFixedChar : ftString); }

protected:
    int DefaultDisplayWidth() const override { return Size() > 0 ? Size() : 20; }
    QString GetAsString() const override;
    int64_t GetAsLargeInt() const override;
    double GetAsFloat() const override;
    TDateTime GetAsDateTime() const override;
    bool GetAsBoolean() const override;
    Variant GetAsVariant() const override;
    void SetAsStringImpl(const QString& v) override;
    void SetAsLargeIntImpl(int64_t v) override;
    void SetAsFloatImpl(double v) override;
    void SetAsDateTimeImpl(TDateTime v) override;
    void SetAsBooleanImpl(bool v) override;
};

class TWideStringField : public TStringField
{
    LM_CLASS(TWideStringField)
public:
    explicit TWideStringField(TComponent* owner);
    int DataSize() const override { return 2 * (Size() + 1); }

protected:
    Variant GetAsVariant() const override;
};

class TGuidField : public TStringField
{
    LM_CLASS(TGuidField)
public:
    explicit TGuidField(TComponent* owner);
};

// ---- numbers -------------------------------------------------------------------------
class TNumericField : public TField
{
    LM_CLASS(TNumericField)
public:
    explicit TNumericField(TComponent* owner);
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& f) { FDisplayFormat = f; PropertyChanged(); }
    const QString& EditFormat() const { return FEditFormat; }
    void SetEditFormat(const QString& f) { FEditFormat = f; PropertyChanged(); }

protected:
    // The format for the display text, or for the edit text (EditFormat,
    // falling back to DisplayFormat).
    QString FormatFor(bool displayText) const;

private:
    QString FDisplayFormat;
    QString FEditFormat;
};

class TIntegerField : public TNumericField
{
    LM_CLASS(TIntegerField)
public:
    explicit TIntegerField(TComponent* owner);
    int DataSize() const override { return 4; }
    int64_t MinValue() const { return FMinValue; }
    void SetMinValue(int64_t v) { FMinValue = v; }
    int64_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(int64_t v) { FMaxValue = v; }

protected:
    // The range of the type itself.
    virtual int64_t TypeMin() const { return INT32_MIN; }
    virtual int64_t TypeMax() const { return INT32_MAX; }
    void CheckRange(int64_t value) const;
    int DefaultDisplayWidth() const override { return 11; }
    QString GetAsString() const override;
    double GetAsFloat() const override;
    Currency GetAsCurrency() const override;
    bool GetAsBoolean() const override;
    Variant GetAsVariant() const override;
    void GetText(QString& text, bool displayText) const override;
    void SetAsStringImpl(const QString& v) override;
    void SetAsLargeIntImpl(int64_t v) override;
    void SetAsFloatImpl(double v) override;
    void SetAsCurrencyImpl(Currency v) override;
    void SetAsVariantImpl(const Variant& v) override;

private:
    int64_t FMinValue = 0;
    int64_t FMaxValue = 0;
};

class TSmallintField : public TIntegerField
{
    LM_CLASS(TSmallintField)
public:
    explicit TSmallintField(TComponent* owner);
    int DataSize() const override { return 2; }

protected:
    int64_t TypeMin() const override { return -32768; }
    int64_t TypeMax() const override { return 32767; }
    int DefaultDisplayWidth() const override { return 6; }
};

class TWordField : public TIntegerField
{
    LM_CLASS(TWordField)
public:
    explicit TWordField(TComponent* owner);
    int DataSize() const override { return 2; }

protected:
    int64_t TypeMin() const override { return 0; }
    int64_t TypeMax() const override { return 65535; }
    int DefaultDisplayWidth() const override { return 5; }
};

class TAutoIncField : public TIntegerField
{
    LM_CLASS(TAutoIncField)
public:
    explicit TAutoIncField(TComponent* owner);
};

class TLargeintField : public TIntegerField
{
    LM_CLASS(TLargeintField)
public:
    explicit TLargeintField(TComponent* owner);
    int DataSize() const override { return 8; }

protected:
    int64_t TypeMin() const override { return INT64_MIN; }
    int64_t TypeMax() const override { return INT64_MAX; }
    int DefaultDisplayWidth() const override { return 15; }
    Variant GetAsVariant() const override;
};

class TFloatField : public TNumericField
{
    LM_CLASS(TFloatField)
public:
    explicit TFloatField(TComponent* owner);
    int DataSize() const override { return 8; }
    bool IsCurrency() const { return FCurrency; }
    void SetCurrency(bool v) { FCurrency = v; PropertyChanged(); }
    int Precision() const { return FPrecision; }
    void SetPrecision(int v);
    double MinValue() const { return FMinValue; }
    void SetMinValue(double v) { FMinValue = v; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double v) { FMaxValue = v; }

protected:
    int DefaultDisplayWidth() const override { return 10; }
    QString GetAsString() const override;
    int64_t GetAsLargeInt() const override;
    Currency GetAsCurrency() const override;
    Variant GetAsVariant() const override;
    void GetText(QString& text, bool displayText) const override;
    void SetAsStringImpl(const QString& v) override;
    void SetAsLargeIntImpl(int64_t v) override { SetAsFloatImpl(double(v)); }
    void SetAsFloatImpl(double v) override;
    void SetAsCurrencyImpl(Currency v) override { SetAsFloatImpl(v.toDouble()); }
    void SetAsVariantImpl(const Variant& v) override;

private:
    bool FCurrency = false;
    int FPrecision = 15;
    double FMinValue = 0;
    double FMaxValue = 0;
};

class TCurrencyField : public TFloatField
{
    LM_CLASS(TCurrencyField)
public:
    explicit TCurrencyField(TComponent* owner);
};

// Exact decimals, held as Currency (four decimal places).
class TBCDField : public TNumericField
{
    LM_CLASS(TBCDField)
public:
    explicit TBCDField(TComponent* owner);
    int DataSize() const override { return 34; }
    bool IsCurrency() const { return FCurrency; }
    void SetCurrency(bool v) { FCurrency = v; PropertyChanged(); }
    int Precision() const { return FPrecision; }
    void SetPrecision(int v) { FPrecision = v; }

protected:
    QString GetAsString() const override;
    int64_t GetAsLargeInt() const override;
    double GetAsFloat() const override;
    Variant GetAsVariant() const override;
    void GetText(QString& text, bool displayText) const override;
    void SetAsStringImpl(const QString& v) override;
    void SetAsLargeIntImpl(int64_t v) override { SetAsCurrencyImpl(Currency::fromScaled(v * Currency::Scale)); }
    void SetAsFloatImpl(double v) override { SetAsCurrencyImpl(Currency::fromDouble(v)); }
    void SetAsVariantImpl(const Variant& v) override;

private:
    bool FCurrency = false;
    int FPrecision = 0;
};

// ---- Boolean -----------------------------------------------------------------------------
class TBooleanField : public TField
{
    LM_CLASS(TBooleanField)
public:
    explicit TBooleanField(TComponent* owner);
    int DataSize() const override { return 2; }
    // "True;False" by default: the texts of True and False.
    const QString& DisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const QString& v);

protected:
    int DefaultDisplayWidth() const override { return 5; }
    QString GetAsString() const override;
    int64_t GetAsLargeInt() const override { return GetAsBoolean() ? 1 : 0; }
    Variant GetAsVariant() const override;
    void SetAsStringImpl(const QString& v) override;
    void SetAsLargeIntImpl(int64_t v) override { SetAsBooleanImpl(v != 0); }
    void SetAsVariantImpl(const Variant& v) override;

private:
    QString FDisplayValues = QStringLiteral("True;False");
    QString FTrueText = QStringLiteral("True");
    QString FFalseText = QStringLiteral("False");
};

// ---- dates and times -------------------------------------------------------------------
class TDateTimeField : public TField
{
    LM_CLASS(TDateTimeField)
public:
    explicit TDateTimeField(TComponent* owner);
    int DataSize() const override { return 8; }
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& f) { FDisplayFormat = f; PropertyChanged(); }

protected:
    int DefaultDisplayWidth() const override { return 18; }
    QString GetAsString() const override;
    double GetAsFloat() const override { return GetAsDateTime(); }
    Variant GetAsVariant() const override;
    void GetText(QString& text, bool displayText) const override;
    void SetAsStringImpl(const QString& v) override;
    void SetAsFloatImpl(double v) override { SetAsDateTimeImpl(v); }
    void SetAsVariantImpl(const Variant& v) override;

private:
    QString FDisplayFormat;
};

class TDateField : public TDateTimeField
{
    LM_CLASS(TDateField)
public:
    explicit TDateField(TComponent* owner);
    int DataSize() const override { return 4; }

protected:
    int DefaultDisplayWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField
{
    LM_CLASS(TTimeField)
public:
    explicit TTimeField(TComponent* owner);
    int DataSize() const override { return 4; }

protected:
    int DefaultDisplayWidth() const override { return 10; }
};

class TSQLTimeStampField : public TDateTimeField
{
    LM_CLASS(TSQLTimeStampField)
public:
    explicit TSQLTimeStampField(TComponent* owner);
    int DataSize() const override { return 16; }
};

// ---- blobs -----------------------------------------------------------------------------------
class TBlobField : public TField
{
    LM_CLASS(TBlobField)
public:
    explicit TBlobField(TComponent* owner);
    bool IsBlob() const override { return true; }
    // The bytes through the dataset's blob stream.
    void LoadFromBytes(const QByteArray& bytes) { SetAsBytes(bytes); }

protected:
    QString GetAsString() const override;
    Variant GetAsVariant() const override;
    QByteArray GetAsBytes() const override;
    void GetText(QString& text, bool displayText) const override;
    void SetAsStringImpl(const QString& v) override;
    void SetAsVariantImpl(const Variant& v) override;
    void SetAsBytesImpl(const QByteArray& v) override;
};

class TMemoField : public TBlobField
{
    LM_CLASS(TMemoField)
public:
    explicit TMemoField(TComponent* owner);

protected:
    QString GetAsString() const override;
    void SetAsStringImpl(const QString& v) override;
};

class TWideMemoField : public TMemoField
{
    LM_CLASS(TWideMemoField)
public:
    explicit TWideMemoField(TComponent* owner);
};

class TGraphicField : public TBlobField
{
    LM_CLASS(TGraphicField)
public:
    explicit TGraphicField(TComponent* owner);
};

// A new field of the class the platform uses for a field type (TStringField
// for ftString...); nullptr for types without a field class.
TField* CreateFieldOfType(TFieldType type, TComponent* owner);

// ---- field definitions -------------------------------------------------------------------
// What a dataset reports about its columns when it opens.
struct TFieldDef
{
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    int Precision = 0;
    bool ReadOnly = false;
    int FieldNo = 0;   // 1-based, set by TFieldDefs::Add
};

class TFieldDefs
{
public:
    int Count() const { return int(FItems.size()); }
    const TFieldDef& Items(int index) const { return FItems.at(size_t(index)); }
    TFieldDef& Items(int index) { return FItems.at(size_t(index)); }
    TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
    void Clear() { FItems.clear(); }
    // Case-insensitive; nullptr when none.
    const TFieldDef* Find(const QString& name) const;
    int IndexOf(const QString& name) const;

private:
    std::vector<TFieldDef> FItems;
};

// The fields of a dataset in order; does not own them (the dataset frees them).
class TFields
{
public:
    int Count() const { return int(FList.size()); }
    TField* Fields(int index) const { return FList.at(size_t(index)); }
    TField* operator[](int index) const { return Fields(index); }
    // Case-insensitive; nullptr when none.
    TField* FindField(const QString& name) const;
    int IndexOf(const TField* field) const;
    auto begin() const { return FList.begin(); }
    auto end() const { return FList.end(); }

private:
    friend class TField;
    friend class TDataSet;
    std::vector<TField*> FList;
};
