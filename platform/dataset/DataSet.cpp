/*
 * Implements the dataset base: opening and closing the cursor, a state machine, moving between
 * records, editing, filtering, searching and notifying data sources. Records are read into record
 * buffers by the descendant's GetRecord; FActive holds the current record, FSpare takes the next
 * read and is swapped in only on success, and FPeek serves searches and scans without disturbing
 * FActive. FCursorOnActive tracks whether the descendant's cursor still stands on FActive, and
 * UpdateCursorPos realigns it lazily before any Internal* call that works at the cursor. Fields
 * read their values through GetActiveRecordBuffer, which picks a buffer by state; TTempState and
 * TReadBufferScope point it elsewhere for calculations, filters and scans. Opening follows a fixed
 * order: InternalOpen, field defs, fields, binding, then buffers.
 */
#include "platform/dataset/DataSet.h"

#include "platform/dataset/BufferedDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/values/VariantOps.h"

#include <QBuffer>

#include <algorithm>

// Shows another record to the fields for the life of a scope (views, scans).
class TReadBufferScope
{
public:
    // Saves the previous override so that nested scopes unwind in order; the override is honoured
    // only in browse, block-read, edit and insert states.
    TReadBufferScope(TDataSet& dataSet, TRecordBuffer* buffer)
        : FDataSet(dataSet), FSaved(dataSet.FReadOverride)
    {
        dataSet.FReadOverride = buffer;
    }
    // Restores the saved buffer on every exit path, so an exception thrown in a read callback does
    // not leave fields pointing at the peek buffer.
    ~TReadBufferScope() { FDataSet.FReadOverride = FSaved; }
    // Copying is deleted so that the saved pointer is restored exactly once.
    TReadBufferScope(const TReadBufferScope&) = delete;
    TReadBufferScope& operator=(const TReadBufferScope&) = delete;

private:
    TDataSet& FDataSet;
    TRecordBuffer* FSaved;
};

namespace {
// Only dsEdit and dsInsert count as editing; dsSetKey does not.
bool IsEditState(TDataSetState s)
{
    return s == dsEdit || s == dsInsert;
}

// A blob stream that stores what was written into its field when it is closed.
class TFieldBlobStream : public QBuffer
{
public:
    // Read and read-write modes start from the field's current bytes; write mode starts empty and
    // truncates.
    TFieldBlobStream(TField* field, TBlobStreamMode mode) : FField(field), FMode(mode)
    {
        if (mode != bmWrite)
            setData(field->AsBytes());
        open(mode == bmRead ? QIODevice::ReadOnly : mode == bmWrite ? QIODevice::WriteOnly | QIODevice::Truncate
                                                                    : QIODevice::ReadWrite);
    }
    // Destructors must not throw, so a failing write-back is reported through
    // HandleDataSetException instead of propagating.
    ~TFieldBlobStream() override
    {
        try {
            Flush();
        } catch (const std::exception& e) {
            HandleDataSetException(e);
        }
    }
    // Flush must run before QBuffer::close, because Flush does nothing once the buffer is no
    // longer open.
    void close() override
    {
        Flush();
        QBuffer::close();
    }

protected:
    // Marks the stream dirty, so a read-write stream that was only read never writes back to its
    // field.
    qint64 writeData(const char* data, qint64 len) override
    {
        FWritten = true;
        return QBuffer::writeData(data, len);
    }

private:
    TField* FField;
    TBlobStreamMode FMode;
    bool FWritten = false;
    bool FFlushed = false;

    // Writes back at most once, so close followed by destruction stores the data a single time. A
    // write-mode stream stores its contents even when nothing was written, setting the field to an
    // empty byte array.
    void Flush()
    {
        if (FFlushed || FMode == bmRead || !isOpen())
            return;
        FFlushed = true;
        if (FWritten || FMode == bmWrite)
            FField->SetAsBytes(data());
    }
};
} // namespace

// ==== metadata and lifetime ==================================================================

const ClassInfo& TDataSet::StaticClassInfo()
{
    // Built once on first call; the declared defaults are Active false, AutoCalcFields true,
    // Filtered false and FilterOptions 0.
    static const ClassInfo info =
        ClassBuilder<TDataSet, TComponent>(QStringLiteral("TDataSet"))
            .Boolean(QStringLiteral("Active"), &TDataSet::Active, &TDataSet::SetActive, false)
            .Boolean(QStringLiteral("AutoCalcFields"), &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields, true)
            .String(QStringLiteral("Filter"), &TDataSet::Filter, &TDataSet::SetFilter)
            .Boolean(QStringLiteral("Filtered"), &TDataSet::Filtered, &TDataSet::SetFiltered, false)
            .SetOf(QStringLiteral("FilterOptions"), &TDataSet::FilterOptions, &TDataSet::SetFilterOptions,
                   FilterOptionInfo(), QStringLiteral("TFilterOptions"), 0)
            .BuildAbstract();
    return info;
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

// The state is forced to inactive without calling InternalClose. Both loops end only if
// SetDataSet(nullptr) and each field's deletion take the last entry out of its list.
TDataSet::~TDataSet()
{
    Destroying();
    // Descendants close themselves in their destructors (InternalClose is
    // theirs); what is left here is the base's own state.
    FState = dsInactive;
    while (!FDataSources.empty())
        FDataSources.back()->SetDataSet(nullptr);
    while (!FFields.FList.empty())
        delete FFields.FList.back();
}

// Errors from Close are swallowed so that a descendant's destructor can carry on tearing down.
void TDataSet::CloseForDestruction()
{
    Destroying();
    try {
        Close();
    } catch (...) {
    }
}

// Applies an Active value that was stored while the component was being read; at design time an
// open failure is reported rather than thrown.
void TDataSet::Loaded()
{
    TComponent::Loaded();
    if (FStreamedActive) {
        FStreamedActive = false;
        try {
            SetActive(true);
        } catch (const std::exception& e) {
            if (HasState(csDesigning))
                InternalHandleException(e);
            else
                throw;
        }
    }
}

void TDataSet::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
}

