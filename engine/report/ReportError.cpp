#include "engine/report/ReportError.h"

#include "engine/base/MessageBox.h"
#include "platform/core/Exceptions.h"

void ReportError(const QString& msg, bool doAbort)
{
    ErrorMsg(msg);
    if (doAbort)
        throw EAbort();
}

QString ExtractDatasetName(const QString& ref)
{
    const qsizetype dot = ref.indexOf(u'.');
    return dot < 0 ? ref : ref.left(dot);
}

QString ExtractFieldName(const QString& ref)
{
    const qsizetype dot = ref.indexOf(u'.');
    return dot < 0 ? ref : ref.mid(dot + 1, 1000);
}
