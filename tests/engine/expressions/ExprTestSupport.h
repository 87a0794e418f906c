#pragma once
// Shared fixture pieces of the expression tests: an environment with data
// fields, and helpers that compile and evaluate a text or return its error.

#include "engine/expressions/ExprException.h"
#include "engine/expressions/ExprFunctions.h"
#include "engine/expressions/RPNExpr.h"

#include "platform/values/FormatSettings.h"
#include "platform/values/VariantOps.h"
#include "tests/support/ExceptionMessage.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

// An environment whose data fields come from a table; unknown fields fall
// back to the base behaviour (the "Can't find DataField" error).
class FieldEnvironment : public TvxExprEnvironment
{
public:
    QHash<QString, Variant> Fields;
    QStringList Asked;

    void GetFieldValue(const QString& name, Variant& value) override
    {
        Asked << name;
        auto it = Fields.constFind(name);
        if (it == Fields.constEnd())
            TvxExprEnvironment::GetFieldValue(name, value);
        else
            value = *it;
    }
};

// Each test runs with US-style formats (decimal '.', M/d/yyyy).
class ExprTest : public ::testing::Test
{
protected:
    FormatSettingsScope Formats{TFormatSettings::Default()};
    FieldEnvironment Env;
    TvxRPNExpr Expr;

    ExprTest()
    {
        RegisterStandardFunctions(&Env);
        Expr.SetEnvironment(&Env);
    }

    void Compile(const QString& text)
    {
        Expr.SetExpression(text);
        Expr.Compile();
    }

    Variant Eval(const QString& text)
    {
        Compile(text);
        return Expr.Evaluate();
    }

    // The message of the exception that compiling or evaluating raises;
    // nullopt when there is none.
    std::optional<QString> ErrorOf(const QString& text)
    {
        try {
            Eval(text);
        } catch (const Exception& e) {
            return e.Message();
        }
        return std::nullopt;
    }

    // The compiled nodes' texts joined by blanks (the postfix order).
    QString Postfix() const
    {
        QStringList parts;
        for (int i = 0; i < Expr.NodeCount(); ++i)
            parts << Expr.Node(i)->GetText();
        return parts.join(u' ');
    }
};

// The message a value-layer operation raises, for building expected texts
// (empty when it raises none).
template <typename F>
QString MessageOf(F&& f)
{
    return lm::test::MessageOf(std::forward<F>(f), QString());
}

inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << s.toStdString();
}