void TDataSet::InternalHandleException(const std::exception& e)
{
    HandleDataSetException(e);
}

// ==== opening and closing ========================================================================

void TDataSet::SetActive(bool value)
{
    // During reading or loading only the requested value is stored; Loaded applies it later.
    if (HasState(csReading) || HasState(csLoading)) {
        FStreamedActive = value;
        return;
    }
    if (value == Active())
        return;
    // If OpenCursor throws, the state goes back to inactive and CloseCursor releases whatever was
    // built; a second error from that cleanup is dropped so that the original one is rethrown.
    if (value) {
        DoBeforeOpen();
        try {
            OpenCursor();
        } catch (...) {
            FState = dsInactive;
            try {
                CloseCursor();
            } catch (...) {
            }
            throw;
        }
        FState = dsInactive;
        // OpenCursor left the state at dsOpening; SetState then fires deUpdateState and clears
        // FModified.
        SetState(dsBrowse);
        // The first record is fetched before deDataSetChange, so sources see it. AfterScroll fires
        // only when that record exists.
        FetchFirst();
        DataEvent(deDataSetChange, 0);
        DoAfterOpen();
        if (FHasRecord)
            DoAfterScroll();
    } else {
        // While destroying, the BeforeClose and AfterClose hooks are skipped. A pending edit is
        // dropped with InternalCancel alone, and its errors are ignored so that closing always
        // goes through.
        const bool destroying = HasState(csDestroying);
        if (!destroying)
            DoBeforeClose();
        if (IsEditState(FState)) {
            try {
                InternalCancel();
            } catch (...) {
            }
        }
        SetState(dsInactive);
        CloseCursor();
        if (!destroying)
            DoAfterClose();
    }
}

// InternalOpen comes first, since a descendant may only know its columns once open. Fields are
// created only when none exist. BindFields must precede NewBuffer, because it computes
// FCalcFieldCount, which sizes each buffer's CalcValues.
void TDataSet::OpenCursor()
{
    FState = dsOpening;
    InternalOpen();
    FFieldDefs.Clear();
    InternalInitFieldDefs();
    if (FFields.Count() == 0)
        CreateFields();
    BindFields(true);
    FActive = NewBuffer();
    FSpare = NewBuffer();
    FPeek = NewBuffer();
    FInsertOrigin.reset();
    FHasRecord = false;
    FCursorOnActive = false;
    FModified = false;
}

// Also runs after a failed OpenCursor, so InternalClose is called only if the cursor reports
// itself open. Default fields are destroyed; fields that were added by hand stay but are unbound.
void TDataSet::CloseCursor()
{
    FReadOverride = nullptr;
    FTempBuffer = nullptr;
    if (IsCursorOpen())
        InternalClose();
    BindFields(false);
    if (FDefaultFields)
        DestroyFields(true);
    FActive.reset();
    FSpare.reset();
    FPeek.reset();
    FInsertOrigin.reset();
    FHasRecord = false;
    FCursorOnActive = false;
    FBOF = FEOF = true;
    FModified = false;
    FBlockReadSize = 0;
}

// Gives each buffer one slot per calculated or lookup field; with two such fields the buffer
// starts with two empty Variants, which ReadFieldValue reports as having no value.
std::unique_ptr<TRecordBuffer> TDataSet::NewBuffer()
{
    std::unique_ptr<TRecordBuffer> buffer = AllocRecordBuffer();
    buffer->CalcValues.assign(size_t(FCalcFieldCount), Variant());
    return buffer;
}

// Makes one field per field def whose type CreateFieldOfType supports; unsupported types are
// skipped. The flag is set after the loop, because AddField clears it.
void TDataSet::CreateFields()
{
    for (int i = 0; i < FFieldDefs.Count(); ++i) {
        const TFieldDef& def = FFieldDefs.Items(i);
        TField* field = CreateFieldOfType(def.DataType, this);
        if (!field)
            continue;
        field->FFieldName = def.Name;
        field->FSize = def.Size;
        field->FRequired = def.Required;
        field->FReadOnly = def.ReadOnly;
        if (auto* f = dynamic_cast<TFloatField*>(field); f && def.Precision > 0)
            f->SetPrecision(def.Precision);
        AddField(field);
    }
    FDefaultFields = true;
}

// Each data field must match a field def by name or DatabaseError is raised. Every other kind gets
// the next calc slot; for fields [data, calc, lookup] the slots are 0 and 1 and FCalcFieldCount
// ends at 2.
void TDataSet::BindFields(bool binding)
{
    FCalcFieldCount = 0;
    for (TField* field : FFields) {
        field->FFieldNo = 0;
        field->FCalcIndex = -1;
        if (!binding)
            continue;
        if (field->FFieldKind == fkData) {
            const TFieldDef* def = FFieldDefs.Find(field->FFieldName);
            if (!def)
                DatabaseError(DBMessages::FieldNotFound.arg(field->FFieldName), this);
            field->FFieldNo = def->FieldNo;
        } else {
            field->FCalcIndex = FCalcFieldCount++;
        }
    }
}

