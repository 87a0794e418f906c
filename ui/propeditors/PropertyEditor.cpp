/*
 * Implements the base property editor and the editors for each type kind, along with a
 * program-wide edit gesture and the texts of property errors. Each editor holds a shared list of
 * entries, each an object and its property information. Getters read one entry through the
 * property's Get, usually entry 0. Setters write every entry and then call Modified, which tells
 * the designer. A nested editor, such as a set element, shares its parent's entry list, so writing
 * through it changes the same objects. The property list sets the gesture with TEditGestureScope
 * around an Edit, and CurrentEditGesture reads it.
 */
#include "ui/propeditors/PropertyEditor.h"

#include "platform/classes/Component.h"
#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"
#include "ui/propeditors/PropEditorDesigner.h"
#include "ui/propeditors/PropEditorRegistry.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

// ---- the gesture of an edit request ------------------------------------------------

namespace {
// A function-local static, so it exists from first use; there is one slot for the whole program,
// and nothing makes it per thread.
std::optional<TEditGesture>& editGesture()
{
    static std::optional<TEditGesture> gesture;
    return gesture;
}
} // namespace

// A gesture set by a live TEditGestureScope takes precedence; otherwise Qt's current modifier and
// button state is reported.
TEditGesture CurrentEditGesture()
{
    if (editGesture())
        return *editGesture();
    return {QGuiApplication::keyboardModifiers(), QGuiApplication::mouseButtons()};
}

// The previous gesture is kept so nested scopes undo in reverse order: if A sets Ctrl and B sets
// Shift, B's destructor brings back Ctrl and A's brings back no gesture.
TEditGestureScope::TEditGestureScope(TEditGesture gesture) : FSaved(editGesture())
{
    editGesture() = gesture;
}

TEditGestureScope::~TEditGestureScope()
{
    editGesture() = FSaved;
}

QString InvalidPropertyValueText()
{
    return QStringLiteral("Invalid property value");
}

QString OutOfRangeText(int64_t minValue, int64_t maxValue)
{
    return QStringLiteral("Value must be between %1 and %2").arg(minValue).arg(maxValue);
}

void RaiseInvalidPropertyValue()
{
    throw EPropertyError(InvalidPropertyValueText());
}

// ---- TPropertyEditor ---------------------------------------------------------------

TPropertyEditor::TPropertyEditor(IPropEditorDesigner* designer, int propCount)
    : FDesigner(designer), FPropList(std::make_shared<std::vector<TPropEntry>>(size_t(std::max(propCount, 1))))
{
}

// Copies the shared pointer, not the vector, so entries set through either editor are seen by both
// and outlive whichever editor is freed first.
TPropertyEditor::TPropertyEditor(const TPropertyEditor& parent, std::nullptr_t)
    : FDesigner(parent.FDesigner), FPropList(parent.FPropList)
{
}

TPropertyEditor::~TPropertyEditor() = default;

QString TPropertyEditor::GetName() const
{
    // Entry 0 always exists because the other constructor makes at least one entry, but its Prop
    // stays null until SetPropEntry runs, hence the empty name.
    return GetPropInfo() ? GetPropInfo()->Name : QString();
}

TPropertyAttributes TPropertyEditor::GetAttributes() const
{
    return Attrs({paMultiSelect, paRevertable});
}

QString TPropertyEditor::GetValue() const
{
    return QStringLiteral("(Unknown)");
}

