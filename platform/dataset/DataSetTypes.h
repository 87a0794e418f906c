#pragma once
// Shared types of the dataset layer: field types, dataset states, navigation
// results, data events and option sets. The numbering of the field types and
// states follows the platform's, so values seen by scripts and stored in
// connection settings keep their meaning.

#include "platform/classes/TypeInfo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

enum TFieldType : uint8_t {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
    ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
    ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
    ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar,
    ftWideMemo
};

enum TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue,
    dsBlockRead, dsInternalCalc, dsOpening
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

// How a descendant is asked for a record, and what it answers.
enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };

enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };

// Notifications a dataset sends to its data sources and their links.
enum TDataEvent {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord,
    deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl, deParentScroll,
    deConnectChange, deReconcileError, deDisabledStateChange
};

// The answer of an OnPostError, OnEditError or OnDeleteError handler.
enum TDataAction { daFail, daAbort, daRetry };

// Option sets are bit masks: bit n = member n (as the property metadata expects).
enum TLocateOption : unsigned { loCaseInsensitive = 1u << 0, loPartialKey = 1u << 1 };
using TLocateOptions = unsigned;

enum TFilterOption : unsigned { foCaseInsensitive = 1u << 0, foNoPartialCompare = 1u << 1 };
using TFilterOptions = unsigned;

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// A bookmark: opaque bytes that only the dataset which made them understands.
// An empty bookmark means "no record".
using TBookmark = QByteArray;

// Name of a field type as the platform spells it ("String", "Integer", "Memo"...).
QString FieldTypeName(TFieldType type);

// Type information of the enumerations above (for published properties).
const EnumInfo& FieldTypeInfo();
const EnumInfo& FieldKindInfo();
const EnumInfo& FilterOptionInfo();   // elements of TFilterOptions
const EnumInfo& DataSetStateInfo();

// Field type groups used throughout the system.
bool IsStringFieldType(TFieldType type);     // string, fixed char, wide string, fixed wide char, GUID
bool IsIntegerFieldType(TFieldType type);    // smallint, integer, word, auto-increment, large integer
bool IsDateTimeFieldType(TFieldType type);   // date, time, date-time, time stamp
bool IsBlobFieldType(TFieldType type);       // blob, memo, graphic, formatted memo, wide memo and the OLE kinds
