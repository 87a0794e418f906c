#pragma once
// Property editors: one object per shown property that reads, checks and
// writes the property's value as text on one or several edited objects at
// once, tells the property list how to offer it (a value list, sub-
// properties, a "..." dialog) and draws its value there.
//
// An editor edits PropCount entries, each an object and the property
// information of that object's class (several classes may share a
// property). The registry (PropEditorRegistry.h) chooses the editor class
// of a property; GetComponentProperties creates the editors of a selection.
//
// Values are texts; SetValue raises EPropertyError "Invalid property value"
// or "Value must be between %d and %d" for texts it cannot take, and the
// property keeps its value.

#include "platform/classes/TypeInfo.h"

#include <QRect>
#include <QString>

#include <Qt>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IPropEditorDesigner;
class QFontMetrics;
class QPainter;
class TComponent;
class TObject;
class TPersistent;

// ---- attributes ----------------------------------------------------------------

enum TPropertyAttribute {
    paValueList,       // offers a drop-down list of GetValues
    paSubProperties,   // expandable: GetProperties
    paDialog,          // has a "..." button that calls Edit
    paMultiSelect,     // may be edited for several objects at once
    paAutoUpdate,      // applied while the user types
    paSortList,        // the value list is sorted
    paReadOnly,        // the value text cannot be typed
    paRevertable,
};
using TPropertyAttributes = unsigned;   // bit n = attribute n
constexpr TPropertyAttributes Attrs(std::initializer_list<TPropertyAttribute> list)
{
    TPropertyAttributes set = 0;
    for (TPropertyAttribute a : list)
        set |= 1u << a;
    return set;
}
constexpr bool HasAttr(TPropertyAttributes set, TPropertyAttribute a)
{
    return (set >> a) & 1u;
}

// Sets of type kinds (the property list's filter).
using TTypeKinds = unsigned;   // bit n = TTypeKind n
constexpr TTypeKinds KindBit(TTypeKind kind)
{
    return 1u << unsigned(kind);
}
constexpr TTypeKinds tkAny = (1u << (unsigned(TTypeKind::Method) + 1)) - 1;
constexpr TTypeKinds tkMethods = KindBit(TTypeKind::Method);
constexpr TTypeKinds tkProperties = tkAny & ~tkMethods;

// ---- editor classes ------------------------------------------------------------

class TPropertyEditor;
using TPropertyEditorPtr = std::unique_ptr<TPropertyEditor>;

// An editor class: its name and how to make one for a designer and a number
// of edited objects. Compared by address: EditorClassOf<T>() is one object.
struct TPropertyEditorClassInfo
{
    QString Name;
    std::function<TPropertyEditorPtr(IPropEditorDesigner* designer, int propCount)> Create;
};
using TPropertyEditorClass = const TPropertyEditorClassInfo*;

template <typename E>
TPropertyEditorClass EditorClassOf()
{
    static const TPropertyEditorClassInfo info{
        QString::fromLatin1(E::kClassName),
        [](IPropEditorDesigner* designer, int propCount) -> TPropertyEditorPtr {
            return std::make_unique<E>(designer, propCount);
        }};
    return &info;
}

// Declares an editor class's name and identity inside its body.
#define LM_PROPERTY_EDITOR(Cls)                                                                  \
public:                                                                                          \
    static constexpr const char* kClassName = #Cls;                                              \
    TPropertyEditorClass ClassType() const override { return EditorClassOf<Cls>(); }            \
                                                                                                 \
private:

using TGetPropProc = std::function<void(TPropertyEditorPtr editor)>;
using TGetStrProc = std::function<void(const QString&)>;

// The keys and buttons held when the property list asks an editor to Edit
// (a Ctrl+click on a component reference selects that component). The list
// sets it from the event that asked; elsewhere Qt's current state counts.
struct TEditGesture
{
    Qt::KeyboardModifiers Modifiers;
    Qt::MouseButtons Buttons;
};
TEditGesture CurrentEditGesture();
class TEditGestureScope
{
public:
    explicit TEditGestureScope(TEditGesture gesture);
    ~TEditGestureScope();
    TEditGestureScope(const TEditGestureScope&) = delete;
    TEditGestureScope& operator=(const TEditGestureScope&) = delete;

private:
    std::optional<TEditGesture> FSaved;
};

