#include "ui/grid/QuickFilterQuery.h"

#include "platform/dataset/DataSet.h"
#include "platform/values/FormatSettings.h"
#include "ui/grid/QuickFilter.h"

namespace {

// A value as the query gets it: a locale text bound as a string would
// compare as text, so dates and times go as the date-time the range dialog
// checked.
Variant FilterValue(const QString& text, TFieldType type)
{
    TDateTime value = 0;
    switch (type) {
    case ftDate:
        if (TryStrToDate(text, value))
            return Variant::fromDate(value);
        break;
    case ftTime:
        if (TryStrToTime(text, value))
            return Variant::fromDate(value);
        break;
    case ftDateTime:
        if (TryStrToDateTime(text, value))
            return Variant::fromDate(value);
        break;
    default: break;
    }
    return Variant(text);
}

uint8_t OperatorOfKind(uint8_t kind)
{
    switch (kind) {
    case 0: return lfoLike;
    case 1: return lfoBetween;
    default: return lfoEqual;
    }
}

} // namespace

void AddQuickFilterItems(const TvxQuickFilter& quick, TDataSet& dataset, TLumariFilterItems& filters)
{
    for (int i = 0; i < quick.Count(); ++i) {
        const TvxQuickFilterItem* item = quick.Items(i);
        auto filter = std::make_unique<TLumariFilterItem>();
        filter->FieldName = item->FieldName;
        filter->FieldType = dataset.FieldByName(item->FieldName)->DataType();
        filter->Operator = OperatorOfKind(item->Kind);
        filter->Value = FilterValue(item->From, filter->FieldType);
        filter->Value2 = FilterValue(item->To, filter->FieldType);
        filters.push_back(std::move(filter));
    }
}
