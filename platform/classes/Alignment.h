#pragma once
// Horizontal text alignment of fields, labels and edits.

#include "platform/classes/TypeInfo.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

inline const EnumInfo& AlignmentInfo()
{
    static const EnumInfo info(QStringLiteral("TAlignment"),
                               {QStringLiteral("taLeftJustify"), QStringLiteral("taRightJustify"), QStringLiteral("taCenter")});
    return info;
}