// Cycles to the next entry of the value list; editors with dialogs override this. When AutoFill is
// false or the list is empty, the value is left alone.
void TPropertyEditor::Edit()
{
    if (!AutoFill())
        return;
    QStringList values;
    GetValues([&](const QString& value) { values << value; });
    if (values.isEmpty())
        return;
    // With paSortList the values are ordered case-insensitively before the current one is looked
    // up, so "next" follows the sorted order.
    if (HasAttr(GetAttributes(), paSortList))
        std::stable_sort(values.begin(), values.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    const QString value = GetValue();
    auto found = std::find_if(values.begin(), values.end(),
                              [&](const QString& v) { return v.compare(value, Qt::CaseInsensitive) == 0; });
    const int current = found == values.end() ? -1 : int(found - values.begin());
    // For the values False and True with the current value "true", the match is index 1, which is
    // the last, so the next is 0 and False is set. A value not in the list gives -1 and also picks
    // entry 0.
    const int next = current < 0 || current == values.size() - 1 ? 0 : current + 1;
    SetValue(values[next]);
}

void TPropertyEditor::ListDrawValue(const QString& value, QPainter& painter, const QRect& rect, bool) const
{
    painter.save();
    painter.setClipRect(rect);
    // The one-pixel inset and the clip keep long text inside the cell instead of spilling into the
    // next column.
    painter.drawText(rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, value);
    painter.restore();
}

void TPropertyEditor::PropDrawValue(QPainter& painter, const QRect& rect, bool selected) const
{
    // The qualified call always runs the base text drawing, even when a subclass overrides
    // ListDrawValue.
    TPropertyEditor::ListDrawValue(GetVisualValue(), painter, rect, selected);
}

// at() throws std::out_of_range for an index of PropCount or more.
void TPropertyEditor::SetPropEntry(int index, TPersistent* instance, const PropInfo* prop)
{
    (*FPropList).at(size_t(index)) = TPropEntry{instance, prop};
}

QString TPropertyEditor::GetVisualValue() const
{
    // In a multiple selection with differing values the cell shows empty text rather than one
    // object's value.
    return AllEqual() ? GetValue() : QString();
}

QString TPropertyEditor::GetStrValueAt(int index) const
{
    const TPropEntry& e = FPropList->at(size_t(index));
    // Assumes the entry's Prop and Instance were set; the value goes through the property's Get as
    // a Variant.
    return e.Prop->Get(*e.Instance).toString();
}

int64_t TPropertyEditor::GetOrdValueAt(int index) const
{
    const TPropEntry& e = FPropList->at(size_t(index));
    const Variant v = e.Prop->Get(*e.Instance);
    // Booleans are enumerations here: False 0, True 1.
    if (v.isBoolean())
        return v.rawBool() ? 1 : 0;
    return v.toInt64();
}

int64_t TPropertyEditor::GetInt64ValueAt(int index) const
{
    return GetOrdValueAt(index);
}

double TPropertyEditor::GetFloatValueAt(int index) const
{
    const TPropEntry& e = FPropList->at(size_t(index));
    return e.Prop->Get(*e.Instance).toDouble();
}

TObject* TPropertyEditor::GetObjValueAt(int index) const
{
    const TPropEntry& e = FPropList->at(size_t(index));
    // A property without an object getter reads as nullptr.
    return e.Prop->GetObject ? e.Prop->GetObject(*e.Instance) : nullptr;
}

namespace {
[[noreturn]] void raiseReadOnly(const PropInfo& prop)
{
    throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(prop.Name));
}
} // namespace

// Converts by kind before writing. A boolean enumeration stores nonzero as true. Other
// enumerations keep the low 32 bits as a signed int. Sets and Int64 keep all 64 bits. Other kinds
// wrap, so 4294967295 is stored as -1. Modified is not called; the caller does that after writing
// every entry.
void TPropertyEditor::WriteOrdValueAt(int index, int64_t value)
{
    const TPropEntry& e = FPropList->at(size_t(index));
    if (!e.Prop->Set)
        raiseReadOnly(*e.Prop);
    switch (e.Prop->Kind) {
    case TTypeKind::Enumeration:
        if (e.Prop->EnumType && e.Prop->EnumType->IsBoolean()) {
            e.Prop->Set(*e.Instance, Variant(value != 0));
            return;
        }
        e.Prop->Set(*e.Instance, Variant(int(int32_t(value))));
        return;
    case TTypeKind::Set:
    case TTypeKind::Int64: e.Prop->Set(*e.Instance, Variant((long long)value)); return;
    default:
        // 32-bit kinds keep the low 32 bits (an unsigned value wraps into the int).
        e.Prop->Set(*e.Instance, Variant(int(int32_t(uint32_t(uint64_t(value))))));
        return;
    }
}

