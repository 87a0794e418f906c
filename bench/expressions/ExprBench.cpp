// Evaluation speed of a compiled expression: a typical label expression is
// compiled once and evaluated a million times against an environment that
// returns field values, as a band does once per printed object per record.
// Prints evaluations per second.
//
//   bench_expressions [count [case]]   count evaluations per case (a million
//                                      by default), only the cases whose name
//                                      holds the text `case` (for profiling)

#include "engine/expressions/ExprFunctions.h"
#include "engine/expressions/RPNExpr.h"

#include "platform/values/FormatSettings.h"
#include "platform/values/VariantOps.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Field values by reference text, changed per "record" like a dataset would.
class BenchEnvironment : public TvxExprEnvironment
{
public:
    QHash<QString, Variant> Fields;

    void GetFieldValue(const QString& name, Variant& value) override
    {
        auto it = Fields.constFind(name);
        if (it == Fields.constEnd())
            TvxExprEnvironment::GetFieldValue(name, value);
        else
            value = *it;
    }
};

double Run(BenchEnvironment& env, const QString& text, int count, QString& last)
{
    TvxRPNExpr expr;
    expr.SetEnvironment(&env);
    expr.SetExpression(text);
    expr.Compile();

    Variant value;
    Variant* amount = &env.Fields[QStringLiteral("Orders.Amount")];
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        *amount = Variant(double(i % 500));   // the next record
        expr.Evaluate(value);
    }
    const auto end = std::chrono::steady_clock::now();
    last = VarToStr(value);
    return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    FormatSettingsScope formats(TFormatSettings::Default());
    BenchEnvironment env;
    RegisterStandardFunctions(&env);
    env.Fields.insert(QStringLiteral("Orders.Amount"), Variant(120.0));
    env.Fields.insert(QStringLiteral("Orders.Qty"), Variant(3));
    env.Fields.insert(QStringLiteral("Orders.Discount"), Variant(2.5));
    env.Fields.insert(QStringLiteral("Orders.Customer"), Variant(QStringLiteral("Smith")));

    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    const char* only = argc > 2 ? argv[2] : nullptr;
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"label (fields, arithmetic, FORMAT, IF)",
         QStringLiteral("IF([Orders.Amount] > 100; FORMAT('#,##0.00'; [Orders.Amount] * [Orders.Qty] - "
                        "[Orders.Discount]); 'small')")},
        {"arithmetic and IF only",
         QStringLiteral("IF([Orders.Amount] > 100; [Orders.Amount] * [Orders.Qty] - [Orders.Discount]; 0)")},
        {"text join", QStringLiteral("[Orders.Customer] + ': ' + [Orders.Qty]")},
    };
    for (const auto& c : cases) {
        if (only && !std::strstr(c.name, only))
            continue;
        QString last;
        const double seconds = Run(env, c.text, count, last);
        std::printf("%-42s %10.0f evaluations/s  (%d in %.3f s, last value \"%s\")\n", c.name, count / seconds,
                    count, seconds, qPrintable(last));
    }
    return 0;
}
