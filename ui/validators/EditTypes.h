#pragma once
// Input types and options of the data-entry edit, shared by the edit and
// its validators.

#include "platform/classes/TypeInfo.h"

#include <cstdint>

// What an edit holds. The member names are those of the report variables'
// data types (TvxrVariableType), which is a different type with six members:
// a scoped enumeration keeps the two apart wherever both are seen.
enum class TInputType { itString, itInteger, itFloat, itCurrency, itDate, itTime, itMonth, itFile, itFolder };

// Members of TEditOptions (a set: bit n is the n-th member).
enum TEditOption : uint32_t {
    eoRequired = 1u << 0,
    eoAlphaNumOnly = 1u << 1,
    eoAlphaOnly = 1u << 2,
    eoNumbersOnly = 1u << 3,
    eoNoSpaces = 1u << 4,
    eoFillZero = 1u << 5,
    eoFillSpace = 1u << 6,
    eoUpperCase = 1u << 7,
    eoLowerCase = 1u << 8,
    eoPassword = 1u << 9,
    eoLookupInEdit = 1u << 10,
    eoNoGridDropDown = 1u << 11,
};
using TEditOptions = uint32_t;

// The member names in stored order ("itString" ... "itFolder";
// "eoRequired" ... "eoNoGridDropDown"), for whatever shows or stores them.
const EnumInfo& InputTypeInfo();
const EnumInfo& EditOptionInfo();
