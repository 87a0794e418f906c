/*
 * Fills the property-editor registry with the standard editors, each keyed either by a named type
 * of a given kind or by a class, always with a null owner class and an empty property name. The
 * control-type tables and the shared TMethods instance are set up first, so both exist before any
 * editor is registered.
 */
#include "ui/propeditors/StandardEditors.h"

#include "platform/classes/Collection.h"
#include "platform/classes/Controls.h"
#include "platform/classes/Menus.h"
#include "platform/classes/Strings.h"
#include "ui/propeditors/CollectionEditor.h"
#include "ui/propeditors/MenuDesigner.h"
#include "ui/propeditors/Methods.h"
#include "ui/propeditors/PlatformEditors.h"
#include "ui/propeditors/PropEditorRegistry.h"
#include "ui/propeditors/StringsEditor.h"

void RegisterStandardPropertyEditors()
{
    // The identifier tables the editors list (colours, charsets, cursors).
    RegisterControlTypes();
    // The returned instance is not used; the call creates the shared instance before any editor
    // can ask for it.
    TMethods::Instance();

    // Registers an editor for the type with this kind and name, the name read as Latin-1 text.
    auto named = [](TTypeKind kind, const char* name, TPropertyEditorClass editor) {
        RegisterPropertyEditor(TPropType::Named(kind, QString::fromLatin1(name)), nullptr, QString(), editor);
    };
    // Registers an editor for properties typed by the given class, identified by its class info.
    auto ofClass = [](const ClassInfo& type, TPropertyEditorClass editor) {
        RegisterPropertyEditor(TPropType::OfClass(type), nullptr, QString(), editor);
    };
    named(TTypeKind::Int64, "Int64", EditorClassOf<TInt64Property>());
    named(TTypeKind::String, "TCaption", EditorClassOf<TCaptionProperty>());
    ofClass(TComponent::StaticClassInfo(), EditorClassOf<TComponentProperty>());
    named(TTypeKind::Integer, "TModalResult", EditorClassOf<TModalResultProperty>());
    named(TTypeKind::Integer, "TColor", EditorClassOf<TColorProperty>());
    ofClass(TFont::StaticClassInfo(), EditorClassOf<TFontProperty>());
    named(TTypeKind::Float, "TDate", EditorClassOf<TDateProperty>());
    named(TTypeKind::Integer, "TShortCut", EditorClassOf<TShortCutProperty>());
    named(TTypeKind::String, "TFontName", EditorClassOf<TFontNameProperty>());
    named(TTypeKind::Integer, "TFontCharset", EditorClassOf<TFontCharsetProperty>());
    named(TTypeKind::Integer, "TTabOrder", EditorClassOf<TTabOrderProperty>());
    named(TTypeKind::Float, "TTime", EditorClassOf<TTimeProperty>());
    named(TTypeKind::Float, "TDateTime", EditorClassOf<TDateTimeProperty>());
    named(TTypeKind::String, "TComponentName", EditorClassOf<TComponentNameProperty>());
    named(TTypeKind::Integer, "TCursor", EditorClassOf<TCursorProperty>());
    named(TTypeKind::Enumeration, "TBrushStyle", EditorClassOf<TBrushStyleProperty>());
    named(TTypeKind::Enumeration, "TPenStyle", EditorClassOf<TPenStyleProperty>());
    ofClass(TCollection::StaticClassInfo(), EditorClassOf<TCollectionProperty>());
    ofClass(TMenuItem::StaticClassInfo(), EditorClassOf<TMenuItemsProperty>());
    ofClass(TStrings::StaticClassInfo(), EditorClassOf<TStringsProperty>());
}
