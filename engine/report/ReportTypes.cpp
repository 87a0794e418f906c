#include "engine/report/ReportTypes.h"

const EnumInfo& BandTypeInfo()
{
    static const EnumInfo info(QStringLiteral("TBandType"),
                               {QStringLiteral("btOnce"), QStringLiteral("btLoop"), QStringLiteral("btHeader"),
                                QStringLiteral("btFooter"), QStringLiteral("btGroup"), QStringLiteral("btGroupBase"),
                                QStringLiteral("btConditionalLoop")});
    return info;
}

const EnumInfo& SortOrderInfo()
{
    static const EnumInfo info(QStringLiteral("TSortOrder"),
                               {QStringLiteral("soTopLeft"), QStringLiteral("soLeftTop"), QStringLiteral("soTabOrder")});
    return info;
}

const EnumInfo& FrameBorderSideInfo()
{
    static const EnumInfo info(QStringLiteral("TFrameBorderSide"),
                               {QStringLiteral("fbLeft"), QStringLiteral("fbTop"), QStringLiteral("fbRight"),
                                QStringLiteral("fbBottom")});
    return info;
}

const EnumInfo& ReportAlignmentInfo()
{
    static const EnumInfo info(QStringLiteral("TAlignment"),
                               {QStringLiteral("taLeftJustify"), QStringLiteral("taRightJustify"),
                                QStringLiteral("taCenter"), QStringLiteral("taJustify")});
    return info;
}

const EnumInfo& SysDataInfo()
{
    static const EnumInfo info(QStringLiteral("TSysData"),
                               {QStringLiteral("sdDate"), QStringLiteral("sdTime"), QStringLiteral("sdPageNumber"),
                                QStringLiteral("sdPageCount"), QStringLiteral("vxDetailNumber")});
    return info;
}

const EnumInfo& EncodingInfo()
{
    static const EnumInfo info(QStringLiteral("TEncoding"), {QStringLiteral("enDefault"), QStringLiteral("enUTF8")});
    return info;
}

void RegisterReportTypes()
{
    static const bool done = [] {
        for (const EnumInfo* e : {&BandTypeInfo(), &SortOrderInfo(), &FrameBorderSideInfo(), &SysDataInfo(),
                                  &EncodingInfo(), &TextLayoutEnumInfo()})
            RegisterEnumType(*e);
        return true;
    }();
    (void)done;
}