// Deletes every field whatever the flag says; defaultOnly only decides whether FDefaultFields is
// cleared.
void TDataSet::DestroyFields(bool defaultOnly)
{
    while (!FFields.FList.empty())
        delete FFields.FList.back();
    if (defaultOnly)
        FDefaultFields = false;
}

// Does nothing while open, so the defs of an open dataset stay as they were.
void TDataSet::UpdateFieldDefs()
{
    if (Active())
        return;
    FFieldDefs.Clear();
    InternalInitFieldDefs();
}

// Adding a field by hand clears FDefaultFields, so CloseCursor keeps the field set instead of
// destroying it.
void TDataSet::AddField(TField* field)
{
    FFields.FList.push_back(field);
    field->FDataSet = this;
    FDefaultFields = false;
}

void TDataSet::RemoveField(TField* field)
{
    std::erase(FFields.FList, field);
    field->FDataSet = nullptr;
}

// Reads into the spare buffer, so a failed read leaves FActive untouched. On success the buffers
// swap, and the old current record becomes the spare for the next read. The descendant cursor is
// marked as on FActive only after a successful read.
bool TDataSet::FetchActive(TGetMode mode, bool doCheck)
{
    FCursorOnActive = false;
    if (GetRecord(*FSpare, mode, doCheck) != grOK)
        return false;
    std::swap(FActive, FSpare);
    FHasRecord = true;
    FCursorOnActive = true;
    return true;
}

// FBOF is always true after this; FEOF is true only when no record was found.
void TDataSet::FetchFirst()
{
    InternalFirst();
    // A failing read (a filter error) leaves the current record as it was.
    FHasRecord = FetchActive(gmNext);
    FBOF = true;
    FEOF = !FHasRecord;
}

// ==== states and events ===========================================================================

void TDataSet::SetState(TDataSetState state)
{
    if (FState == state)
        return;
    FState = state;
    FModified = false;
    DataEvent(deUpdateState, 0);
}

// Saves state, temp buffer and FModified; the destructor restores all three, so work done in a
// calculation or filter state cannot leave the modified flag changed.
TDataSet::TTempState::TTempState(TDataSet& dataSet, TDataSetState state, TRecordBuffer* buffer)
    : FDataSet(dataSet), FSavedState(dataSet.FState), FSavedBuffer(dataSet.FTempBuffer),
      FSavedModified(dataSet.FModified)
{
    dataSet.FState = state;
    dataSet.FTempBuffer = buffer;
}

TDataSet::TTempState::~TTempState()
{
    FDataSet.FState = FSavedState;
    FDataSet.FTempBuffer = FSavedBuffer;
    FDataSet.FModified = FSavedModified;
}

// Browse with no current record yields null. A read override wins in browse and edit states;
// calculation and filter states use the temp buffer; key, new, old and current value states come
// from the descendant's GetStateBuffer.
TRecordBuffer* TDataSet::GetActiveRecordBuffer()
{
    switch (FState) {
    case dsBrowse:
    case dsBlockRead:
        if (FReadOverride)
            return FReadOverride;
        return FHasRecord ? FActive.get() : nullptr;
    case dsEdit:
    case dsInsert:
        return FReadOverride ? FReadOverride : FActive.get();
    case dsCalcFields:
    case dsInternalCalc:
    case dsFilter:
        return FTempBuffer;
    case dsSetKey:
    case dsNewValue:
    case dsOldValue:
    case dsCurValue:
        return GetStateBuffer(FState);
    default:
        return nullptr;
    }
}

// The event is ignored; only the disable count matters.
bool TDataSet::ControlsEnabledFor(TDataEvent) const
{
    return FDisableCount == 0;
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info)
{
    // Only data and internal-calc fields mark the record modified. A data field change while
    // editing recalculates calc fields before the field's own Change handler runs; in set-key
    // state neither happens.
    if (event == deFieldChange) {
        auto* field = reinterpret_cast<TField*>(info);
        if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)
            FModified = true;
        if (FState != dsSetKey) {
            if (FCalcFieldCount > 0 && FAutoCalcFields && field->FieldKind() == fkData && FActive
                && IsEditState(FState))
                GetCalcFields(*FActive);
            field->Change();
        }
    }
    // While controls are disabled, events are dropped; a close or a layout change is remembered as
    // deLayoutChange for EnableControls to send.
    if (FDisableCount > 0) {
        if ((event == deUpdateState && FState == dsInactive) || event == deLayoutChange)
            FEnableEvent = deLayoutChange;
        return;
    }
    // Iterates over a copy, so a source that detaches during a notification does not break the
    // loop; a source removed by an earlier handler is skipped.
    const std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* source : sources)
        if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
            source->DataEvent(event, info);
}

void TDataSet::DisableControls()
{
    // Only the outermost call records the state and resets the pending event to deDataSetChange.
    if (FDisableCount == 0) {
        FDisableState = FState;
        FEnableEvent = deDataSetChange;
    }
    ++FDisableCount;
}

void TDataSet::EnableControls()
{
    // Extra calls beyond the matching DisableControls are ignored.
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0) {
        // If the state changed while disabled, deUpdateState is sent; the pending event follows
        // only if the dataset was open at both ends, so closing while disabled sends only
        // deUpdateState.
        if (FDisableState != FState)
            DataEvent(deUpdateState, 0);
        if (FDisableState != dsInactive && FState != dsInactive)
            DataEvent(FEnableEvent, 0);
    }
}

