#include "engine/objects/ReportFont.h"

const ClassInfo& TvxrFont::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxrFont, TFont>(QStringLiteral("TvxrFont"))
                                      .Integer(QStringLiteral("Height"), &TFont::Height, &TFont::SetHeight)
                                      .NotStored()
                                      .Integer(QStringLiteral("Size"), &TFont::Size, &TFont::SetSize)
                                      .Build();
    return info;
}
