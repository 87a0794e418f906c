#pragma once
// Enumerations and sets of the report objects. Their member names are part
// of the stored page text.

#include "platform/classes/Alignment.h"
#include "platform/classes/TypeInfo.h"

#include <cstdint>
#include <initializer_list>

// How a band iterates.
enum TBandType { btOnce, btLoop, btHeader, btFooter, btGroup, btGroupBase, btConditionalLoop };
const EnumInfo& BandTypeInfo();

// Print order of a band's objects.
enum TSortOrder { soTopLeft, soLeftTop, soTabOrder };
const EnumInfo& SortOrderInfo();

// Sides of a band's or an object's frame: a set, bit n = member n.
enum TFrameBorderSide { fbLeft, fbTop, fbRight, fbBottom };
using TFrameBorder = uint8_t;
constexpr bool HasSide(TFrameBorder frame, TFrameBorderSide side)
{
    return (frame >> side) & 1;
}
constexpr TFrameBorder FrameOf(std::initializer_list<TFrameBorderSide> sides)
{
    TFrameBorder f = 0;
    for (TFrameBorderSide s : sides)
        f = TFrameBorder(f | (1u << s));
    return f;
}
const EnumInfo& FrameBorderSideInfo();

// The report's horizontal alignment has a fourth member after the
// platform's three: justified text.
inline constexpr TAlignment taJustify = static_cast<TAlignment>(3);
const EnumInfo& ReportAlignmentInfo();

// The system datum a system label prints.
enum TSysData { sdDate, sdTime, sdPageNumber, sdPageCount, vxDetailNumber };
const EnumInfo& SysDataInfo();

// Text encoding of a data-field label's field.
enum TEncoding { enDefault, enUTF8 };
const EnumInfo& EncodingInfo();

// Registers the enumerations above by type name (idempotent).
void RegisterReportTypes();
