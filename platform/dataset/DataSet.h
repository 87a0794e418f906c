#pragma once
// TDataSet: the cursor over records that every data source of the system
// (memory tables, text and XML files, SQL results, Btrieve files) hands out.
//
// The base class keeps the state machine (inactive, browse, edit, insert and
// the temporary states for calculating, filtering and key building), the
// active record, the fields, the events, the data-source notifications and
// the generic Locate and Lookup. A descendant supplies the records through a
// small set of protected operations:
//
//   AllocRecordBuffer            a buffer for one record (its own subclass)
//   InternalOpen / InternalClose / IsCursorOpen / InternalInitFieldDefs
//   InternalFirst / InternalLast  put its cursor before the first / after the last record
//   GetRecord(buffer, mode)      read the current, next or prior record into a buffer,
//                                set its bookmark, compute calculated fields
//                                (GetCalcFields) and apply the filter (RecordAccepted)
//   InternalGotoBookmark / InternalSetToRecord
//   InternalInitRecord / InternalEdit / InternalInsert / InternalPost / InternalDelete / InternalCancel
//   GetFieldData / SetFieldData  the value of a data field in GetActiveRecordBuffer()
//
// The descendant's cursor may stand elsewhere than the active record (after a
// failed move, a Locate scan or a view reading other rows); the base puts it
// back (InternalSetToRecord) before it moves or changes data.
//
// A descendant calls Close() in its own destructor: InternalClose is its own
// and is gone by the time the base destructor runs.
//
// A dataset that fetches a whole result at open (an SQL query) derives from
// TBufferedDataSet (BufferedDataSet.h).

#include "platform/classes/Component.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/Field.h"
#include "platform/values/Variant.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TDataSource;

using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;
using TDataSetErrorEvent = std::function<void(TDataSet* dataSet, const Exception& error, TDataAction& action)>;

// One record held by a dataset. Descendants derive their own buffer with
// the record's data; the base keeps the bookmark and the values of the
// calculated and lookup fields (Empty = no value).
class TRecordBuffer
{
public:
    virtual ~TRecordBuffer() = default;
    TBookmark Bookmark;
    TBookmarkFlag BookmarkFlag = bfCurrent;
    std::vector<Variant> CalcValues;
};

class TDataSet : public TComponent
{
    LM_CLASS(TDataSet)
public:
    explicit TDataSet(TComponent* owner);
    ~TDataSet() override;

    // ---- opening and state ----
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    bool Active() const { return FState != dsInactive && FState != dsOpening; }
    void SetActive(bool value);
    TDataSetState State() const { return FState; }
    bool Modified() const { return FModified; }
    bool CanModify() const { return GetCanModify(); }
    bool AutoCalcFields() const { return FAutoCalcFields; }
    void SetAutoCalcFields(bool v) { FAutoCalcFields = v; }
    // Above 0 the dataset enters the block-read state: it is read forwards
    // only and tells nobody about each move.
    int BlockReadSize() const { return FBlockReadSize; }
    virtual void SetBlockReadSize(int value);