void TDataSet::AddDataSource(TDataSource* source)
{
    // A source already registered is not added twice.
    if (std::find(FDataSources.begin(), FDataSources.end(), source) == FDataSources.end())
        FDataSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source)
{
    std::erase(FDataSources, source);
}

// ==== checks =====================================================================================

void TDataSet::CheckActive() const
{
    if (!Active())
        DatabaseError(DBMessages::DataSetClosed, this);
}

void TDataSet::CheckInactive() const
{
    if (Active())
        DatabaseError(DBMessages::DataSetOpen, this);
}

void TDataSet::CheckCanModify() const
{
    if (!GetCanModify())
        DatabaseError(DBMessages::DataSetReadOnly, this);
}

void TDataSet::CheckWriteState(const QString& message) const
{
    // States that write field values pass; browse, block-read, old-value and current-value states
    // raise the given message.
    switch (FState) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter: case dsNewValue:
    case dsInternalCalc:
        return;
    default:
        DatabaseError(message, this);
    }
}

void TDataSet::CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& onError)
{
    // Retries until the operation succeeds. EAbort passes straight through; with no handler the
    // error is rethrown. daFail rethrows, daAbort turns into EAbort, and any other action reruns
    // the operation. Only Exception is caught; other exceptions propagate.
    for (;;) {
        try {
            operation();
            return;
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            if (!onError)
                throw;
            TDataAction action = daFail;
            onError(this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw EAbort();
        }
    }
}

// ==== record buffers ============================================================================

void TDataSet::ClearCalcFields(TRecordBuffer& buffer)
{
    std::fill(buffer.CalcValues.begin(), buffer.CalcValues.end(), Variant());
}

void TDataSet::GetCalcFields(TRecordBuffer& buffer)
{
    if (FCalcFieldCount == 0)
        return;
    // Editing is captured before TTempState switches to dsCalcFields. Lookups are always computed;
    // OnCalcFields runs only with AutoCalcFields on or while editing.
    const bool editing = IsEditState(FState);
    TTempState temp(*this, dsCalcFields, &buffer);
    ClearCalcFields(buffer);
    CalculateLookupFields(buffer);
    if (FAutoCalcFields || editing)
        DoOnCalcFields();
}

void TDataSet::CalculateLookupFields(TRecordBuffer& buffer)
{
    // Skips lookup fields with no calc slot, an inactive lookup dataset or any empty key, lookup
    // key or result setting; their slot stays cleared.
    for (TField* field : FFields) {
        if (field->FFieldKind != fkLookup || field->FCalcIndex < 0)
            continue;
        TDataSet* lookup = field->LookupDataSet();
        if (!lookup || !lookup->Active() || field->KeyFields().isEmpty() || field->LookupKeyFields().isEmpty()
            || field->LookupResultField().isEmpty())
            continue;
        std::vector<Variant> keys;
        bool missing = false;
        for (TField* key : GetFieldList(field->KeyFields())) {
            Variant v;
            // Keys are read from the temp buffer in calc state; if any key has no value, the
            // lookup is skipped.
            if (!key->GetData(&v)) {
                missing = true;
                break;
            }
            keys.push_back(key->AsVariant());
        }
        if (missing)
            continue;
        // Lookup calls CheckBrowseMode on the lookup dataset, which may post or cancel a pending
        // edit there. A null result is stored as an empty Variant.
        const Variant value = lookup->Lookup(field->LookupKeyFields(), keys, field->LookupResultField());
        buffer.CalcValues[size_t(field->FCalcIndex)] = value.isNull() ? Variant() : value;
    }
}

bool TDataSet::RecordAccepted(TRecordBuffer& buffer)
{
    // An unfiltered dataset accepts every record. Otherwise the filter text decides first and
    // OnFilterRecord may change the verdict; both read the candidate buffer through dsFilter.
    if (!FFiltered)
        return true;
    TTempState temp(*this, dsFilter, &buffer);
    bool accept = AcceptFilterText();
    if (OnFilterRecord)
        OnFilterRecord(this, accept);
    return accept;
}

bool TDataSet::ReadFieldValue(const TField* field, Variant* value)
{
    // Data fields come from the descendant; other kinds come from their calc slot. An empty or
    // null slot counts as no value, and value may be null when only presence is asked.
    if (field->FFieldKind == fkData)
        return GetFieldData(field, value);
    TRecordBuffer* buffer = GetActiveRecordBuffer();
    if (!buffer || field->FCalcIndex < 0 || size_t(field->FCalcIndex) >= buffer->CalcValues.size())
        return false;
    const Variant& v = buffer->CalcValues[size_t(field->FCalcIndex)];
    if (v.isEmptyOrNull())
        return false;
    if (value)
        *value = v;
    return true;
}

void TDataSet::WriteFieldValue(TField* field, const Variant& value)
{
    // The read-only check applies only while editing or inserting, so calculation and other states
    // can still write data fields.
    if (field->FFieldKind == fkData) {
        if (field->ReadOnly() && IsEditState(FState))
            DatabaseError(DBMessages::FieldReadOnly.arg(field->DisplayName()));
        SetFieldData(field, value);
    } else {
        // A non-data field needs a buffer and a valid calc slot, or NotEditing is raised; the
        // value is validated before it is stored.
        TRecordBuffer* buffer = GetActiveRecordBuffer();
        if (!buffer || field->FCalcIndex < 0 || size_t(field->FCalcIndex) >= buffer->CalcValues.size())
            DatabaseError(DBMessages::NotEditing, this);
        field->Validate(value);
        buffer->CalcValues[size_t(field->FCalcIndex)] = value.isNull() ? Variant() : value;
    }
    // No field-change event in calculation, filter, new-value or internal-calc states, so writing
    // calc fields inside OnCalcFields cannot recurse into GetCalcFields.
    if (FState != dsCalcFields && FState != dsFilter && FState != dsNewValue && FState != dsInternalCalc)
        DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

std::unique_ptr<QIODevice> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode)
{
    // Any writing mode needs edit or insert state. Written data reaches the field when the stream
    // is closed or destroyed.
    if (mode != bmRead && !IsEditState(FState))
        DatabaseError(DBMessages::NotEditing, this);
    return std::make_unique<TFieldBlobStream>(field, mode);
}

// ==== navigation ====================================================================================

void TDataSet::UpdateCursorPos()
{
    // Moves the descendant cursor back to FActive only when it has strayed.
    if (FCursorOnActive)
        return;
    // A new record has no position of its own; the cursor goes to the end when appending, to the
    // record current when Insert began, or to the first record if the dataset was empty.
    // FCursorOnActive stays false, so later calls repeat this.
    if (FState == dsInsert) {
        if (FInsertAppending)
            InternalLast();
        else if (FInsertOriginHasRecord && FInsertOrigin)
            InternalSetToRecord(*FInsertOrigin);
        else
            InternalFirst();
        // The cursor stands where the new record goes, not on it.
        return;
    }
    if (FHasRecord && FActive) {
        InternalSetToRecord(*FActive);
        FCursorOnActive = true;
    }
}

void TDataSet::Resync(bool exact)
{
    // An exact resync raises RecordNotFound if the current record is gone. Otherwise it falls back
    // to the next record and then the prior one, and lands on the new last record when both
    // current and next reads fail.
    if (exact) {
        if (!FetchActive(gmCurrent, true))
            DatabaseError(DBMessages::RecordNotFound, this);
    } else {
        FHasRecord = FetchActive(gmCurrent) || FetchActive(gmNext) || FetchActive(gmPrior);
    }
    // After a resync, neither end flag is set unless the dataset is empty.
    FBOF = FEOF = !FHasRecord;
    DataEvent(deDataSetChange, 0);
}

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    FetchFirst();
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    // SetEofAtLast sends deDataSetChange itself.
    SetEofAtLast();
    DoAfterScroll();
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    int moved = 0;
    DoBeforeScroll();
    // Nothing moves when the dataset is already at the end in the requested direction;
    // BeforeScroll has fired then, but no scroll event or AfterScroll does.
    if ((distance > 0 && !FEOF) || (distance < 0 && !FBOF)) {
        FBOF = false;
        FEOF = false;
        UpdateCursorPos();
        while (distance != 0) {
            const bool forward = distance > 0;
            // From record 3 of 5, MoveBy(5) reads 4 and 5, the third read fails, FEOF is set, and
            // 2 is returned.
            if (!FetchActive(forward ? gmNext : gmPrior)) {
                (forward ? FEOF : FBOF) = true;
                break;
            }
            distance += forward ? -1 : 1;
            moved += forward ? 1 : -1;
        }
        DataEvent(deDataSetScroll, moved);
        DoAfterScroll();
    }
    return moved;
}

