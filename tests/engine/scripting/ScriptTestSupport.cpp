#include "tests/engine/scripting/ScriptTestSupport.h"

#include "engine/report/ReportClasses.h"
#include "engine/scripting/ScriptBindings.h"

std::unique_ptr<TScriptCompiler> ReportScriptCompiler()
{
    InstallScriptBindings();
    auto compiler = std::make_unique<TScriptCompiler>();
    RegisterScriptStandardLibraries(*compiler);
    for (const auto& entry : ReportClasses())
        if (entry->CompileProc())
            entry->CompileProc()(compiler.get(), nullptr);
    return compiler;
}

QStringList CompileErrors(const QString& source, const QStringList& globals)
{
    auto compiler = ReportScriptCompiler();
    for (const QString& g : globals) {
        const QStringList parts = g.split(QLatin1Char(':'));
        compiler->AddVariable(parts.at(0).trimmed(), parts.at(1).trimmed());
    }
    QStringList errors;
    if (!compiler->Compile(source) || !compiler->Messages().empty())
        for (const TScriptMessage& m : compiler->Messages())
            if (m.Kind == TScriptMessage::Error)
                errors << m.MessageToString();
    return errors;
}
