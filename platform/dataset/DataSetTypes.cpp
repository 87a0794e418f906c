#include "platform/dataset/DataSetTypes.h"

namespace {
const QStringList& FieldTypeNames()
{
    static const QStringList names = {
        QStringLiteral("Unknown"), QStringLiteral("String"), QStringLiteral("SmallInt"), QStringLiteral("Integer"),
        QStringLiteral("Word"), QStringLiteral("Boolean"), QStringLiteral("Float"), QStringLiteral("Currency"),
        QStringLiteral("BCD"), QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("DateTime"),
        QStringLiteral("Bytes"), QStringLiteral("VarBytes"), QStringLiteral("AutoInc"), QStringLiteral("Blob"),
        QStringLiteral("Memo"), QStringLiteral("Graphic"), QStringLiteral("FmtMemo"), QStringLiteral("ParadoxOle"),
        QStringLiteral("dBaseOle"), QStringLiteral("TypedBinary"), QStringLiteral("Cursor"), QStringLiteral("FixedChar"),
        QStringLiteral("WideString"), QStringLiteral("Largeint"), QStringLiteral("ADT"), QStringLiteral("Array"),
        QStringLiteral("Reference"), QStringLiteral("DataSet"), QStringLiteral("OraBlob"), QStringLiteral("OraClob"),
        QStringLiteral("Variant"), QStringLiteral("Interface"), QStringLiteral("IDispatch"), QStringLiteral("Guid"),
        QStringLiteral("TimeStamp"), QStringLiteral("FMTBcd"), QStringLiteral("FixedWideChar"),
        QStringLiteral("WideMemo")};
    return names;
}
} // namespace

QString FieldTypeName(TFieldType type)
{
    const QStringList& names = FieldTypeNames();
    return int(type) < names.size() ? names[int(type)] : QStringLiteral("Unknown");
}

const EnumInfo& FieldTypeInfo()
{
    static const EnumInfo info = [] {
        QStringList names;
        for (const QString& n : FieldTypeNames())
            names << QStringLiteral("ft") + n;
        return EnumInfo(QStringLiteral("TFieldType"), names);
    }();
    return info;
}

const EnumInfo& FieldKindInfo()
{
    static const EnumInfo info(QStringLiteral("TFieldKind"),
                               {QStringLiteral("fkData"), QStringLiteral("fkCalculated"), QStringLiteral("fkLookup"),
                                QStringLiteral("fkInternalCalc"), QStringLiteral("fkAggregate")});
    return info;
}

const EnumInfo& FilterOptionInfo()
{
    static const EnumInfo info(QStringLiteral("TFilterOption"),
                               {QStringLiteral("foCaseInsensitive"), QStringLiteral("foNoPartialCompare")});
    return info;
}

const EnumInfo& DataSetStateInfo()
{
    static const EnumInfo info(
        QStringLiteral("TDataSetState"),
        {QStringLiteral("dsInactive"), QStringLiteral("dsBrowse"), QStringLiteral("dsEdit"), QStringLiteral("dsInsert"),
         QStringLiteral("dsSetKey"), QStringLiteral("dsCalcFields"), QStringLiteral("dsFilter"),
         QStringLiteral("dsNewValue"), QStringLiteral("dsOldValue"), QStringLiteral("dsCurValue"),
         QStringLiteral("dsBlockRead"), QStringLiteral("dsInternalCalc"), QStringLiteral("dsOpening")});
    return info;
}

bool IsStringFieldType(TFieldType type)
{
    return type == ftString || type == ftFixedChar || type == ftWideString || type == ftFixedWideChar || type == ftGuid;
}

bool IsIntegerFieldType(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc || type == ftLargeint;
}

bool IsDateTimeFieldType(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

bool IsBlobFieldType(TFieldType type)
{
    switch (type) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo:
        return true;
    default:
        return false;
    }
}
