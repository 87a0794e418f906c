/*
 * Supplies the classes, designer and helpers the property-editor tests share. The test component
 * classes publish one property of every kind and platform type the registry knows. The recording
 * designer logs each call as a line of text that CallsOf later slices by operation. The helpers
 * build editors for a selection through GetComponentProperties and turn thrown exceptions into
 * messages. TKindsComponent registers the TKeyEvent event type on its first construction, so that
 * type exists only once such a component has been made.
 */
#include "tests/ui/propeditors/PropEditorTestSupport.h"

#include "platform/core/Exceptions.h"
#include "ui/propeditors/PropEditorRegistry.h"

namespace lm::test {

// A three-name enumeration, built once, used by EnumValue and as the element type of SetValue.
const EnumInfo& TestEnumInfo()
{
    static const EnumInfo info(QStringLiteral("TTestEnum"),
                               {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    return info;
}

const ClassInfo& TTestItem::StaticClassInfo()
{
    // TTestItem publishes a single Caption string, edited through its own getter and setter.
    static const ClassInfo info = ClassBuilder<TTestItem, TCollectionItem>(QStringLiteral("TTestItem"))
                                      .String(QStringLiteral("Caption"), &TTestItem::Caption, &TTestItem::SetCaption)
                                      .Build();
    return info;
}

const ClassInfo& TTestItems::StaticClassInfo()
{
    // Class info for the collection that TKindsComponent's Items property holds.
    static const ClassInfo info = ClassBuilder<TTestItems, TCollection>(QStringLiteral("TTestItems")).BuildAbstract();
    return info;
}

namespace {
// Returns a getter lambda that reads the member through the pointer-to-member and returns a copy.
// This saves writing one lambda per property.
template <auto Member>
auto field()
{
    return [](const TKindsComponent& c) { return c.*Member; };
}
// decltype(c.*Member) on a non-const object is a reference type. Removing the reference gives the
// member's own type, which v is converted to before assignment.
template <auto Member>
auto setField()
{
    return [](TKindsComponent& c, auto v) { c.*Member = std::remove_reference_t<decltype(c.*Member)>(v); };
}
} // namespace

const ClassInfo& TKindsComponent::StaticClassInfo()
{
    using K = TKindsComponent;
    // Each .Type call gives the property just before it a named type such as Byte, TColor or
    // TCaption, and the registry chooses platform editors by that name. ReadOnlyValue has a null
    // setter, so it is read-only and left out of the listings.
    static const ClassInfo info =
        ClassBuilder<K, TComponent>(QStringLiteral("TKindsComponent"))
            .Integer(QStringLiteral("IntValue"), field<&K::IntValue>(), setField<&K::IntValue>())
            .Integer(QStringLiteral("ByteValue"), field<&K::ByteValue>(), setField<&K::ByteValue>())
            .Type(QStringLiteral("Byte"))
            .Integer(QStringLiteral("CardinalValue"), field<&K::CardinalValue>(), setField<&K::CardinalValue>())
            .Type(QStringLiteral("Cardinal"))
            .Int64(QStringLiteral("BigValue"), field<&K::BigValue>(), setField<&K::BigValue>())
            .Char(QStringLiteral("CharValue"), field<&K::CharValue>(), [](K& c, QChar v) { c.CharValue = v; })
            .Enumeration(QStringLiteral("EnumValue"), field<&K::EnumValue>(), setField<&K::EnumValue>(), TestEnumInfo())
            .SetOf(QStringLiteral("SetValue"), field<&K::SetValue>(), setField<&K::SetValue>(), TestEnumInfo(),
                   QStringLiteral("TTestSet"))
            .Boolean(QStringLiteral("Flag"), field<&K::Flag>(), setField<&K::Flag>())
            .Float(QStringLiteral("DoubleValue"), field<&K::DoubleValue>(), setField<&K::DoubleValue>())
            .Float(QStringLiteral("SingleValue"), field<&K::SingleValue>(), setField<&K::SingleValue>(),
                   TFloatType::Single)
            .Float(QStringLiteral("CurrencyValue"), field<&K::CurrencyValue>(),
                   [](K& c, Currency v) { c.CurrencyValue = v; }, TFloatType::Currency)
            .String(QStringLiteral("Text"), field<&K::Text>(), [](K& c, const QString& v) { c.Text = v; })
            .WideString(QStringLiteral("WideText"), field<&K::WideText>(), [](K& c, const QString& v) { c.WideText = v; })
            .VariantProp(QStringLiteral("VariantValue"), field<&K::VariantValue>(),
                         [](K& c, const Variant& v) { c.VariantValue = v; })
            .Object(QStringLiteral("Font"), field<&K::Font>(), &K::SetFont, TFont::StaticClassInfo())
            .Object(QStringLiteral("Lines"), field<&K::Lines>(), &K::SetLines, TStrings::StaticClassInfo())
            .Object(QStringLiteral("Items"), field<&K::Items>(), &K::SetItems, TTestItems::StaticClassInfo())
            .Object(QStringLiteral("Ref"), field<&K::Ref>(), [](K& c, TComponent* v) { c.Ref = v; },
                    TComponent::StaticClassInfo())
            .Event(QStringLiteral("OnClick"), field<&K::OnClick>(), [](K& c, const QString& v) { c.OnClick = v; })
            .Event(QStringLiteral("OnKeyDown"), field<&K::OnKeyDown>(), [](K& c, const QString& v) { c.OnKeyDown = v; },
                   QStringLiteral("TKeyEvent"))
            .Integer(QStringLiteral("Color"), field<&K::Color>(), setField<&K::Color>())
            .Type(QStringLiteral("TColor"))
            .Integer(QStringLiteral("Cursor"), field<&K::Cursor>(), setField<&K::Cursor>())
            .Type(QStringLiteral("TCursor"))
            .Integer(QStringLiteral("ShortCut"), field<&K::ShortCut>(), setField<&K::ShortCut>())
            .Type(QStringLiteral("TShortCut"))
            .Integer(QStringLiteral("ModalResult"), field<&K::ModalResult>(), setField<&K::ModalResult>())
            .Type(QStringLiteral("TModalResult"))
            .Integer(QStringLiteral("Charset"), field<&K::Charset>(), setField<&K::Charset>())
            .Type(QStringLiteral("TFontCharset"))
            .Float(QStringLiteral("Date"), field<&K::Date>(), setField<&K::Date>(), TFloatType::Double,
                   QStringLiteral("TDate"))
            .Float(QStringLiteral("Time"), field<&K::Time>(), setField<&K::Time>(), TFloatType::Double,
                   QStringLiteral("TTime"))
            .Float(QStringLiteral("DateTime"), field<&K::DateTime>(), setField<&K::DateTime>(), TFloatType::Double,
                   QStringLiteral("TDateTime"))
            .String(QStringLiteral("Caption"), field<&K::Caption>(), [](K& c, const QString& v) { c.Caption = v; })
            .Type(QStringLiteral("TCaption"))
            .Enumeration(QStringLiteral("BrushStyle"), field<&K::BrushStyle>(), setField<&K::BrushStyle>(),
                         BrushStyleInfo())
            .Enumeration(QStringLiteral("PenStyle"), field<&K::PenStyle>(), setField<&K::PenStyle>(), PenStyleInfo())
            .Integer(QStringLiteral("TabOrder"), field<&K::TabOrder>(), setField<&K::TabOrder>())
            .Type(QStringLiteral("TTabOrder"))
            .Integer(QStringLiteral("ReadOnlyValue"), field<&K::ReadOnlyValue>(), nullptr)
            .Build();
    return info;
}

TKindsComponent::TKindsComponent(TComponent* owner)
    : TComponent(owner), Font(new TFont), Lines(new TStringList), Items(new TTestItems(this))
{
    // Names the collection after the property that holds it.
    Items->SetPropName(QStringLiteral("Items"));
    // The static's initialiser runs once per process, on the first construction. It registers
    // TKeyEvent with Key as a Var parameter, which the Methods test expects to be left out of the
    // parameter text.
    static const bool registered = [] {
        RegisterEventType({QStringLiteral("TKeyEvent"),
                           {{QStringLiteral("Sender"), QStringLiteral("TObject"), TParamFlag::None},
                            {QStringLiteral("Key"), QStringLiteral("Word"), TParamFlag::Var},
                            {QStringLiteral("Shift"), QStringLiteral("TShiftState"), TParamFlag::None}}});
        return true;
    }();
    (void)registered;
}

TKindsComponent::~TKindsComponent()
{
    // Frees the three objects allocated in the constructor, in reverse order of creation.
    delete Items;
    delete Lines;
    delete Font;
}

const ClassInfo& TOtherComponent::StaticClassInfo()
{
    using O = TOtherComponent;
    static const ClassInfo info =
        ClassBuilder<O, TComponent>(QStringLiteral("TOtherComponent"))
            .Integer(QStringLiteral("Color"), [](const O& o) { return o.Color; }, [](O& o, int v) { o.Color = v; })
            .Type(QStringLiteral("TColor"))
            .String(QStringLiteral("Caption"), [](const O& o) { return o.Caption; },
                    [](O& o, const QString& v) { o.Caption = v; })
            .Type(QStringLiteral("TCaption"))
            .Integer(QStringLiteral("OnlyHere"), [](const O& o) { return o.OnlyHere; },
                     [](O& o, int v) { o.OnlyHere = v; })
            .Build();
    return info;
}

const ClassInfo& TCheckedComponent::StaticClassInfo()
{
    using C = TCheckedComponent;
    // Broken's getter always throws, and its setter ignores the value.
    static const ClassInfo info = ClassBuilder<C, TComponent>(QStringLiteral("TCheckedComponent"))
                                      .Integer(QStringLiteral("Broken"), &C::Broken, [](C&, int) {})
                                      .BuildAbstract();
    return info;
}

// The availability flag is set only on request, so the tests can make one component of each kind.
TCheckedComponent::TCheckedComponent(bool checkAvailability) : TComponent(nullptr)
{
    if (checkAvailability)
        SetComponentStyle(ComponentStyle() | csCheckPropAvail);
}

int TCheckedComponent::Broken() const
{
    throw EInvalidOperation(QStringLiteral("not available now"));
}

// ---- TRecordingDesigner ----------------------------------------------------------------------

void TRecordingDesigner::Modified()
{
    // Counts calls; the tests compare this with one per accepted font dialog.
    ++ModifiedCount;
}

void TRecordingDesigner::GetMethods(const TEventTypeInfo* typeData, const TGetStrProc& proc)
{
    // Logs the event type's name, or "?" for null, then reports each entry of Methods in order.
    Calls << QStringLiteral("GetMethods %1").arg(typeData ? typeData->Name : QStringLiteral("?"));
    for (const QString& m : Methods)
        proc(m);
}

void TRecordingDesigner::ShowMethod(const QString& name)
{
    Calls << QStringLiteral("ShowMethod ") + name;
}

void TRecordingDesigner::SelectComponent(TComponent* component)
{
    // A null component is logged as "nil".
    Calls << QStringLiteral("SelectComponent ") + (component ? component->Name() : QStringLiteral("nil"));
}

// Lists, in component order, the names of root's direct components that inherit the class. With no
// root it lists nothing, and it never writes to Calls.
void TRecordingDesigner::GetComponentNames(const ClassInfo& classType, const TGetStrProc& proc)
{
    if (!FRoot)
        return;
    for (int i = 0; i < FRoot->ComponentCount(); ++i)
        if (FRoot->Components(i)->InheritsFrom(classType))
            proc(FRoot->Components(i)->Name());
}

void TRecordingDesigner::RefreshComponentList()
{
    Calls << QStringLiteral("RefreshComponentList");
}

void TRecordingDesigner::AddEditorForm(QWidget* form)
{
    Calls << QStringLiteral("AddEditorForm");
    EditorForms.push_back(form);
}

void TRecordingDesigner::SelectRoot()
{
    Calls << QStringLiteral("SelectRoot");
}

void TRecordingDesigner::ShowComponent(TPersistent* object)
{
    const auto* component = dynamic_cast<TComponent*>(object);
    const auto* item = dynamic_cast<TCollectionItem*>(object);
    // Uses the component's name, else the collection item's display name, else "nil".
    Calls << QStringLiteral("ShowComponent ")
            + (component ? component->Name() : item ? item->DisplayName() : QStringLiteral("nil"));
}

// MethodExists reads ExistingMethods, and CreateMethod adds to it, so a method created once counts
// as existing from then on.
bool TRecordingDesigner::MethodExists(const QString& name)
{
    return ExistingMethods.contains(name);
}

void TRecordingDesigner::CreateMethod(const QString& name, const TEventTypeInfo* typeData)
{
    Calls << QStringLiteral("CreateMethod %1 %2").arg(name, typeData ? typeData->Name : QStringLiteral("?"));
    ExistingMethods.insert(name);
}

QString TRecordingDesigner::GetComponentName(TComponent* component)
{
    return component ? component->Name() : QString();
}

TComponent* TRecordingDesigner::GetComponent(const QString& name)
{
    // Searches by name under root and returns null when there is no root.
    return FRoot ? FRoot->FindComponent(name) : nullptr;
}

// Returns the first baseName followed by a number from 1 upward that is not taken under root.
// Without a root, the first candidate, baseName1, is returned.
QString TRecordingDesigner::UniqueName(const QString& baseName)
{
    for (int n = 1;; ++n) {
        const QString name = baseName + QString::number(n);
        if (!FRoot || !FRoot->FindComponent(name))
            return name;
    }
}

// Returns the text after the operation for each matching call, trimmed. "CreateMethod Button1Click
// TNotifyEvent" gives "Button1Click TNotifyEvent", and a bare "SelectRoot" gives an empty string.
// Requiring a space after the operation stops "Show" from matching "ShowMethod".
QStringList TRecordingDesigner::CallsOf(const QString& operation) const
{
    QStringList result;
    for (const QString& call : Calls)
        if (call == operation || call.startsWith(operation + u' '))
            result << call.mid(operation.size()).trimmed();
    return result;
}

// ---- helpers ------------------------------------------------------------------------------------

std::map<QString, TPropertyEditorPtr> EditorsOf(std::vector<TPersistent*> objects, IPropEditorDesigner* designer,
                                                TTypeKinds kinds)
{
    // The selection keeps the objects in the order given, which fixes the order of each editor's
    // entries.
    TDesignerSelectionList selection;
    for (TPersistent* o : objects)
        selection.Add(o);
    std::map<QString, TPropertyEditorPtr> editors;
    // Editors are keyed by name, so a later editor with the same name replaces an earlier one, and
    // the emission order is lost.
    GetComponentProperties(selection, kinds, designer,
                           [&](TPropertyEditorPtr e) { editors[e->GetName()] = std::move(e); });
    return editors;
}

TPropertyEditorPtr EditorFor(TPersistent* object, const QString& propertyName, IPropEditorDesigner* designer)
{
    auto editors = EditorsOf({object}, designer);
    auto it = editors.find(propertyName);
    // Moves the editor out of the map, or returns null when the property is not listed, as with a
    // read-only one.
    return it == editors.end() ? nullptr : std::move(it->second);
}

QStringList ValuesOf(const TPropertyEditor& editor)
{
    QStringList values;
    editor.GetValues([&](const QString& v) { values << v; });
    return values;
}

// Any std::exception is turned into its message through ExceptionMessage, and no exception gives
// an empty string. Exceptions of other types propagate to the caller.
QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    }
    return QString();
}

} // namespace lm::test