void TPropertyEditor::SetStrValue(const QString& value)
{
    // Entries are written in order. A read-only entry throws, which ends the loop with earlier
    // entries already written and Modified not called. WString properties get a wide-string
    // Variant.
    for (const TPropEntry& e : *FPropList) {
        if (!e.Prop->Set)
            raiseReadOnly(*e.Prop);
        e.Prop->Set(*e.Instance, e.Prop->Kind == TTypeKind::WString ? Variant::fromWideString(value) : Variant(value));
    }
    Modified();
}

void TPropertyEditor::SetOrdValue(int64_t value)
{
    // Modified runs once after all entries, not once per entry.
    for (int i = 0; i < PropCount(); ++i)
        WriteOrdValueAt(i, value);
    Modified();
}

void TPropertyEditor::SetInt64Value(int64_t value)
{
    SetOrdValue(value);
}

void TPropertyEditor::SetFloatValue(double value)
{
    for (const TPropEntry& e : *FPropList) {
        if (!e.Prop->Set)
            raiseReadOnly(*e.Prop);
        e.Prop->Set(*e.Instance, Variant(value));
    }
    Modified();
}

void TPropertyEditor::SetObjValue(TObject* value)
{
    for (const TPropEntry& e : *FPropList) {
        if (!e.Prop->SetObject)
            raiseReadOnly(*e.Prop);
        e.Prop->SetObject(*e.Instance, value);
    }
    Modified();
}

void TPropertyEditor::Modified()
{
    // Without a designer the change is not reported anywhere.
    if (FDesigner)
        FDesigner->Modified();
}

// Only components whose style includes csCheckPropAvail get a trial read. The first such component
// decides: any std::exception from GetValue or AllEqual makes the value unavailable. Without such
// a component the result is true.
bool TPropertyEditor::ValueAvailable()
{
    for (const TPropEntry& e : *FPropList) {
        const auto* component = dynamic_cast<const TComponent*>(e.Instance);
        if (!component || !(component->ComponentStyle() & csCheckPropAvail))
            continue;
        try {
            GetValue();
            AllEqual();
        } catch (const std::exception&) {
            return false;
        }
        return true;   // the first such object decides
    }
    return true;
}

// ---- TOrdinalProperty, TIntegerProperty, TCharProperty -----------------------------

bool TOrdinalProperty::AllEqual() const
{
    // Compares each other entry with entry 0; a single entry is always equal.
    const int64_t first = GetOrdValue();
    for (int i = 1; i < PropCount(); ++i)
        if (GetOrdValueAt(i) != first)
            return false;
    return true;
}

QString TIntegerProperty::GetValue() const
{
    const int64_t value = GetOrdValue();
    // For an unsigned 32-bit range, a stored -1 is shown as 4294967295.
    if (GetPropInfo()->OrdinalRange().Unsigned32())
        return QString::number(uint32_t(uint64_t(value)));
    return QString::number(value);
}

void TIntegerProperty::SetValue(const QString& value)
{
    SetCheckedValue(StrToInt64(value));
}

void TIntegerProperty::SetCheckedValue(int64_t value)
{
    const TOrdinalRange range = GetPropInfo()->OrdinalRange();
    // For a range of 0 to 255, the text "300" raises "Value must be between 0 and 255" and nothing
    // is written.
    if (value < range.Min || value > range.Max)
        throw EPropertyError(OutOfRangeText(range.Min, range.Max));
    SetOrdValue(value);
}