// The messages of property errors.
QString InvalidPropertyValueText();                      // "Invalid property value"
QString OutOfRangeText(int64_t minValue, int64_t maxValue);   // "Value must be between %d and %d"
[[noreturn]] void RaiseInvalidPropertyValue();

// ---- TPropertyEditor ---------------------------------------------------------------

struct TPropEntry
{
    TPersistent* Instance = nullptr;
    const PropInfo* Prop = nullptr;
};

class TPropertyEditor
{
public:
    static constexpr const char* kClassName = "TPropertyEditor";

    TPropertyEditor(IPropEditorDesigner* designer, int propCount);
    virtual ~TPropertyEditor();
    TPropertyEditor(const TPropertyEditor&) = delete;
    TPropertyEditor& operator=(const TPropertyEditor&) = delete;

    virtual TPropertyEditorClass ClassType() const { return EditorClassOf<TPropertyEditor>(); }
    QString ClassName() const { return ClassType()->Name; }

    virtual QString GetName() const;
    virtual TPropertyAttributes GetAttributes() const;
    virtual QString GetValue() const;
    virtual int GetEditLimit() const { return 2047; }
    virtual bool AllEqual() const { return PropCount() == 1; }
    virtual bool AutoFill() const { return true; }
    virtual void GetProperties(const TGetPropProc& proc) {}
    virtual void GetValues(const TGetStrProc& proc) const {}
    // Default: the next entry of the value list (Algorithms of the
    // framework); dialogs override it.
    virtual void Edit();
    virtual void Activate() {}
    virtual void SetValue(const QString& value) {}
    virtual void Initialize() {}

    // Drawing in the property list. The painter's pen is the text colour;
    // the background is drawn already.
    virtual void ListMeasureWidth(const QString& value, const QFontMetrics& metrics, int& width) const {}
    virtual void ListMeasureHeight(const QString& value, const QFontMetrics& metrics, int& height) const {}
    // The value text at the rectangle's left + 1, top + 1, clipped to it.
    virtual void ListDrawValue(const QString& value, QPainter& painter, const QRect& rect, bool selected) const;
    // The visual value drawn the same way.
    virtual void PropDrawValue(QPainter& painter, const QRect& rect, bool selected) const;

    IPropEditorDesigner* Designer() const { return FDesigner; }
    int PropCount() const { return int(FPropList->size()); }
    void SetPropEntry(int index, TPersistent* instance, const PropInfo* prop);
    const PropInfo* GetPropInfo() const { return FPropList->at(0).Prop; }
    // The declared type: kind, type name, class.
    const PropInfo& GetPropType() const { return *GetPropInfo(); }
    TPersistent* GetComponent(int index) const { return FPropList->at(size_t(index)).Instance; }
    const PropInfo* GetPropInfoAt(int index) const { return FPropList->at(size_t(index)).Prop; }

    // GetValue when AllEqual, else empty.
    QString GetVisualValue() const;
    QString GetStrValue() const { return GetStrValueAt(0); }
    QString GetStrValueAt(int index) const;
    int64_t GetOrdValue() const { return GetOrdValueAt(0); }
    int64_t GetOrdValueAt(int index) const;
    int64_t GetInt64Value() const { return GetInt64ValueAt(0); }
    int64_t GetInt64ValueAt(int index) const;
    double GetFloatValue() const { return GetFloatValueAt(0); }
    double GetFloatValueAt(int index) const;
    TObject* GetObjValue() const { return GetObjValueAt(0); }
    TObject* GetObjValueAt(int index) const;
    // Each sets the value on every entry, then calls Modified.
    void SetStrValue(const QString& value);
    void SetOrdValue(int64_t value);
    void SetInt64Value(int64_t value);
    void SetFloatValue(double value);
    void SetObjValue(TObject* value);
    // The designer's Modified, when there is a designer.
    void Modified();
    // False when an edited component asks for a trial read (csCheckPropAvail)
    // and reading its value fails.
    bool ValueAvailable();

protected:
    // A nested editor shares the designer and the entries of its parent.
    explicit TPropertyEditor(const TPropertyEditor& parent, std::nullptr_t nested);
    // Writes one entry's ordinal value (no Modified).
    void WriteOrdValueAt(int index, int64_t value);

private:
    IPropEditorDesigner* FDesigner;
    std::shared_ptr<std::vector<TPropEntry>> FPropList;
};

