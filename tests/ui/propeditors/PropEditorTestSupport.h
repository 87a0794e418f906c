#pragma once
// Test fixtures of the property editors: components with a property of every
// kind and of the platform's types, a collection, and a designer that records
// what the editors ask of it.

#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/classes/Strings.h"
#include "platform/graphics/Graphics.h"
#include "ui/propeditors/PropEditorDesigner.h"
#include "ui/propeditors/PropertyEditor.h"

#include <QSet>
#include <QStringList>

#include <map>
#include <memory>

namespace lm::test {

enum TTestEnum { teFirst, teSecond, teThird };
const EnumInfo& TestEnumInfo();

class TTestItem : public TCollectionItem
{
    LM_CLASS(TTestItem)
public:
    explicit TTestItem(TCollection* collection = nullptr) : TCollectionItem(collection) {}
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& v) { FCaption = v; }
    QString DisplayName() const override { return FCaption.isEmpty() ? QStringLiteral("Item%1").arg(ID()) : FCaption; }

private:
    QString FCaption;
};

class TTestItems : public TCollection
{
    LM_CLASS(TTestItems)
public:
    explicit TTestItems(TPersistent* owner) : TCollection(TTestItem::StaticClassInfo(), owner) {}
    TTestItem* Items(int index) const { return CollectionItem<TTestItem>(*this, index); }
};

// A property of every kind and of the platform's types.
class TKindsComponent : public TComponent
{
    LM_CLASS(TKindsComponent)
public:
    explicit TKindsComponent(TComponent* owner = nullptr);
    ~TKindsComponent() override;

    int IntValue = 0;
    int ByteValue = 0;
    int CardinalValue = 0;
    int64_t BigValue = 0;
    QChar CharValue = u'A';
    TTestEnum EnumValue = teFirst;
    int64_t SetValue = 0;
    bool Flag = false;
    double DoubleValue = 0;
    double SingleValue = 0;
    Currency CurrencyValue;
    QString Text;
    QString WideText;
    Variant VariantValue;
    TFont* Font;
    TStringList* Lines;
    TTestItems* Items;
    TComponent* Ref = nullptr;
    QString OnClick;
    QString OnKeyDown;
    TColor Color = clWindow;
    int Cursor = 0;
    int ShortCut = 0;
    int ModalResult = 0;
    int Charset = DEFAULT_CHARSET;
    double Date = 0;
    double Time = 0;
    double DateTime = 0;
    QString Caption;
    TBrushStyle BrushStyle = bsSolid;
    TPenStyle PenStyle = psSolid;
    int TabOrder = 0;
    int ReadOnlyValue = 7;

    void SetFont(TFont* f) { Font->Assign(f); }
    void SetLines(TStrings* s) { Lines->Assign(s); }
    void SetItems(TTestItems* c) { Items->Assign(c); }
};

// Another class sharing some of the properties (Color, Caption, Tag, Name)
// and having one of its own.
class TOtherComponent : public TComponent
{
    LM_CLASS(TOtherComponent)
public:
    explicit TOtherComponent(TComponent* owner = nullptr) : TComponent(owner) {}
    TColor Color = clBtnFace;
    QString Caption;
    int OnlyHere = 0;
};

// A component whose Broken property cannot be read, with or without the
// availability check.
class TCheckedComponent : public TComponent
{
    LM_CLASS(TCheckedComponent)
public:
    explicit TCheckedComponent(bool checkAvailability);
    int Broken() const;
};

// The designer side, recording each call as a line ("ShowMethod
// Button1Click", "SelectComponent Button1"...).
class TRecordingDesigner : public IPropEditorDesigner
{
public:
    explicit TRecordingDesigner(TComponent* root = nullptr) : FRoot(root) {}

    QStringList Calls;
    QStringList Methods;          // what GetMethods answers
    QSet<QString> ExistingMethods;   // what MethodExists answers true for
    std::vector<QWidget*> EditorForms;
    int ModifiedCount = 0;

    void Modified() override;
    void GetMethods(const TEventTypeInfo* typeData, const TGetStrProc& proc) override;
    void ShowMethod(const QString& name) override;
    void SelectComponent(TComponent* component) override;
    void GetComponentNames(const ClassInfo& classType, const TGetStrProc& proc) override;
    void RefreshComponentList() override;
    void AddEditorForm(QWidget* form) override;
    void SelectRoot() override;
    void ShowComponent(TPersistent* object) override;
    bool MethodExists(const QString& name) override;
    void CreateMethod(const QString& name, const TEventTypeInfo* typeData) override;
    QString GetComponentName(TComponent* component) override;
    TComponent* GetComponent(const QString& name) override;
    QString UniqueName(const QString& baseName) override;

    // The calls of one operation ("ShowMethod"), without their arguments' prefix.
    QStringList CallsOf(const QString& operation) const;

private:
    TComponent* FRoot;
};

// The editor of one property of one object, made as the property list makes
// it (through the registry); nullptr when the property is not listed.
TPropertyEditorPtr EditorFor(TPersistent* object, const QString& propertyName,
                             IPropEditorDesigner* designer = nullptr);
// The editors GetComponentProperties gives for a selection, by name.
std::map<QString, TPropertyEditorPtr> EditorsOf(std::vector<TPersistent*> objects,
                                                IPropEditorDesigner* designer = nullptr,
                                                TTypeKinds kinds = tkAny);
// The value list of an editor, in the order GetValues gives it.
QStringList ValuesOf(const TPropertyEditor& editor);
// The message of the exception f raises; empty when it raises none.
QString ErrorOf(const std::function<void()>& f);

} // namespace lm::test