bool TDataSet::IsEmpty() const
{
    // Reports only whether a current record exists, not a row count.
    return !FHasRecord;
}

int TDataSet::RecNo()
{
    CheckActive();
    // GetRecNo reads the descendant cursor, so it must first be aligned to FActive.
    UpdateCursorPos();
    return GetRecNo();
}

void TDataSet::SetRecNo(int value)
{
    CheckBrowseMode();
    DoBeforeScroll();
    InternalSetRecNo(value);
    // Inexact resync, so a number beyond the last record still leaves a current record if the
    // dataset has rows.
    Resync(false);
    DoAfterScroll();
}

int TDataSet::RecordCount()
{
    CheckActive();
    return GetRecordCount();
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    Fire(BeforeRefresh);
    // The cursor is aligned first so that InternalRefresh starts from the current record; the
    // inexact resync then picks it or a neighbour.
    UpdateCursorPos();
    InternalRefresh();
    Resync(false);
    Fire(AfterRefresh);
}

void TDataSet::SetBlockReadSize(int value)
{
    // A positive size posts or cancels a pending edit and enters dsBlockRead; zero or less returns
    // to browse only from dsBlockRead.
    if (value > 0) {
        CheckActive();
        CheckBrowseMode();
        FBlockReadSize = value;
        SetState(dsBlockRead);
    } else {
        FBlockReadSize = 0;
        if (FState == dsBlockRead)
            SetState(dsBrowse);
    }
}

// ==== bookmarks ===================================================================================

