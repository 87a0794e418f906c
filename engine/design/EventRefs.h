#pragma once
// Script event references of designed objects: the procedure names a
// script offers to events, and the events that name procedures.

#include <QString>
#include <QStringList>

#include <vector>

class TComponent;
class PropInfo;

// The names, as written, of the parameterless procedures of a script: a
// line whose trimmed upper-case form begins with "PROCEDURE " names the
// identifier after it; the procedure has parameters when a "(" comes
// between the name and the ";" ending its head, on that line or a later one.
QStringList GetProcedureNames(const QStringList& code);

struct TEventReference
{
    TComponent* Component;
    const PropInfo* Property;
    QString Value;
};

// The events of the components owned by root, in component order: every
// string property whose name begins with "On" and holds a name.
std::vector<TEventReference> EventReferences(TComponent* root);

// Empties OnPrint and OnBeforePrint (any case) of the components of root
// that name no procedure of procedureNames (compared without case).
void ClearMissingEventRefs(TComponent* root, const QStringList& procedureNames);
