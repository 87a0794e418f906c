#pragma once
// The property editors of the input-form designer: a control's Variable
// offers the names of the last report's variables, an edit's LookupTable
// the names of its queries. The report object inspector has an editor of
// the same class name for its own Variable properties; these live in their
// own namespace.

#include "ui/propeditors/PropertyEditor.h"

namespace lm::inputform {

class TVariableProperty : public TStringProperty
{
    LM_PROPERTY_EDITOR(TVariableProperty)
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() const override;
    // The names of LastLumariReport's variables, in their order.
    void GetValues(const TGetStrProc& proc) const override;
};

class TLookupTableProperty : public TStringProperty
{
    LM_PROPERTY_EDITOR(TLookupTableProperty)
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() const override;
    // The names of LastLumariReport's queries, in their order.
    void GetValues(const TGetStrProc& proc) const override;
};

} // namespace lm::inputform

// Registers TVariableProperty for string properties named "Variable" of any
// component and TLookupTableProperty for TlmEdit's "LookupTable".
void RegisterInputFormEditors();