TBookmark TDataSet::GetBookmark()
{
    // Empty when closed, empty, inserting, or when the buffer's flag is not bfCurrent.
    if (!Active() || !FHasRecord || FState == dsInsert || !FActive || FActive->BookmarkFlag != bfCurrent)
        return {};
    return FActive->Bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    // An empty bookmark is ignored without any scroll events.
    if (bookmark.isEmpty())
        return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(bookmark);
    // An exact resync raises RecordNotFound if the bookmarked record no longer exists.
    Resync(true);
    DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark)
{
    return !bookmark.isEmpty();
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b)
{
    // Empty bookmarks sort after all others; comparing empty with non-empty gives 1. Other results
    // are reduced to -1, 0 or 1.
    if (a.isEmpty() && b.isEmpty())
        return 0;
    if (a.isEmpty())
        return 1;
    if (b.isEmpty())
        return -1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ==== editing =======================================================================================

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    // deCheckBrowseMode lets sources push pending control edits into fields before the record is
    // posted or cancelled. An edit with no modification is cancelled rather than posted.
    DataEvent(deCheckBrowseMode, 0);
    switch (FState) {
    case dsEdit:
    case dsInsert:
        UpdateRecord();
        if (FModified)
            Post();
        else
            Cancel();
        break;
    case dsSetKey:
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::UpdateRecord()
{
    // Allowed in edit, insert and set-key states; otherwise NotEditing is raised.
    if (!IsEditState(FState) && FState != dsSetKey)
        DatabaseError(DBMessages::NotEditing, this);
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::Edit()
{
    if (IsEditState(FState))
        return;
    // With no current record, Edit starts an insert instead.
    if (!FHasRecord) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeEdit();
    UpdateCursorPos();
    // Runs under OnEditError so a handler can retry; calc fields are filled before the state
    // switch.
    CheckOperation([this] { InternalEdit(); }, OnEditError);
    GetCalcFields(*FActive);
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    DoAfterEdit();
}

void TDataSet::Insert()
{
    BeginNewRecord(false);
}

void TDataSet::Append()
{
    BeginNewRecord(true);
}

// The current buffer is kept as FInsertOrigin for Cancel to restore, and the new record gets a
// fresh buffer.
void TDataSet::BeginNewRecord(bool append)
{
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
    UpdateCursorPos();
    FInsertOriginHasRecord = FHasRecord;
    FInsertOrigin = std::move(FActive);
    FActive = NewBuffer();
    FInsertAppending = append;
    try {
        if (append) {
            InternalLast();
            // InternalLast moves the cursor away from FActive, so the flag must be cleared.
            FCursorOnActive = false;
        }
        InternalInsert();
        InternalInitRecord(*FActive);
    } catch (...) {
        // On failure the previous current record is restored; FHasRecord was never changed.
        FActive = std::move(FInsertOrigin);
        throw;
    }
    // An appended record is marked bfEOF, any other new record bfInserted; GetBookmark returns
    // nothing for either.
    FActive->BookmarkFlag = append ? bfEOF : bfInserted;
    ClearCalcFields(*FActive);
    FHasRecord = true;
    FBOF = false;
    FEOF = append;
    EnterInsertState();
}

void TDataSet::EnterInsertState()
{
    SetState(dsInsert);
    try {
        // If OnNewRecord throws, the insert is undone: the origin record returns, the state goes
        // back to browse and the cursor is realigned. Errors from that realignment are dropped so
        // the original one is rethrown.
        DoOnNewRecord();
    } catch (...) {
        FActive = std::move(FInsertOrigin);
        FHasRecord = FInsertOriginHasRecord;
        FCursorOnActive = false;
        SetState(dsBrowse);
        if (!FActive)
            FActive = NewBuffer();
        try {
            UpdateCursorPos();
            Resync(false);
        } catch (...) {
        }
        throw;
    }
    // Cleared after OnNewRecord, so defaults set there do not count as changes, and
    // CheckBrowseMode cancels a new record the user never touched.
    FModified = false;
    DataEvent(deDataSetChange, 0);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Post()
{
    UpdateRecord();
    // In set-key state, Post just returns to browse.
    if (FState == dsSetKey) {
        SetState(dsBrowse);
        return;
    }
    DataEvent(deCheckBrowseMode, 0);
    DoBeforePost();
    // A required, writable data field that is null stops the post before the descendant is called.
    for (TField* field : FFields)
        if (field->FieldKind() == fkData && field->Required() && !field->ReadOnly() && field->IsNull())
            DatabaseError(DBMessages::FieldRequired.arg(field->DisplayName()));
    // The descendant's cursor stands on the edited record, or where a new
    // record goes (on the record current when Insert began, or at the end).
    FCursorOnActive = false;
    UpdateCursorPos();
    CheckOperation([this] { InternalPost(); }, OnPostError);
    // After a successful post the origin record is no longer needed; the inexact resync then reads
    // the posted record or a neighbour.
    FInsertOrigin.reset();
    FInsertAppending = false;
    SetState(dsBrowse);
    Resync(false);
    DoAfterPost();
}

void TDataSet::Cancel()
{
    if (!IsEditState(FState)) {
        if (FState == dsSetKey)
            SetState(dsBrowse);
        return;
    }
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeCancel();
    // An edit realigns the cursor before InternalCancel; an insert does not, because the new
    // record has no position.
    const bool wasInsert = FState == dsInsert;
    if (!wasInsert)
        UpdateCursorPos();
    InternalCancel();
    if (wasInsert) {
        FActive = std::move(FInsertOrigin);
        FHasRecord = FInsertOriginHasRecord;
        FInsertAppending = false;
        // With no origin record (an empty dataset), a blank buffer is made so that FActive is
        // never null.
        if (!FActive)
            FActive = NewBuffer();
    }
    FCursorOnActive = false;
    SetState(dsBrowse);
    if (FHasRecord) {
        UpdateCursorPos();
        Resync(false);
    } else {
        FBOF = FEOF = true;
        DataEvent(deDataSetChange, 0);
    }
    DoAfterCancel();
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting during insert or set-key only cancels.
    if (FState == dsInsert || FState == dsSetKey) {
        Cancel();
        return;
    }
    if (!FHasRecord)
        DatabaseError(DBMessages::DataSetEmpty, this);
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeDelete();
    DoBeforeScroll();
    UpdateCursorPos();
    // Runs under OnDeleteError so a handler can retry; the inexact resync then moves to a
    // neighbour of the deleted record.
    CheckOperation([this] { InternalDelete(); }, OnDeleteError);
    SetState(dsBrowse);
    Resync(false);
    DoAfterDelete();
    DoAfterScroll();
}

// The base cannot store records, so posting and deleting always raise DataSetReadOnly unless a
// descendant overrides them.
void TDataSet::InternalPost()
{
    DatabaseError(DBMessages::DataSetReadOnly, this);
}

void TDataSet::InternalDelete()
{
    DatabaseError(DBMessages::DataSetReadOnly, this);
}

void TDataSet::SetFields(const std::vector<Variant>& values)
{
    // Values match fields by position, and extra values are ignored. An empty Variant leaves its
    // field unchanged, unlike null; {1, Variant(), "x"} sets fields 0 and 2.
    const int n = std::min(int(values.size()), FFields.Count());
    for (int i = 0; i < n; ++i)
        if (!values[size_t(i)].isEmpty())
            FFields[i]->SetAsVariant(values[size_t(i)]);
}

void TDataSet::AppendRecord(const std::vector<Variant>& values)
{
    Append();
    SetFields(values);
    Post();
}

void TDataSet::InsertRecord(const std::vector<Variant>& values)
{
    Insert();
    SetFields(values);
    Post();
}

void TDataSet::ClearFields()
{
    // Raises NotEditing outside edit and insert; otherwise the active buffer is reset by the
    // descendant and calc fields are recomputed.
    if (!IsEditState(FState))
        DatabaseError(DBMessages::NotEditing, this);
    DataEvent(deCheckBrowseMode, 0);
    InternalInitRecord(*FActive);
    GetCalcFields(*FActive);
    DataEvent(deRecordChange, 0);
}

// ==== filtering =======================================================================================

void TDataSet::SetFilterText(const QString& text)
{
    // These setters only store the value; nothing is refetched or refiltered here.
    FFilterText = text;
}

void TDataSet::SetFiltered(bool value)
{
    FFiltered = value;
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    FFilterOptions = options;
}

bool TDataSet::FindRecord(bool restart, bool goForward)
{
    CheckBrowseMode();
    DoBeforeScroll();
    const bool savedFiltered = FFiltered;
    // Filtering is forced on for the read and restored even when it throws.
    FFiltered = true;
    bool found = false;
    try {
        if (restart) {
            if (goForward)
                InternalFirst();
            else
                InternalLast();
            FCursorOnActive = false;
        } else {
            UpdateCursorPos();
        }
        found = FetchActive(goForward ? gmNext : gmPrior);
    } catch (...) {
        FFiltered = savedFiltered;
        throw;
    }
    FFiltered = savedFiltered;
    // When nothing is found, no events fire; the cursor may have moved, but FCursorOnActive is
    // false, so the next move realigns it.
    if (found) {
        FBOF = FEOF = false;
        DataEvent(deDataSetChange, 0);
        DoAfterScroll();
    }
    return found;
}

// ==== fields ==============================================================================================

TField* TDataSet::FieldByName(const QString& name) const
{
    // Raises FieldNotFound instead of returning null.
    TField* field = FFields.FindField(name);
    if (!field)
        DatabaseError(DBMessages::FieldNotFound.arg(name), this);
    return field;
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (TField* f : FFields)
        names << f->FieldName();
    return names;
}

std::vector<TField*> TDataSet::GetFieldList(const QString& names) const
{
    std::vector<TField*> list;
    // Names are separated by semicolons and trimmed; "A; ;B" yields fields A and B, and an unknown
    // name raises.
    for (const QString& part : names.split(u';')) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            list.push_back(FieldByName(name));
    }
    return list;
}

// ==== searching ==============================================================================================

bool LocateTextMatches(const QString& fieldText, const QString& keyText, TLocateOptions options)
{
    // A partial key compares only the field's first keyText.size() characters: with
    // case-insensitive partial matching, "Smithson" matches "smi".
    const QString text = (options & loPartialKey) ? fieldText.left(keyText.size()) : fieldText;
    if (options & loCaseInsensitive)
        return text.compare(keyText, Qt::CaseInsensitive) == 0;
    return text == keyText;
}

bool TDataSet::RecordMatches(const std::vector<TField*>& fields, const std::vector<Variant>& keyValues,
                             TLocateOptions options) const
{
    // Compares string forms; keyValues must have at least as many entries as fields, which
    // KeyValuesFor ensures.
    for (size_t i = 0; i < fields.size(); ++i)
        if (!LocateTextMatches(fields[i]->AsString(), VarToStr(keyValues[i]), options))
            return false;
    return true;
}

std::vector<Variant> TDataSet::KeyValuesFor(const std::vector<TField*>& fields, const std::vector<Variant>& keyValues) const
{
    // One key field takes the first of several values.
    if (fields.size() == 1 && keyValues.size() > 1)
        return {keyValues.front()};
    // Counts must match and be non-zero. A single field with {5, 6} uses 5.
    if (fields.empty() || fields.size() != keyValues.size())
        DatabaseError(DBMessages::KeyValueCount, this);
    return keyValues;
}

bool TDataSet::LocateRecord(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const std::vector<TField*> fields = GetFieldList(keyFields);
    const std::vector<Variant> values = KeyValuesFor(fields, keyValues);
    // Linear scan from the first record into the peek buffer, with the override making
    // RecordMatches read the candidate.
    InternalFirst();
    FCursorOnActive = false;
    while (GetRecord(*FPeek, gmNext, false) == grOK) {
        bool match;
        {
            TReadBufferScope scope(*this, FPeek.get());
            match = RecordMatches(fields, values, options);
        }
        if (match) {
            // A match becomes the current record by swapping buffers, so no second read is needed.
            std::swap(FActive, FPeek);
            FHasRecord = true;
            FCursorOnActive = true;
            FBOF = FEOF = false;
            return true;
        }
    }
    // With no match, FActive is unchanged, but the cursor has moved, so FCursorOnActive stays
    // false.
    return false;
}

bool TDataSet::Locate(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options)
{
    DoBeforeScroll();
    const bool found = LocateRecord(keyFields, keyValues, options);
    if (found) {
        DataEvent(deDataSetChange, 0);
        DoAfterScroll();
    }
    return found;
}

bool TDataSet::Locate(const QString& keyFields, const Variant& keyValue, TLocateOptions options)
{
    return Locate(keyFields, std::vector<Variant>{keyValue}, options);
}

Variant TDataSet::Lookup(const QString& keyFields, const std::vector<Variant>& keyValues, const QString& resultFields)
{
    CheckBrowseMode();
    const std::vector<TField*> fields = GetFieldList(keyFields);
    const std::vector<Variant> values = KeyValuesFor(fields, keyValues);
    const std::vector<TField*> results = GetFieldList(resultFields);
    // The result is null when nothing matches; only the first result field is used. Matching is
    // exact and case-sensitive, and reading into the peek buffer leaves the current record as it
    // was.
    Variant result = Variant::null();
    ScanRecords({}, INT_MAX, [&](const TBookmark&) {
        if (!RecordMatches(fields, values, 0))
            return true;
        if (!results.empty())
            result = results.front()->AsVariant();
        return false;
    });
    return result;
}

Variant TDataSet::Lookup(const QString& keyFields, const Variant& keyValue, const QString& resultFields)
{
    return Lookup(keyFields, std::vector<Variant>{keyValue}, resultFields);
}

void TDataSet::ReadBufferFields(TRecordBuffer& buffer, const std::function<void()>& read)
{
    TReadBufferScope scope(*this, &buffer);
    read();
}

void TDataSet::SetEofAtLast()
{
    InternalLast();
    // A prior read from past the end lands on the last record; FEOF is set even when a record was
    // found.
    FHasRecord = FetchActive(gmPrior);
    FEOF = true;
    FBOF = !FHasRecord;
    DataEvent(deDataSetChange, 0);
}

// ==== reading other records ========================================================================================

bool TDataSet::ReadRecordAt(const TBookmark& bookmark, const std::function<void()>& read)
{
    // Reads a bookmarked record into the peek buffer without changing FActive; it returns false
    // when closed, the bookmark is empty or invalid, or the record cannot be read.
    if (!Active() || bookmark.isEmpty() || !BookmarkValid(bookmark))
        return false;
    FCursorOnActive = false;
    InternalGotoBookmark(bookmark);
    if (GetRecord(*FPeek, gmCurrent, false) != grOK)
        return false;
    TReadBufferScope scope(*this, FPeek.get());
    read();
    return true;
}

int TDataSet::ScanRecords(const TBookmark& after, int maxCount, const std::function<bool(const TBookmark&)>& visit)
{
    if (!Active() || maxCount <= 0)
        return 0;
    // Scans only in browse, block-read, edit and insert states.
    if (FState != dsBrowse && FState != dsBlockRead && !IsEditState(FState))
        return 0;
    FCursorOnActive = false;
    if (after.isEmpty()) {
        InternalFirst();
    } else {
        if (!BookmarkValid(after))
            return 0;
        InternalGotoBookmark(after);
    }
    int count = 0;
    // The count includes the record on which visit returned false: with maxCount 3 and visit
    // stopping at the second record, 2 is returned.
    while (count < maxCount && GetRecord(*FPeek, gmNext, false) == grOK) {
        ++count;
        TReadBufferScope scope(*this, FPeek.get());
        if (!visit(FPeek->Bookmark))
            break;
    }
    return count;
}

void RegisterDataSetClasses()
{
    // Enum types are registered first, then each class's metadata.
    RegisterEnumType(FieldTypeInfo());
    RegisterEnumType(FieldKindInfo());
    RegisterEnumType(FilterOptionInfo());
    RegisterEnumType(DataSetStateInfo());
    RegisterEnumType(AlignmentInfo());
    for (const ClassInfo* info :
         {&TDataSet::StaticClassInfo(), &TDataSource::StaticClassInfo(), &TBufferedDataSet::StaticClassInfo(),
          &TField::StaticClassInfo(), &TStringField::StaticClassInfo(), &TWideStringField::StaticClassInfo(),
          &TGuidField::StaticClassInfo(), &TNumericField::StaticClassInfo(), &TIntegerField::StaticClassInfo(),
          &TSmallintField::StaticClassInfo(), &TWordField::StaticClassInfo(), &TAutoIncField::StaticClassInfo(),
          &TLargeintField::StaticClassInfo(), &TFloatField::StaticClassInfo(), &TCurrencyField::StaticClassInfo(),
          &TBCDField::StaticClassInfo(), &TBooleanField::StaticClassInfo(), &TDateTimeField::StaticClassInfo(),
          &TDateField::StaticClassInfo(), &TTimeField::StaticClassInfo(), &TSQLTimeStampField::StaticClassInfo(),
          &TBlobField::StaticClassInfo(), &TMemoField::StaticClassInfo(), &TWideMemoField::StaticClassInfo(),
          &TGraphicField::StaticClassInfo()})
        RegisterClass(*info);
}
