#include "platform/classes/Object.h"

#include "platform/core/Exceptions.h"

const ClassInfo& TObject::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TObject>(QStringLiteral("TObject")).BuildAbstract();
    return info;
}

const ClassInfo& TPersistent::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TPersistent, TObject>(QStringLiteral("TPersistent")).Build();
    return info;
}

void TPersistent::Assign(const TPersistent* source)
{
    if (source) {
        source->AssignTo(this);
        return;
    }
    throw EConvertError(QStringLiteral("Cannot assign a nil to a %1").arg(ClassName()));
}

void TPersistent::AssignTo(TPersistent* dest) const
{
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(ClassName(), dest->ClassName()));
}
