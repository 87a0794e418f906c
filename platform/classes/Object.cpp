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

void TPersistent::NoteExtendedRead(const PropInfo& prop, double stored, long double read)
{
    if (!FExtendedReads)
        FExtendedReads = std::make_unique<std::vector<TExtendedRead>>();
    for (TExtendedRead& r : *FExtendedReads)
        if (r.Prop == &prop) {
            r = TExtendedRead{&prop, stored, read};
            return;
        }
    FExtendedReads->push_back(TExtendedRead{&prop, stored, read});
}

std::optional<long double> TPersistent::ExtendedRead(const PropInfo& prop, double current) const
{
    if (FExtendedReads)
        for (const TExtendedRead& r : *FExtendedReads)
            if (r.Prop == &prop && r.Stored == current)
                return r.Read;
    return std::nullopt;
}

void TPersistent::AssignTo(TPersistent* dest) const
{
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(ClassName(), dest->ClassName()));
}