// ---- editors by type kind ------------------------------------------------------------

class TOrdinalProperty : public TPropertyEditor
{
    LM_PROPERTY_EDITOR(TOrdinalProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    int GetEditLimit() const override { return 63; }
    bool AllEqual() const override;
};

class TIntegerProperty : public TOrdinalProperty
{
    LM_PROPERTY_EDITOR(TIntegerProperty)
public:
    using TOrdinalProperty::TOrdinalProperty;
    QString GetValue() const override;
    void SetValue(const QString& value) override;

protected:
    // Checks the range of the property's type and sets the value.
    void SetCheckedValue(int64_t value);
};

class TCharProperty : public TOrdinalProperty
{
    LM_PROPERTY_EDITOR(TCharProperty)
public:
    using TOrdinalProperty::TOrdinalProperty;
    QString GetValue() const override;
    void SetValue(const QString& value) override;
};

class TEnumProperty : public TOrdinalProperty
{
    LM_PROPERTY_EDITOR(TEnumProperty)
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() const override;
    QString GetValue() const override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;
};

class TFloatProperty : public TPropertyEditor
{
    LM_PROPERTY_EDITOR(TFloatProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    bool AllEqual() const override;
    QString GetValue() const override;
    void SetValue(const QString& value) override;
};

class TStringProperty : public TPropertyEditor
{
    LM_PROPERTY_EDITOR(TStringProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    int GetEditLimit() const override { return 255; }
    bool AllEqual() const override;
    QString GetValue() const override { return GetStrValue(); }
    void SetValue(const QString& value) override { SetStrValue(value); }
};

class TInt64Property : public TPropertyEditor
{
    LM_PROPERTY_EDITOR(TInt64Property)
public:
    using TPropertyEditor::TPropertyEditor;
    int GetEditLimit() const override { return 63; }
    bool AllEqual() const override;
    QString GetValue() const override;
    void SetValue(const QString& value) override;
};

class TSetProperty : public TOrdinalProperty
{
    LM_PROPERTY_EDITOR(TSetProperty)
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() const override;
    QString GetValue() const override;
    void GetProperties(const TGetPropProc& proc) override;
};

class TClassProperty : public TPropertyEditor
{
    LM_PROPERTY_EDITOR(TClassProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() const override;
    // The value names the property's type: the same for every edited object.
    bool AllEqual() const override { return true; }
    QString GetValue() const override;
    void GetProperties(const TGetPropProc& proc) override;
};

// An editor made for a part of another editor's value: it works on the
// same entries and frees nothing of them.
class TNestedProperty : public TPropertyEditor
{
    LM_PROPERTY_EDITOR(TNestedProperty)
public:
    explicit TNestedProperty(const TPropertyEditor& parent) : TPropertyEditor(parent, nullptr) {}
    // Only so that the class can be named; a nested editor needs a parent.
    TNestedProperty(IPropEditorDesigner* designer, int propCount) : TPropertyEditor(designer, propCount) {}
};

// One element of a set: True when the set holds it.
class TSetElementProperty : public TNestedProperty
{
    LM_PROPERTY_EDITOR(TSetElementProperty)
public:
    TSetElementProperty(const TPropertyEditor& parent, int element) : TNestedProperty(parent), FElement(element) {}
    TSetElementProperty(IPropEditorDesigner* designer, int propCount) : TNestedProperty(designer, propCount) {}

    int Element() const { return FElement; }
    TPropertyAttributes GetAttributes() const override;
    QString GetName() const override;
    bool AllEqual() const override;
    QString GetValue() const override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;

private:
    int FElement = 0;
    bool HasElement(int index) const;
};
