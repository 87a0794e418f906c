/*
 * Editors for the platform's property types, each derived from the base editor of the nearest kind
 * (plain, string, integer, float, ordinal, enumeration or class) and overriding only what differs:
 * attributes, text conversion in GetValue and SetValue, the value list in GetValues, the edit
 * length limit, Edit, and the List/Prop drawing hooks. GetComponentProperties creates one editor
 * per property, gives it its entries, calls Initialize and then reads GetAttributes. The
 * attributes therefore decide, among other things, whether a property is offered when several
 * objects are selected.
 */
#pragma once
// Editors of the platform's own property types: component references,
// captions, modal results, colours, fonts, dates and times, shortcuts,
// charsets, cursors, brush and pen styles, tab orders and component names.

#include "ui/propeditors/PropertyEditor.h"

#include <QStringList>

// "mrNone" ... "mrYesToAll" for the modal results 0 to 10.
const QStringList& ModalResultNames();

// Derives from TPropertyEditor itself, so value text, the value list and assignment all come from
// its own overrides. GetEditLimit caps a typed reference at 127 characters.
class TComponentProperty : public TPropertyEditor
{
    LM_PROPERTY_EDITOR(TComponentProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() const override;
    int GetEditLimit() const override { return 127; }
    QString GetValue() const override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;
    // Ctrl with the left button held on a reference selects the referenced
    // component; otherwise the value list is cycled.
    void Edit() override;
};

// Keeps TStringProperty's value handling and changes only the attributes.
class TCaptionProperty : public TStringProperty
{
    LM_PROPERTY_EDITOR(TCaptionProperty)
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() const override;
};

// Replaces the integer base's text conversion and adds a value list. ModalResultNames declares 11
// names, one for each result from 0 to 10.
class TModalResultProperty : public TIntegerProperty
{
    LM_PROPERTY_EDITOR(TModalResultProperty)
public:
    using TIntegerProperty::TIntegerProperty;
    TPropertyAttributes GetAttributes() const override;
    QString GetValue() const override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;
};

// Besides text conversion and a value list, it overrides the list measuring and drawing hooks, so
// this editor sizes and paints each drop-down entry instead of the base.
class TColorProperty : public TIntegerProperty
{
    LM_PROPERTY_EDITOR(TColorProperty)
public:
    using TIntegerProperty::TIntegerProperty;
    TPropertyAttributes GetAttributes() const override;
    QString GetValue() const override;
    // The colour names, then "Other..." (which opens the colour dialog).
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;
    void ListMeasureWidth(const QString& value, const QFontMetrics& metrics, int& width) const override;
    void ListDrawValue(const QString& value, QPainter& painter, const QRect& rect, bool selected) const override;
};

class TFontProperty : public TClassProperty
{
    LM_PROPERTY_EDITOR(TFontProperty)
public:
    using TClassProperty::TClassProperty;
    TPropertyAttributes GetAttributes() const override;
    // The font dialog with the current font; the chosen font is assigned.
    void Edit() override;
};

// Adds a value list of names on top of TStringProperty. SetValue is not overridden, so a typed
// name that is not in the list still goes through the base's SetValue.
class TFontNameProperty : public TStringProperty
{
    LM_PROPERTY_EDITOR(TFontNameProperty)
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() const override;
    void GetValues(const TGetStrProc& proc) const override;
};

class TFontCharsetProperty : public TIntegerProperty
{
    LM_PROPERTY_EDITOR(TFontCharsetProperty)
public:
    using TIntegerProperty::TIntegerProperty;
    TPropertyAttributes GetAttributes() const override;
    QString GetValue() const override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;
};

// Keeps the float storage of TFloatProperty, while its own GetValue and SetValue replace the float
// text.
class TDateProperty : public TFloatProperty
{
    LM_PROPERTY_EDITOR(TDateProperty)
public:
    using TFloatProperty::TFloatProperty;
    TPropertyAttributes GetAttributes() const override;
    QString GetValue() const override;
    void SetValue(const QString& value) override;
};

// Unlike TDateProperty, this editor and TTimeProperty derive from TPropertyEditor directly, so
// their text conversion does not rest on the float editor's.
class TDateTimeProperty : public TPropertyEditor
{
    LM_PROPERTY_EDITOR(TDateTimeProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() const override;
    QString GetValue() const override;
    void SetValue(const QString& value) override;
};

class TTimeProperty : public TPropertyEditor
{
    LM_PROPERTY_EDITOR(TTimeProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() const override;
    QString GetValue() const override;
    void SetValue(const QString& value) override;
};

// Derives from TOrdinalProperty. GetValues yields 109 entries: "(None)" followed by the 108
// shortcuts.
class TShortCutProperty : public TOrdinalProperty
{
    LM_PROPERTY_EDITOR(TShortCutProperty)
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() const override;
    QString GetValue() const override;
    // "(None)" and the 108 standard shortcuts.
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;
};

class TTabOrderProperty : public TIntegerProperty
{
    LM_PROPERTY_EDITOR(TTabOrderProperty)
public:
    using TIntegerProperty::TIntegerProperty;
    // Has no attribute flags. GetComponentProperties offers a property to several selected objects
    // only when paMultiSelect is set, so tab order appears only for a single selection.
    TPropertyAttributes GetAttributes() const override { return 0; }
};

class TComponentNameProperty : public TStringProperty
{
    LM_PROPERTY_EDITOR(TComponentNameProperty)
public:
    using TStringProperty::TStringProperty;
    // Also has no attributes, so a name is editable only when one object is selected.
    TPropertyAttributes GetAttributes() const override { return 0; }
    int GetEditLimit() const override { return 63; }
    // A designed object always has a name: an empty one is refused.
    void SetValue(const QString& value) override;
};

// The only editor here that also overrides ListMeasureHeight, so its list entries can differ in
// height from a text line as well as in width.
class TCursorProperty : public TIntegerProperty
{
    LM_PROPERTY_EDITOR(TCursorProperty)
public:
    using TIntegerProperty::TIntegerProperty;
    TPropertyAttributes GetAttributes() const override;
    QString GetValue() const override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;
    void ListMeasureWidth(const QString& value, const QFontMetrics& metrics, int& width) const override;
    void ListMeasureHeight(const QString& value, const QFontMetrics& metrics, int& height) const override;
    void ListDrawValue(const QString& value, QPainter& painter, const QRect& rect, bool selected) const override;
};

// Value text and value list come unchanged from TEnumProperty. Only drawing is replaced: for list
// entries, and through PropDrawValue for the shown value itself.
class TBrushStyleProperty : public TEnumProperty
{
    LM_PROPERTY_EDITOR(TBrushStyleProperty)
public:
    using TEnumProperty::TEnumProperty;
    void ListMeasureWidth(const QString& value, const QFontMetrics& metrics, int& width) const override;
    void ListDrawValue(const QString& value, QPainter& painter, const QRect& rect, bool selected) const override;
    void PropDrawValue(QPainter& painter, const QRect& rect, bool selected) const override;
};

// Same pattern as TBrushStyleProperty: enumeration behaviour is inherited, and list and value
// drawing are replaced.
class TPenStyleProperty : public TEnumProperty
{
    LM_PROPERTY_EDITOR(TPenStyleProperty)
public:
    using TEnumProperty::TEnumProperty;
    void ListMeasureWidth(const QString& value, const QFontMetrics& metrics, int& width) const override;
    void ListDrawValue(const QString& value, QPainter& painter, const QRect& rect, bool selected) const override;
    void PropDrawValue(QPainter& painter, const QRect& rect, bool selected) const override;
};
