#include "engine/expressions/ExprException.h"

namespace ExprMessages {

QString ExpressionMissing()
{
    return QStringLiteral("Expression missing.");
}

QString NotTerminated(const QString& what, const QString& expression)
{
    return what + QStringLiteral(" not terminated in expression >") + expression + QStringLiteral("<.");
}

QString TokenExpected(const QString& required, const QString& found, const QString& expression, int position)
{
    return QStringLiteral("Token >") + required + QStringLiteral("< expected but >") + found
        + QStringLiteral("< found in expression >") + expression + QStringLiteral("< at position ")
        + QString::number(position) + QStringLiteral(".");
}

QString UnexpectedToken(const QString& token, const QString& expression, int position)
{
    return QStringLiteral("Unexpected token >") + token + QStringLiteral("< in expression >") + expression
        + QStringLiteral("< at position ") + QString::number(position) + QStringLiteral(".");
}

QString UnknownIdent(const QString& name, const QString& expression)
{
    return QStringLiteral("Unknown ident >") + name + QStringLiteral("< in expression >") + expression
        + QStringLiteral("<.");
}

QString VariableNotFound(const QString& name)
{
    return QStringLiteral("Can't find Variable ") + name + QStringLiteral(".");
}

QString DataFieldNotFound(const QString& name)
{
    return QStringLiteral("Can't find DataField ") + name + QStringLiteral(".");
}

QString CantCalculate(const QString& left, const QString& op, const QString& right, const QString& message)
{
    return QStringLiteral("Can't calculate ") + left + op + right + QStringLiteral(".\r\n") + message
        + QStringLiteral(".");
}

QString CantCalculateUnary(const QString& op, const QString& operand, const QString& message)
{
    return QStringLiteral("Can't calculate ") + op + QStringLiteral(" ") + operand + QStringLiteral(".\r\n")
        + message + QStringLiteral(".");
}

QString ParamTypeError(int paramNumber, const QString& kindName, const QString& valueText)
{
    return QStringLiteral("Parameter ") + QString::number(paramNumber) + QStringLiteral(" should be of type ")
        + kindName + QStringLiteral(". Value of parameter is ") + valueText + QStringLiteral(".");
}

QString OperandMissing(const QString& nodeText, const QString& expression)
{
    return QStringLiteral("Operand of >") + nodeText + QStringLiteral("< missing in expression >") + expression
        + QStringLiteral("<.");
}

QString NestedTooDeeply(const QString& expression, int position)
{
    return QStringLiteral("Expression nested too deeply in expression >") + expression
        + QStringLiteral("< at position ") + QString::number(position) + QStringLiteral(".");
}

QString WeekdayOutOfRange(qint64 weekday)
{
    return QStringLiteral("Week day ") + QString::number(weekday)
        + QStringLiteral(" is not between 0 (Monday) and 6 (Sunday).");
}

QString MonthOutOfRange(qint64 month)
{
    return QStringLiteral("Month ") + QString::number(month) + QStringLiteral(" is not between 1 and 12.");
}

QString TextTooLong(qint64 length)
{
    return QStringLiteral("Text of ") + QString::number(length) + QStringLiteral(" characters is too long.");
}

QString NeedsReport(const QString& functionName)
{
    return QStringLiteral("Function ") + functionName + QStringLiteral(" can only be used in a report.");
}

QString ReportVariableNotFound(const QString& name)
{
    return QStringLiteral("Can't find variable with name ") + name + QStringLiteral(".");
}

} // namespace ExprMessages
