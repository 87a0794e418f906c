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

// Vertical text alignment of labels.
enum TTextLayout { tlTop, tlCenter, tlBottom };

inline const EnumInfo& TextLayoutEnumInfo()
{
    static const EnumInfo info(QStringLiteral("TTextLayout"),
                               {QStringLiteral("tlTop"), QStringLiteral("tlCenter"), QStringLiteral("tlBottom")});
    return info;
}
