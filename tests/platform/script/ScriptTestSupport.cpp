#include "ScriptTestSupport.h"

#include "platform/values/VariantOps.h"

ScriptRunResult RunScript(const QString& source, const std::function<void(TScriptCompiler&)>& declare,
                          const std::function<void(TScriptExec&)>& bind)
{
    ScriptRunResult r;
    QString out;
    TScriptCompiler c;
    RegisterScriptStandardLibraries(c);
    c.AddFunction(QStringLiteral("procedure WriteLn(const S: Variant);"),
                  [&out](TScriptCall& call) { out += VarToStr(call.Arg(0)) + QLatin1Char('\n'); });
    if (declare)
        declare(c);
    r.Compiled = c.Compile(source);
    if (!r.Compiled) {
        for (const auto& m : c.Messages()) {
            r.Error += m.MessageToString() + QLatin1Char('\n');
            if (!r.ErrorLine)
                r.ErrorLine = m.Line;
        }
        return r;
    }
    TScriptExec x(c.Program());
    x.SetStepLimit(50'000'000);
    if (bind)
        bind(x);
    r.Ran = x.RunMain();
    if (!r.Ran) {
        r.Error = x.ExceptionText();
        r.ErrorClass = x.ExceptionClassName();
        r.ErrorLine = x.ExceptionLine();
    }
    r.Output = out;
    return r;
}
