// Feeds arbitrary text to the expression lexer and parser, then evaluates
// and accumulates what compiled. Any input may be refused with an exception
// of the platform layer; none may crash, hang or overflow the stack.

#include "engine/expressions/ExprFunctions.h"
#include "engine/expressions/RPNExpr.h"
#include "engine/expressions/RPNParser.h"
#include "engine/expressions/ReportFunctions.h"

#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"

#include <cstddef>
#include <cstdint>

namespace {

// Every data field exists; its value depends on the name's length so that
// numbers, text and Null all reach the operators.
class FuzzEnvironment : public TvxExprEnvironment, public IExprReportHost
{
public:
    void GetFieldValue(const QString& name, Variant& value) override
    {
        switch (name.size() % 4) {
        case 0: value = Variant(double(name.size())); break;
        case 1: value = Variant(name); break;
        case 2: value = Variant::null(); break;
        default: TvxExprEnvironment::GetFieldValue(name, value); break;
        }
    }
    bool FindReportVariable(const QString& name, Variant& value) const override
    {
        if (name.isEmpty())
            return false;
        value = Variant(int(name.size()));
        return true;
    }
    int CurrentPageNumber() const override { return 3; }
    int SidePages() const override { return 1; }
};

// Functions whose result can grow far beyond the text (a count turned into
// characters, repeated replacement) are compiled but not evaluated here.
bool Amplifies(const TRPNFunctionClass& cls)
{
    return &cls == &TStringOfCharFunction::StaticFunctionClass() || &cls == &TReplaceFunction::StaticFunctionClass();
}

FuzzEnvironment& CompileEnvironment()
{
    static FuzzEnvironment* env = [] {
        auto* e = new FuzzEnvironment;
        RegisterStandardFunctions(e);
        RegisterReportFunctions(e);
        return e;
    }();
    return *env;
}

FuzzEnvironment& EvaluateEnvironment()
{
    static FuzzEnvironment* env = [] {
        auto* e = new FuzzEnvironment;
        for (const TRPNFunctionClass* cls : StandardFunctionClasses())
            if (!Amplifies(*cls))
                e->RegisterFunction(*cls);
        RegisterReportFunctions(e);
        return e;
    }();
    return *env;
}

void Run(const QString& text, uint8_t flags)
{
    // The lexer alone, to the end of the text.
    {
        TvxRPNExpr expr;
        expr.SetExpression(text);
        TvxRPNParser parser(&expr);
        try {
            for (int i = 0; i <= text.size() + 1; ++i) {
                parser.NextToken();
                if (parser.Kind() == tkEnd)
                    break;
            }
        } catch (const Exception&) {
        }
    }

    const bool evaluate = flags & 1;
    TvxRPNExpr expr;
    expr.SetEnvironment(evaluate ? &EvaluateEnvironment() : &CompileEnvironment());
    if (flags & 2)
        expr.SetDecimalChar(u',');
    expr.SetOnGetVariable([](TObject*, const QString& name, Variant& value) {
        if (name.startsWith(u'v', Qt::CaseInsensitive))
            value = Variant(int(name.size()));
    });
    expr.SetExpression(text);
    try {
        expr.Compile();
    } catch (const Exception&) {
    }
    if (!evaluate)
        return;
    try {
        for (int record = 0; record < 3; ++record)
            expr.Accumulate();
    } catch (const Exception&) {
    }
    try {
        Variant value;
        expr.Evaluate(value);
    } catch (const Exception&) {
    }
    expr.ResetAggregates();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FormatSettingsScope formats(TFormatSettings::Default());
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    Run(text, flags);
    return 0;
}
