#include "engine/scripting/ScriptDeclare.h"

#include "engine/base/GeneralUtils.h"
#include "engine/report/ReportClasses.h"
#include "platform/core/GuardedValue.h"
#include "platform/script/Script.h"

namespace {

TGuardedValue<QString>& currentClass()
{
    static TGuardedValue<QString> name;
    return name;
}

TCompletionObject* CompletionObjectAt(const TStrings& table, const QString& upperName)
{
    const int index = table.IndexOf(upperName);
    return index < 0 ? nullptr : dynamic_cast<TCompletionObject*>(table.Objects(index));
}

// Puts an entry at the top of the current class's entries, when the table
// holds that class.
void AddEntryToCurrentClass(TStrings* table, const QString& entry)
{
    if (TCompletionObject* object = CompletionObjectAt(*table, CurrentCompletionClass()))
        object->Entries()->Insert(0, entry);
}

} // namespace

const ClassInfo& TCompletionObject::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TCompletionObject, TObject>(QStringLiteral("TCompletionObject")).BuildAbstract();
    return info;
}

TCompletionObject::TCompletionObject(const QString& parentName)
    : FEntries(std::make_unique<TStringList>()), FParentName(parentName)
{
}

TScriptClass* AddScriptClass(TScriptCompiler* compiler, const QString& parentName, const QString& className,
                             TStrings* table)
{
    if (compiler)
        return compiler->AddClass(parentName, className);
    if (!table)
        return nullptr;
    const QString upperName = className.toUpper();
    currentClass().Set(upperName);
    auto* object = new TCompletionObject(parentName.toUpper());
    // The parent's list already holds everything it inherits, so a copy
    // gives every inherited entry once.
    if (TCompletionObject* parent = CompletionObjectAt(*table, object->ParentName()))
        object->Entries()->Assign(parent->Entries());
    table->AddObject(upperName, object);
    return nullptr;
}

void AddScriptMethod(TScriptClass* scriptClass, const QString& declaration, TStrings* table)
{
    if (!table) {
        if (scriptClass)
            scriptClass->AddMethod(declaration);
        return;
    }
    static const QLatin1String kFunction("function ");
    static const QLatin1String kProcedure("procedure ");
    QString entry = declaration;
    if (declaration.startsWith(kFunction, Qt::CaseInsensitive))
        entry = declaration.mid(kFunction.size()) + QStringLiteral("|function");
    else if (declaration.startsWith(kProcedure, Qt::CaseInsensitive))
        entry = declaration.mid(kProcedure.size()) + QStringLiteral("|procedure");
    AddEntryToCurrentClass(table, entry);
}

void AddScriptProperty(TScriptClass* scriptClass, const QString& name, const QString& typeName, TStrings* table,
                       bool readOnly)
{
    if (!table) {
        if (scriptClass)
            scriptClass->AddProperty(name, typeName, readOnly);
        return;
    }
    AddEntryToCurrentClass(table, name + QStringLiteral(": ") + typeName + QStringLiteral("|property"));
}

void AddScriptProperties(TScriptClass* scriptClass, TStrings* table,
                         std::initializer_list<TScriptPropertyDecl> properties)
{
    for (const TScriptPropertyDecl& p : properties)
        AddScriptProperty(scriptClass, QString::fromLatin1(p.Name), QString::fromLatin1(p.TypeName), table,
                          p.ReadOnly);
}

void AddScriptMethods(TScriptClass* scriptClass, TStrings* table, std::initializer_list<const char*> declarations)
{
    for (const char* declaration : declarations)
        AddScriptMethod(scriptClass, QString::fromLatin1(declaration), table);
}

void AddScriptFunction(TScriptCompiler* compiler, const QString& declaration, TStrings* table)
{
    if (compiler && !table)
        compiler->AddFunction(declaration);
}

void AddScriptType(TScriptCompiler* compiler, const QString& name, const QString& declaration, TStrings* table)
{
    if (!compiler || table)
        return;
    // The standard libraries declare the component model's enumerations;
    // one of the same name that starts with these identifiers is this type
    // already (the model's may have more: the stored values all fit it).
    if (const EnumInfo* model = FindEnumType(name)) {
        QString identifiers = declaration.trimmed();
        if (identifiers.startsWith(u'(') && identifiers.endsWith(u')'))
            identifiers = identifiers.mid(1, identifiers.size() - 2);
        QStringList names;
        for (const QString& part : identifiers.split(u','))
            names << part.trimmed();
        if (model->Names().mid(0, names.size()) == names)
            return;
    }
    compiler->AddType(name, declaration);
}

QString CurrentCompletionClass()
{
    return currentClass().Get();
}

QString ExtractCompletionName(const QString& entry)
{
    QString name = entry;
    for (const QLatin1String prefix :
         {QLatin1String("function "), QLatin1String("procedure "), QLatin1String("property ")})
        if (name.startsWith(prefix)) {
            name = name.mid(prefix.size());
            break;
        }
    for (const QChar stop : {u'(', u':', u'|'}) {
        const qsizetype at = name.indexOf(stop);
        if (at >= 0)
            name.truncate(at);
    }
    return name;
}

TStrings* CompletionEntries(const TStrings& table, const QString& className)
{
    TCompletionObject* object = CompletionObjectAt(table, className.toUpper());
    return object ? object->Entries() : nullptr;
}

void BuildCompletionTable(TStrings& table)
{
    for (const auto& entry : ReportClasses())
        if (entry->CompileProc())
            entry->CompileProc()(nullptr, &table);
}

void FreeCompletionTable(TStrings& table)
{
    FreeStringsObjects(table);
    table.Clear();
}
