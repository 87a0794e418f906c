#pragma once
// The error class of expression parsing and evaluation, and the texts of
// its messages. Callers show the whole message (an expression label prints
// it as its value), so every text is built here, in one place.

#include "platform/core/Exceptions.h"

#include <QString>

LM_DECLARE_EXCEPTION(EExprException, Exception)

namespace ExprMessages {

// "Expression missing." (raised as a plain Exception by Evaluate).
QString ExpressionMissing();
// What + " not terminated in expression >" + E + "<."; What is "String",
// "Date" or "Square Bracket".
QString NotTerminated(const QString& what, const QString& expression);
QString TokenExpected(const QString& required, const QString& found, const QString& expression, int position);
QString UnexpectedToken(const QString& token, const QString& expression, int position);
QString UnknownIdent(const QString& name, const QString& expression);
QString VariableNotFound(const QString& name);
QString DataFieldNotFound(const QString& name);
QString CantCalculate(const QString& left, const QString& op, const QString& right, const QString& message);
QString CantCalculateUnary(const QString& op, const QString& operand, const QString& message);
QString ParamTypeError(int paramNumber, const QString& kindName, const QString& valueText);

// Texts of this system's own guards (no reading outside the node list, no
// unbounded recursion, no endless date search).
QString OperandMissing(const QString& nodeText, const QString& expression);
QString NestedTooDeeply(const QString& expression, int position);
QString WeekdayOutOfRange(qint64 weekday);
QString MonthOutOfRange(qint64 month);
QString TextTooLong(qint64 length);
QString NeedsReport(const QString& functionName);
QString ReportVariableNotFound(const QString& name);

} // namespace ExprMessages
