#pragma once
// The script side of an event property (OnPrint and the like): the event
// procedure named by the property is found in the code or written as a
// stub before the main block's "begin", and the caret goes into its body.

#include <QStringList>

struct TEventStubResult
{
    QString Name;        // the procedure the property names now
    bool Inserted;       // false: it was there already
    int CaretLine;       // 0-based: the line after the procedure's "begin"
};

// The procedure name for a property value: the value, or the component's
// name followed by the property's when the value is empty.
QString EventProcedureName(const QString& value, const QString& componentName, const QString& propertyName);

// The line before which a stub goes: the main block's "begin" (found from
// the last "end." upwards, counting "end;" and "begin" lines), else 0.
int EventStubInsertionLine(const QStringList& code);

// Finds the parameterless procedure Name in the code or inserts its stub
// ("  procedure Name;", "  begin", "    //your code here", "  end;", "");
// an empty code becomes "", "begin", "end." first.
TEventStubResult InsertEventStub(QStringList& code, const QString& name);
