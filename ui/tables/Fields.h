#pragma once
// The field classes the table framework (TvxTable) puts on the datasets it
// drives. They behave as the dataset layer's fields, with a link to the
// table's field definition (IFieldDefLink): the definition's input type and
// allowed values decide the display text. TvxNullField stands for a value
// that cannot be resolved (a lookup whose record is missing).

#include "platform/dataset/Field.h"

class TvxField;

// The link from a dataset field to its definition; a plain reference, the
// field does not own the definition.
class IFieldDefLink
{
public:
    virtual ~IFieldDefLink() = default;
    virtual TvxField* GetFieldDef() const = 0;
    virtual void SetFieldDef(TvxField* definition) = 0;
};

// A field on no dataset that answers "no value" to every read.
class TvxNullField : public TField
{
    LM_CLASS(TvxNullField)
public:
    explicit TvxNullField(TComponent* owner) : TField(owner) {}
    bool IsNullValue() const { return true; }

protected:
    QString GetAsString() const override { return {}; }
    int64_t GetAsLargeInt() const override { return 0; }
    double GetAsFloat() const override { return 0; }
    Currency GetAsCurrency() const override { return {}; }
    TDateTime GetAsDateTime() const override { return 0; }
    bool GetAsBoolean() const override { return false; }
    Variant GetAsVariant() const override { return Variant::null(); }
    void GetText(QString& text, bool) const override { text.clear(); }
};

// Whether a field holds no value; true for the null field (which has no
// dataset to ask).
bool FieldIsNull(const TField* field);

// The definition link shared by the field classes.
class TvxFieldDefLink : public IFieldDefLink
{
public:
    TvxField* GetFieldDef() const override { return FDefinition; }
    void SetFieldDef(TvxField* definition) override { FDefinition = definition; }

private:
    TvxField* FDefinition = nullptr;
};

class TvxStringField : public TStringField, public TvxFieldDefLink
{
    LM_CLASS(TvxStringField)
public:
    explicit TvxStringField(TComponent* owner) : TStringField(owner) {}

protected:
    // Radio input shows the caption of the allowed value equal to the text.
    void GetText(QString& text, bool displayText) const override;
};

class TvxIntegerField : public TIntegerField, public TvxFieldDefLink
{
    LM_CLASS(TvxIntegerField)
public:
    explicit TvxIntegerField(TComponent* owner) : TIntegerField(owner) {}
    // Checked against the type's range before they are stored.
    void SetMinValue(int64_t value);
    void SetMaxValue(int64_t value);

protected:
    // Edit and radio input with allowed values show the caption of the line
    // whose index is the value (display text only).
    void GetText(QString& text, bool displayText) const override;
};

class TvxWordField : public TvxIntegerField
{
    LM_CLASS(TvxWordField)
public:
    explicit TvxWordField(TComponent* owner);
    int DataSize() const override { return 2; }

protected:
    int64_t TypeMin() const override { return 0; }
    int64_t TypeMax() const override { return 65535; }
};

class TvxSmallIntField : public TvxIntegerField
{
    LM_CLASS(TvxSmallIntField)
public:
    explicit TvxSmallIntField(TComponent* owner);
    int DataSize() const override { return 2; }

protected:
    int64_t TypeMin() const override { return -32768; }
    int64_t TypeMax() const override { return 32767; }
};

class TvxFloatField : public TFloatField
{
    LM_CLASS(TvxFloatField)
public:
    explicit TvxFloatField(TComponent* owner);
};

class TvxCurrencyField : public TvxFloatField
{
    LM_CLASS(TvxCurrencyField)
public:
    explicit TvxCurrencyField(TComponent* owner);
};

class TvxDateTimeField : public TDateTimeField, public TvxFieldDefLink
{
    LM_CLASS(TvxDateTimeField)
public:
    explicit TvxDateTimeField(TComponent* owner) : TDateTimeField(owner) {}

protected:
    // The text the field writes and reads back first ("" for the platform's
    // default date-time text).
    virtual QString OwnFormat() const { return {}; }
    void GetText(QString& text, bool displayText) const override;
    QString GetAsString() const override;
    // Reads the field's own text first, then the locale's.
    void SetAsStringImpl(const QString& v) override;
};

class TvxDateField : public TvxDateTimeField
{
    LM_CLASS(TvxDateField)
public:
    explicit TvxDateField(TComponent* owner);
    int DataSize() const override { return 8; }

protected:
    QString OwnFormat() const override { return QStringLiteral("dd.mm.yyyy"); }
};

class TvxTimeField : public TvxDateField
{
    LM_CLASS(TvxTimeField)
public:
    explicit TvxTimeField(TComponent* owner);

protected:
    // The colon is quoted so the locale's time separator never replaces it.
    QString OwnFormat() const override { return QStringLiteral("hh\":\"nn"); }
};

// The text of allowed-value lines: a line is split at its first ";" into a
// value part and a caption part (a line without ";" is all caption), with
// accelerator ampersands removed.
struct TAllowedValue
{
    QString Value;
    QString Caption;
};
TAllowedValue SplitAllowedValue(const QString& line);
