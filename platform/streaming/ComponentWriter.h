#pragma once
// Turns a component and the components it writes as its children into the
// parsed tree of its component text.
//
// Only stored properties are written, in declaration order, and only when
// they differ from their default: an ordinal or Boolean without a declared
// default is always written, an Int64 when not 0, a string when not empty, a
// float when not 0, a variant when assigned, an event when it names a
// procedure, a component reference when set. Nested persistents are written
// with dotted names (Font.Name), then what their DefineProperties store
// (Lines.Strings, Picture.Data); collections always, <> when empty.
// Children come from GetChildren(proc, root).

#include "platform/classes/Filer.h"
#include "platform/streaming/ComponentTextTree.h"

#include <vector>

class TComponent;
class TObject;
class PropInfo;

class TComponentTextWriter final : public TWriter
{
public:
    // component: the component to write. lookupRoot (the component itself
    // when null): references to components it owns are written by name,
    // others as Owner.Name, and children are those it owns. A designer
    // copying a panel of a form passes the form, so the panel's controls
    // come along.
    explicit TComponentTextWriter(TComponent* component, TComponent* lookupRoot = nullptr);

    lm::ctext::ObjectNode WriteRoot();

    // TFiler
    void DefineProperty(const QString& name, const std::function<void(TReader&)>& readData,
                        const std::function<void(TWriter&)>& writeData, bool hasData) override;
    void DefineBinaryProperty(const QString& name, const std::function<void(const QByteArray&)>& readData,
                              const std::function<QByteArray()>& writeData, bool hasData) override;

    // TWriter: values of a defined property.
    void WriteListBegin() override;
    void WriteListEnd() override;
    void WriteString(const QString& value) override;
    void WriteWideString(const QString& value) override;
    void WriteIdent(const QString& ident) override;
    void WriteInteger(int64_t value) override;
    void WriteFloat(double value) override;
    void WriteSingle(float value) override;
    void WriteCurrency(Currency value) override;
    void WriteDate(TDateTime value) override;
    void WriteBoolean(bool value) override;
    void WriteVariant(const Variant& value) override;
    void WriteBinary(const QByteArray& data) override;

    // The text value of a variant (Null, True, 5, 1.5s, 125000c, 'text'...).
    static lm::ctext::Value VariantValue(const Variant& value);

private:
    TComponent* FComponent;
    TComponent* FRoot;   // the lookup root
    // Where properties go and the name prefix of nested persistents.
    std::vector<lm::ctext::Property>* FProps = nullptr;
    QString FPrefix;
    int FDepth = 0;
    // Open lists of the defined property being written; the first entry
    // collects its top-level value.
    std::vector<std::vector<lm::ctext::Value>*> FSinks;

    lm::ctext::ObjectNode WriteComponent(TComponent* component);
    void WriteProperties(TObject& instance, const QString& prefix, std::vector<lm::ctext::Property>& out);
    void WriteProperty(TObject& instance, const PropInfo& prop);
    void WriteClassProperty(TObject& instance, const PropInfo& prop);
    QString ReferenceName(const TComponent* component) const;
    void AddProperty(const QString& name, lm::ctext::Value value);
    void Emit(lm::ctext::Value value);
};
