#pragma once
// The report engine's error routine and the field-reference helpers.

#include <QString>

// Shows Msg in the error box; then, when DoAbort is set, ends the current
// action with a silent abort (EAbort).
void ReportError(const QString& msg, bool doAbort);

// The part of a field reference before its first "."; the whole text when
// there is none.
QString ExtractDatasetName(const QString& ref);
// The part after the first "." (at most 1000 characters); the whole text
// when there is no ".".
QString ExtractFieldName(const QString& ref);