    // ---- navigation ----
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return FEOF; }
    bool Bof() const { return FBOF; }
    bool IsEmpty() const;
    // 1-based number of the current record (-1 when the dataset cannot tell).
    int RecNo();
    void SetRecNo(int value);
    int RecordCount();
    void Refresh();

    // ---- bookmarks ----
    TBookmark GetBookmark();
    void GotoBookmark(const TBookmark& bookmark);
    TBookmark Bookmark() { return GetBookmark(); }
    void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }
    virtual bool BookmarkValid(const TBookmark& bookmark);
    // -1, 0 or 1; an empty bookmark sorts after a real one, two empty ones are equal.
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);

    // ---- editing ----
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Ends an edit: posts when something changed, else cancels.
    void CheckBrowseMode();
    // Lets the data links write their pending edits into the fields.
    void UpdateRecord();
    // Appends or inserts a record with the values in field order (Empty
    // values leave the field as it is).
    void AppendRecord(const std::vector<Variant>& values);
    void InsertRecord(const std::vector<Variant>& values);
    // Sets every field of the current record to the values (Empty skips).
    void SetFields(const std::vector<Variant>& values);
    void ClearFields();

    // ---- searching ----
    // KeyFields are field names separated by ";". With one key field the
    // value is compared; with several, one value per field.
    virtual bool Locate(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options);
    bool Locate(const QString& keyFields, const Variant& keyValue, TLocateOptions options);
    // The value of ResultFields (one field) of the first record whose key
    // fields match; Null when none. The current record does not change.
    virtual Variant Lookup(const QString& keyFields, const std::vector<Variant>& keyValues, const QString& resultFields);
    Variant Lookup(const QString& keyFields, const Variant& keyValue, const QString& resultFields);
    // Moves to the first, last, next or prior record that passes the filter
    // (used while not Filtered); true when one was found.
    bool FindFirst() { return FindRecord(true, true); }
    bool FindLast() { return FindRecord(true, false); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindPrior() { return FindRecord(false, false); }

    // ---- filtering ----
    const QString& Filter() const { return FFilterText; }
    void SetFilter(const QString& text) { SetFilterText(text); }
    bool Filtered() const { return FFiltered; }
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    virtual void SetFilterText(const QString& text);
    virtual void SetFiltered(bool value);
    virtual void SetFilterOptions(TFilterOptions options);

    // ---- fields ----
    const TFields& Fields() const { return FFields; }
    int FieldCount() const { return FFields.Count(); }
    TFieldDefs& FieldDefs() { return FFieldDefs; }
    const TFieldDefs& FieldDefs() const { return FFieldDefs; }
    TField* FindField(const QString& name) const { return FFields.FindField(name); }
    // Raises "<Name>: Field 'X' not found" when absent.
    TField* FieldByName(const QString& name) const;
    QStringList FieldNames() const;
    // Fields named in a ";"-separated list, in order; raises for a missing one.
    std::vector<TField*> GetFieldList(const QString& names) const;
    Variant FieldValue(const QString& name) const { return FieldByName(name)->AsVariant(); }
    void SetFieldValue(const QString& name, const Variant& value) { FieldByName(name)->SetAsVariant(value); }
    // True while the fields were made by the dataset at open (none were defined).
    bool DefaultFields() const { return FDefaultFields; }
    // Field definitions are read again at the next open (or now when the
    // dataset is closed and the descendant can tell without opening).
    void UpdateFieldDefs();

    // ---- values of the active record, used by the fields ----
    // The value of a field in the record the state selects; value nullptr
    // asks only whether there is one. Calculated and lookup fields are read
    // from the buffer's calculated values; data fields from the descendant.
    bool ReadFieldValue(const TField* field, Variant* value);
    void WriteFieldValue(TField* field, const Variant& value);
    // A stream over a blob field's bytes in the active record. A write
    // stream stores its bytes when it is closed or destroyed.
    virtual std::unique_ptr<QIODevice> CreateBlobStream(TField* field, TBlobStreamMode mode);

    // ---- controls ----
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    const std::vector<TDataSource*>& DataSources() const { return FDataSources; }

    // ---- reading other records (views) ----
    // Reads the record at a bookmark into a spare buffer and runs Read while
    // the fields show it; the current record, the state and the events are
    // untouched. False when the bookmark is not valid or the record does
    // not pass the filter.
    bool ReadRecordAt(const TBookmark& bookmark, const std::function<void()>& read);
    // Walks the records after the one at After (from the first when After
    // is empty), at most MaxCount of them, calling Visit with each record's
    // bookmark while the fields show it; Visit returns false to stop.
    // Returns the number visited. Nothing else changes.
    int ScanRecords(const TBookmark& after, int maxCount, const std::function<bool(const TBookmark&)>& visit);

    // ---- events ----
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnCalcFields, OnNewRecord;
    TFilterRecordEvent OnFilterRecord;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

protected:
    // ---- what a descendant supplies ----
    virtual std::unique_ptr<TRecordBuffer> AllocRecordBuffer() = 0;
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool IsCursorOpen() const = 0;
    // Fills FieldDefs(); called before the fields are made at open.
    virtual void InternalInitFieldDefs() {}
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    // Reads the current, next or prior record into the buffer. The
    // descendant skips records the filter rejects (RecordAccepted) while
    // moving; for gmCurrent a rejected or missing record gives grError.
    // With DoCheck, a missing current record raises an error.
    virtual TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) = 0;
    virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
    virtual void InternalSetToRecord(TRecordBuffer& buffer) { InternalGotoBookmark(buffer.Bookmark); }
    // A new, empty record.
    virtual void InternalInitRecord(TRecordBuffer& buffer) = 0;
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalPost();
    virtual void InternalDelete();
    virtual void InternalCancel() {}
    virtual void InternalRefresh() {}
    virtual bool GetCanModify() const { return true; }
    virtual int GetRecordCount() { return -1; }
    virtual int GetRecNo() { return -1; }
    // Moves the descendant's cursor to record number Value (1-based);
    // the base re-reads the record afterwards.
    virtual void InternalSetRecNo(int value) {}
    virtual bool GetFieldData(const TField* field, Variant* value) = 0;
    virtual void SetFieldData(TField* field, const Variant& value) = 0;
    // The filter text's verdict on the record under test (the filter state
    // is set while it runs); true when the dataset has no filter engine.
    virtual bool AcceptFilterText() { return true; }
    virtual bool FindRecord(bool restart, bool goForward);
    // The record of the set-key and old/new/current-value states; none by default.
    virtual TRecordBuffer* GetStateBuffer(TDataSetState state) { return nullptr; }
    // Reports an exception that cannot reach a caller (HandleDataSetException).
    virtual void InternalHandleException(const std::exception& e);

    // ---- events as virtual operations (overridable as a whole) ----
    virtual void DoBeforeOpen() { Fire(BeforeOpen); }
    virtual void DoAfterOpen() { Fire(AfterOpen); }
    virtual void DoBeforeClose() { Fire(BeforeClose); }
    virtual void DoAfterClose() { Fire(AfterClose); }
    virtual void DoBeforeInsert() { Fire(BeforeInsert); }
    virtual void DoAfterInsert() { Fire(AfterInsert); }
    virtual void DoBeforeEdit() { Fire(BeforeEdit); }
    virtual void DoAfterEdit() { Fire(AfterEdit); }
    virtual void DoBeforePost() { Fire(BeforePost); }
    virtual void DoAfterPost() { Fire(AfterPost); }
    virtual void DoBeforeCancel() { Fire(BeforeCancel); }
    virtual void DoAfterCancel() { Fire(AfterCancel); }
    virtual void DoBeforeDelete() { Fire(BeforeDelete); }
    virtual void DoAfterDelete() { Fire(AfterDelete); }
    virtual void DoBeforeScroll() { Fire(BeforeScroll); }
    virtual void DoAfterScroll() { Fire(AfterScroll); }
    virtual void DoOnCalcFields() { Fire(OnCalcFields); }
    virtual void DoOnNewRecord() { Fire(OnNewRecord); }
    virtual void DataEvent(TDataEvent event, intptr_t info);
    virtual void ClearCalcFields(TRecordBuffer& buffer);

    // ---- helpers for descendants ----
    // The record fields read and write in the current state (nullptr when
    // there is none, e.g. while browsing an empty dataset).
    TRecordBuffer* GetActiveRecordBuffer();
    TRecordBuffer* ActiveBuffer() const { return FActive.get(); }
    // Runs the filter (text and OnFilterRecord) on a record in the filter state.
    bool RecordAccepted(TRecordBuffer& buffer);
    // Computes the calculated and lookup fields of a record.
    void GetCalcFields(TRecordBuffer& buffer);
    bool HasCalcFields() const { return FCalcFieldCount > 0; }
    void SetState(TDataSetState state);
    // A temporary state (calculating, filtering, key building) with the
    // record it works on, for the life of a scope; no one is told.
    class TTempState
    {
    public:
        TTempState(TDataSet& dataSet, TDataSetState state, TRecordBuffer* buffer);
        ~TTempState();
        TTempState(const TTempState&) = delete;
        TTempState& operator=(const TTempState&) = delete;

    private:
        TDataSet& FDataSet;
        TDataSetState FSavedState;
        TRecordBuffer* FSavedBuffer;
        bool FSavedModified;
    };
    // For descendants' destructors, which close while their own parts still
    // exist: marks the dataset as being destroyed and closes it; a failing
    // close is ignored, as a destructor raises nothing.
    void CloseForDestruction();
    // The descendant's cursor no longer stands on the active record.
    void CursorPosChanged() { FCursorOnActive = false; }
    // Puts the descendant's cursor back on the active record.
    void UpdateCursorPos();
    // Re-reads the active record from the cursor: the current record, else
    // the next, else the prior; Exact requires the current one.
    void Resync(bool exact);
    void CheckActive() const;
    void CheckInactive() const;
    void CheckCanModify() const;
    void CheckWriteState(const QString& message) const;
    bool ControlsEnabledFor(TDataEvent event) const;
    void SetBofEof(bool bof, bool eof) { FBOF = bof; FEOF = eof; }
    void SetModified(bool v) { FModified = v; }
    // Locates by scanning every record from the first, comparing texts.
    // On success the found record becomes the active one (no events); on
    // failure the active record stays and the cursor is left at the end.
    bool LocateRecord(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options);
    // A record buffer sized for the open dataset (calculated values included).
    std::unique_ptr<TRecordBuffer> NewRecordBuffer() { return NewBuffer(); }
    // Runs Read while the fields show the given record (no events, no state change).
    void ReadBufferFields(TRecordBuffer& buffer, const std::function<void()>& read);
    // Makes the last record current and marks the end, without events (a
    // scan that found nothing leaves a dataset there).
    void SetEofAtLast();
    // The values to compare with the key fields: one per field (a single
    // key field takes the first of several); raises when they do not fit.
    std::vector<Variant> KeyValuesFor(const std::vector<TField*>& fields, const std::vector<Variant>& keyValues) const;
    // Whether the fields as they read now match the key values.
    bool RecordMatches(const std::vector<TField*>& fields, const std::vector<Variant>& keyValues,
                       TLocateOptions options) const;
    void Fire(const TDataSetNotifyEvent& event)
    {
        if (event)
            event(this);
    }