QString TCharProperty::GetValue() const
{
    const int64_t code = GetOrdValue();
    // Codes 33 to 127 show as the character itself, so 65 shows as "A". Others use the # form, so
    // a space (32) shows as "#32".
    if (code >= 33 && code <= 127)
        return QString(QChar(char16_t(code)));
    return QStringLiteral("#%1").arg(code);
}

void TCharProperty::SetValue(const QString& value)
{
    // Empty text gives code 0, and a single character gives its own code, so "#" alone is 35.
    // Longer text must start with '#', so "#65" is 65; anything else is invalid.
    int64_t code = 0;
    if (value.size() == 1)
        code = value[0].unicode();
    else if (!value.isEmpty()) {
        if (value[0] != u'#')
            RaiseInvalidPropertyValue();
        code = StrToInt64(value.mid(1));
    }
    const TOrdinalRange range = GetPropInfo()->OrdinalRange();
    if (code < range.Min || code > range.Max)
        throw EPropertyError(OutOfRangeText(range.Min, range.Max));
    SetOrdValue(code);
}

// ---- TEnumProperty -------------------------------------------------------------------

TPropertyAttributes TEnumProperty::GetAttributes() const
{
    return Attrs({paValueList, paMultiSelect, paSortList, paRevertable});
}

QString TEnumProperty::GetValue() const
{
    const EnumInfo* type = GetPropInfo()->EnumType;
    if (!type)
        return QString::number(GetOrdValue());
    int64_t value = GetOrdValue();
    // A value outside the enumeration's range is shown with the name of its highest member.
    if (value < type->MinValue() || value > type->MaxValue())
        value = type->MaxValue();
    return type->NameOf(int(value));
}

void TEnumProperty::GetValues(const TGetStrProc& proc) const
{
    if (const EnumInfo* type = GetPropInfo()->EnumType)
        for (const QString& name : type->Names())
            proc(name);
}

void TEnumProperty::SetValue(const QString& value)
{
    const EnumInfo* type = GetPropInfo()->EnumType;
    // Without enumeration information every text is refused.
    const std::optional<int> element = type ? type->ValueOf(value) : std::nullopt;
    if (!element)
        RaiseInvalidPropertyValue();
    SetOrdValue(*element);
}

// ---- TFloatProperty, TInt64Property, TStringProperty -------------------------------------

bool TFloatProperty::AllEqual() const
{
    const double first = GetFloatValue();
    for (int i = 1; i < PropCount(); ++i)
        if (GetFloatValueAt(i) != first)
            return false;
    return true;
}

QString TFloatProperty::GetValue() const
{
    const PropInfo& prop = *GetPropInfo();
    switch (prop.FloatType) {
    // Single values show 7 significant digits; Currency and the 15-digit default are handled
    // below.
    case TFloatType::Single: return FloatToStrF(GetFloatValue(), ffGeneral, 7, 0);
    case TFloatType::Currency: {
        // Held exactly: all of its digits.
        const TPropEntry e{GetComponent(0), &prop};
        return CurrToStr(e.Prop->Get(*e.Instance).toCurrency());
    }
    default:
        // Extended and Comp values are held in doubles here: more than 15
        // digits would only show the binary rest (0.1 as 0.100000000000000006).
        return FloatToStrF(GetFloatValue(), ffGeneral, 15, 0);
    }
}

void TFloatProperty::SetValue(const QString& value)
{
    SetFloatValue(StrToFloat(value));
}

bool TInt64Property::AllEqual() const
{
    const int64_t first = GetInt64Value();
    for (int i = 1; i < PropCount(); ++i)
        if (GetInt64ValueAt(i) != first)
            return false;
    return true;
}

QString TInt64Property::GetValue() const
{
    return QString::number(GetInt64Value());
}

void TInt64Property::SetValue(const QString& value)
{
    SetInt64Value(StrToInt64(value));
}

bool TStringProperty::AllEqual() const
{
    const QString first = GetStrValue();
    for (int i = 1; i < PropCount(); ++i)
        if (GetStrValueAt(i) != first)
            return false;
    return true;
}

// ---- TSetProperty, TSetElementProperty ------------------------------------------------------

TPropertyAttributes TSetProperty::GetAttributes() const
{
    return Attrs({paSubProperties, paMultiSelect, paReadOnly, paRevertable});
}

QString TSetProperty::GetValue() const
{
    // Only bits 0 to 31 are listed. Bits 0 and 2 set give "[a,c]" when those are the member names,
    // or "[0,2]" without a type.
    const uint64_t bits = uint64_t(GetOrdValue());
    const EnumInfo* type = GetPropInfo()->EnumType;
    QStringList names;
    for (int i = 0; i < 32; ++i)
        if ((bits >> i) & 1u)
            names << (type ? type->NameOf(i) : QString::number(i));
    return u'[' + names.join(u',') + u']';
}

void TSetProperty::GetProperties(const TGetPropProc& proc)
{
    const EnumInfo* type = GetPropInfo()->EnumType;
    if (!type)
        return;
    // Makes one element editor per member, from the lowest to the highest, each sharing this
    // editor's entries.
    for (int element = type->MinValue(); element <= type->MaxValue(); ++element)
        proc(std::make_unique<TSetElementProperty>(*this, element));
}

TPropertyAttributes TSetElementProperty::GetAttributes() const
{
    return Attrs({paValueList, paMultiSelect, paSortList});
}

QString TSetElementProperty::GetName() const
{
    const EnumInfo* type = GetPropInfo()->EnumType;
    return type ? type->NameOf(FElement) : QString::number(FElement);
}

bool TSetElementProperty::HasElement(int index) const
{
    // Reads the whole set of entry index and tests the bit numbered by this element.
    return (uint64_t(GetOrdValueAt(index)) >> FElement) & 1u;
}

bool TSetElementProperty::AllEqual() const
{
    const bool first = HasElement(0);
    for (int i = 1; i < PropCount(); ++i)
        if (HasElement(i) != first)
            return false;
    return true;
}

QString TSetElementProperty::GetValue() const
{
    return EnumInfo::Boolean().NameOf(HasElement(0) ? 1 : 0);
}

void TSetElementProperty::GetValues(const TGetStrProc& proc) const
{
    for (const QString& name : EnumInfo::Boolean().Names())
        proc(name);
}

void TSetElementProperty::SetValue(const QString& value)
{
    // Only "True", in any case, includes the element; every other text removes it. With bits 0101
    // and element 1, True gives 0111.
    const bool include = value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    // Each object keeps its other members: only this element changes.
    for (int i = 0; i < PropCount(); ++i) {
        uint64_t bits = uint64_t(GetOrdValueAt(i));
        if (include)
            bits |= uint64_t(1) << FElement;
        else
            bits &= ~(uint64_t(1) << FElement);
        // The shared entry's property is the set itself, so the write keeps all 64 bits.
        WriteOrdValueAt(i, int64_t(bits));
    }
    Modified();
}

// ---- TClassProperty ------------------------------------------------------------------------

TPropertyAttributes TClassProperty::GetAttributes() const
{
    return Attrs({paSubProperties, paMultiSelect, paReadOnly});
}

QString TClassProperty::GetValue() const
{
    // Shows the property's type name in parentheses, for example "(TFont)".
    return QStringLiteral("(%1)").arg(GetPropInfo()->TypeName);
}

void TClassProperty::GetProperties(const TGetPropProc& proc)
{
    // Collects the objects held by the edited properties; null or non-persistent values are
    // skipped, and when none remain no sub-rows are offered.
    TDesignerSelectionList objects;
    for (int i = 0; i < PropCount(); ++i)
        if (auto* held = dynamic_cast<TPersistent*>(GetObjValueAt(i)))
            objects.Add(held);
    if (objects.Count() > 0)
        GetComponentProperties(objects, tkProperties, Designer(), proc);
}