private:
    friend class TField;
    friend class TDataSource;
    friend class TReadBufferScope;

    TDataSetState FState = dsInactive;
    std::unique_ptr<TRecordBuffer> FActive;
    std::unique_ptr<TRecordBuffer> FSpare;         // moves read here before they replace the active record
    std::unique_ptr<TRecordBuffer> FPeek;          // records read for views and Locate scans
    std::unique_ptr<TRecordBuffer> FInsertOrigin;  // the record current when Insert began
    TRecordBuffer* FTempBuffer = nullptr;          // record of the temporary state
    TRecordBuffer* FReadOverride = nullptr;        // record shown while a view reads another one
    bool FHasRecord = false;                       // the active buffer holds a record
    bool FCursorOnActive = false;
    bool FBOF = true;
    bool FEOF = true;
    bool FModified = false;
    bool FAutoCalcFields = true;
    bool FDefaultFields = false;
    bool FStreamedActive = false;
    bool FFiltered = false;
    bool FInsertAppending = false;
    bool FInsertOriginHasRecord = false;
    int FDisableCount = 0;
    TDataSetState FDisableState = dsInactive;
    TDataEvent FEnableEvent = deDataSetChange;
    int FBlockReadSize = 0;
    int FCalcFieldCount = 0;
    TFilterOptions FFilterOptions = 0;
    QString FFilterText;
    TFields FFields;
    TFieldDefs FFieldDefs;
    std::vector<TDataSource*> FDataSources;

    void OpenCursor();
    void CloseCursor();
    void CreateFields();
    void BindFields(bool binding);
    void DestroyFields(bool defaultOnly);
    void CalculateLookupFields(TRecordBuffer& buffer);
    // Reads the record Mode names into the spare buffer; when there is one
    // it becomes the active record, with the descendant's cursor on it.
    bool FetchActive(TGetMode mode, bool doCheck = false);
    void FetchFirst();
    void CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& onError);
    // Insert and Append: a new record before the current one, or after the last.
    void BeginNewRecord(bool append);
    // Enters dsInsert and runs OnNewRecord; when that fails the record that
    // was current comes back.
    void EnterInsertState();
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);
    void AddField(TField* field);
    void RemoveField(TField* field);
    std::unique_ptr<TRecordBuffer> NewBuffer();
};

// Locate and Lookup compare values as texts (the platform's variant-to-text
// conversion); this is the comparison they use.
bool LocateTextMatches(const QString& fieldText, const QString& keyText, TLocateOptions options);

// Registers the dataset, field and data source classes and their
// enumerations with the class registry (component text, scripts).
void RegisterDataSetClasses();
