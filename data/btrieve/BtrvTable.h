#pragma once
// TBTRVTable: one Btrieve data file as a dataset. Records stay in the
// engine's own layout (BtrvRecord.h) and are read and written through the
// client binding (BtrieveApi.h) under the client ID of the table's
// database. Navigation follows one of the file's keys (IndexName) or the
// physical order; a filter is tested on the client (TvxDBFilter) and, as
// far as it can be expressed, also handed to the engine as an extended
// filter (BtrvFilter.h), which lets the engine skip records; variable-length
// columns (BLOB, memo, LVAR, NOTE) are read and written in chunks.
//
// Every message the table raises reads Name + ": " + text + "(" + TableName
// + ").".

#include "data/btrieve/BtrvFields.h"
#include "data/btrieve/BtrvIndex.h"
#include "data/btrieve/BtrvRecord.h"
#include "data/btrieve/BtrvTypes.h"
#include "engine/textdata/FilterParser.h"
#include "platform/btrieve/BtrieveCodes.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>

class TBTRVDatabase;
class TExtendedFilter;
class TBTRVStream;

using TStatusErrorEvent = std::function<void(TObject* sender, int16_t status, bool& raiseException)>;
// Replaces the built-in string conversion (ToOEM: for writing, keys and filter values).
using TConvertCPEvent = std::function<QByteArray(TObject* sender, bool toOEM, const QByteArray& s)>;

// One record of the dataset: the engine's record image (R bytes), its
// physical address and, as the bookmark, the address and the flag byte.
class TBtrvRecord : public TRecordBuffer
{
public:
    QByteArray Image;
    uint32_t Addr = 0;
    void SetAddr(uint32_t addr);
};

class TBTRVTable : public TDataSet
{
    LM_CLASS(TBTRVTable)
public:
    explicit TBTRVTable(TComponent* owner = nullptr);
    ~TBTRVTable() override;

    // ---- published settings ----
    TACS* ACS() const { return FACS.get(); }
    void SetACS(TACS* value) { FACS->Assign(value); }
    TBTRVFields* BTRVFields() const { return FBTRVFields.get(); }
    void SetBTRVFields(TBTRVFields* value);
    // The explicit database, or the process's default database.
    TBTRVDatabase* Database() const;
    void SetDatabase(TBTRVDatabase* database);
    bool DatabaseStored() const;
    const QString& ExtendedFilter() const { return FExtendedFilterText; }
    void SetExtendedFilter(const QString& text);
    const QString& FileOwner() const { return FFileOwner; }
    void SetFileOwner(const QString& owner) { FFileOwner = owner; }
    TBTRVIndexes* IndexDefs() const { return FIndexDefs.get(); }
    void SetIndexDefs(TBTRVIndexes* value);
    const QString& IndexName() const { return FIndexName; }
    void SetIndexName(const QString& name);
    QString IndexFieldNames() const;
    void SetIndexFieldNames(const QString& names);
    TBTIFileFlags FileFlags() const { return FFileFlags; }
    void SetFileFlags(TBTIFileFlags flags);
    int PageSize() const { return FPageSize; }
    void SetPageSize(int size) { FPageSize = size & 0xFFFF; }
    bool ForcePageSize() const { return FForcePageSize; }
    void SetForcePageSize(bool v) { FForcePageSize = v; }
    TFieldOffsets Offsets() const { return FOffsets; }
    void SetOffsets(TFieldOffsets v) { FOffsets = v; }
    bool StructFromDDF() const { return FStructFromDDF; }
    void SetStructFromDDF(bool v);
    const QString& TableName() const { return FTableName; }
    void SetTableName(const QString& name);
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    bool KeyExclusive() const { return FKeyExclusive; }
    void SetKeyExclusive(bool v);
    TLockFlags LockFlags() const { return FLockFlags; }
    void SetLockFlags(TLockFlags flags);
    TConvertStrings ConvertStrings() const { return FConvertStrings; }
    void SetConvertStrings(TConvertStrings v) { FConvertStrings = v; }
    TCodePage CPData() const { return FCPData; }
    void SetCPData(TCodePage v) { FCPData = v; }
    TCodePage CPPresentation() const { return FCPPresentation; }
    void SetCPPresentation(TCodePage v) { FCPPresentation = v; }
    const QString& MasterFields() const;
    void SetMasterFields(const QString& fields);
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* source);
    TZStringOptions ZStringOptions() const { return FZStringOptions; }
    void SetZStringOptions(TZStringOptions v) { FZStringOptions = v; }

    TConvertCPEvent OnConvertCP;
    TStatusErrorEvent OnStatusError;

    // ---- operations ----
    // Get Equal (FindKey) or Get Greater or Equal (FindNearest) on the
    // current index with values for its leading segments.
    bool FindKey(const std::vector<Variant>& values);
    bool FindNearest(const std::vector<Variant>& values);
    // The range of the current index from the start and end values of its
    // leading segments (what the master link does with the master's values).
    void SetRange(const std::vector<Variant>& startValues, const std::vector<Variant>& endValues);
    void ApplyRange();
    void CancelRange();
    void SetRangeFromMaster();
    bool RangeActive() const { return FRangeActive; }
    int IndexFieldCount() const;
    TField* IndexFields(int i) const;
    // The status rule after an engine call.
    void StatusCheck(const QString& context);
    QByteArray ConvertString(bool toOEM, const QByteArray& s);
    // Dataset fields and Btrieve fields share their positions.
    TBTRVField* BTRVFieldOf(const TField* field) const;

    int16_t LastStatus() const { return FStatus; }
    int CurrentKey() const { return FCurrentKey; }
    // The record image size R: the Stat record length + 2 per LVAR or NOTE field.
    int DataLength() const { return FDataLength; }
    const QString& PhysicalPath() const { return FPhysicalPath; }
    // Set by the dictionary reader.
    void SetPhysicalPath(const QString& path) { FPhysicalPath = path; }
    TExtendedFilter& ExtFilter() const { return *FExtFilter; }
    TvxDBFilter& ClientFilter() { return FClientFilter; }
    // Name + ": " + Text + "(" + TableName + ").".
    QString FormatMessage(const QString& text) const;
    [[noreturn]] void Error(const QString& text) const;
    // The string codec of the table's conversion settings.
    const TBtrvStringCodec& StringCodec() const { return FCodec; }

    void Assign(const TPersistent* source) override;
    void Notification(TComponent* component, TOperation operation) override;
    bool Locate(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options) override;
    using TDataSet::Locate;
    Variant Lookup(const QString& keyFields, const std::vector<Variant>& keyValues, const QString& resultFields) override;
    using TDataSet::Lookup;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
    bool BookmarkValid(const TBookmark& bookmark) override;
    std::unique_ptr<QIODevice> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
    void SetFilterText(const QString& text) override;
    void SetFiltered(bool value) override;
    void SetFilterOptions(TFilterOptions options) override;
    void SetBlockReadSize(int value) override;

protected:
    std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return FCursorOpen; }
    void InternalInitFieldDefs() override;
    void InternalFirst() override;
    void InternalLast() override;
    TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
    void InternalGotoBookmark(const TBookmark& bookmark) override;
    void InternalSetToRecord(TRecordBuffer& buffer) override;
    void InternalInitRecord(TRecordBuffer& buffer) override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalCancel() override;
    bool GetCanModify() const override { return !FReadOnly; }
    int GetRecordCount() override;
    int GetRecNo() override;
    void InternalSetRecNo(int value) override;
    bool GetFieldData(const TField* field, Variant* value) override;
    void SetFieldData(TField* field, const Variant& value) override;
    bool AcceptFilterText() override { return FClientFilter.AcceptRecord(); }
    TRecordBuffer* GetStateBuffer(TDataSetState state) override;
    void DataEvent(TDataEvent event, intptr_t info) override;

private:
    friend class TBTRVDatabase;
    friend class TBTRVStream;
    enum class TMark { None, BeforeFirst, AfterLast };
    // A record received from an extended or block read.
    struct TQueued
    {
        uint32_t Addr;
        QByteArray Data;
    };
    // The data of a blob column being edited (the "edit list").
    struct TEditData
    {
        QByteArray Bytes;
        bool Written = false;
    };

    // ---- settings ----
    std::unique_ptr<TACS> FACS;
    std::unique_ptr<TBTRVFields> FBTRVFields;
    TBTRVDatabase* FDatabase = nullptr;
    QString FExtendedFilterText;
    QString FFileOwner;
    std::unique_ptr<TBTRVIndexes> FIndexDefs;
    QString FIndexName;
    TBTIFileFlags FFileFlags = 0;
    int FPageSize = 0;
    bool FForcePageSize = false;
    TFieldOffsets FOffsets = foAuto;
    bool FStructFromDDF = false;
    QString FTableName;
    bool FExclusive = false;
    bool FReadOnly = false;
    bool FKeyExclusive = false;
    TLockFlags FLockFlags = 0;
    TConvertStrings FConvertStrings = csNoConvert;
    TCodePage FCPData = cp437;
    TCodePage FCPPresentation = cp437;
    TZStringOptions FZStringOptions = 0;

    // ---- the open cursor ----
    int16_t FStatus = 0;
    std::array<uint8_t, btr::kPositionBlockSize> FPosBlock{};
    std::array<uint8_t, btr::kKeyBufferSize> FKeyBuffer{};
    int FCurrentKey = -1;
    QByteArray FStat;
    int FDataLength = 0;
    bool FCursorOpen = false;
    TMark FMark = TMark::None;
    bool FLastForward = true;
    int16_t FLastMoveStatus = 0;
    bool FUseWorkBuffer = false;
    std::unique_ptr<TBtrvRecord> FWork;
    QByteArray FDefaultRecord;
    QString FPhysicalPath;
    int FLockBias = 0;
    bool FRecordCountStale = true;
    int FRecordCount = 0;
    TBtrvStringCodec FCodec;

    // ---- ranges and searching ----
    bool FRangeActive = false;
    std::unique_ptr<TBtrvRecord> FRangeStart;
    std::unique_ptr<TBtrvRecord> FRangeEnd;
    int FRangeStartCount = 0;
    int FRangeEndCount = 0;
    QByteArray FRangeStartKey;
    QByteArray FRangeEndKey;
    std::unique_ptr<TBtrvRecord> FSearchKey;
    // The record the set-key state writes: the search key or a range record.
    TBtrvRecord* FSetKeyTarget = nullptr;
    std::unique_ptr<TMasterDataLink> FMasterLink;
    std::unique_ptr<TDataSource> FMasterSourceHolder;

    // ---- block and extended reads ----
    std::deque<TQueued> FQueue;
    bool FQueueForward = true;
    bool FQueueUsed = false;
    bool FQueueEnd = false;
    // In the block-read state the first move fixes the direction: 1 forward, -1 backward.
    int FBlockDirection = 0;
    bool FWasBlockRead = false;
    bool FContinueCurrent = false;

    // ---- blobs, filters ----
    std::map<int, TEditData> FEditData;
    TvxDBFilter FClientFilter;
    std::unique_ptr<TExtendedFilter> FExtFilter;

    // ---- engine calls (BtrvTable.cpp) ----
    int16_t Call(uint16_t op, void* data, uint16_t& length, int keyNumber);
    int16_t Call(uint16_t op, QByteArray& data, int keyNumber);
    void CheckStatus(const QString& context) { StatusCheck(context); }
    void ReadStat(bool first);
    void ResolvePhysicalPath();
    void CheckVariableLengthRules() const;
    void LayoutRecord();
    void BuildDefaultRecord();
    void RebuildIndexDefs();
    void DeriveFieldsFromKeys();
    void AddDerivedField(int position, TBTRVDataType type, int size);
    void AddFillerFields(int position, int bytes, bool trailing);
    // Path, dictionary structure and offsets, before the field definitions.
    void PrepareStructure();
    int StatKeySpecCount() const;
    const char* StatKeySpec(int i) const;
    void RecomputeOffsets();
    void UpdateLockBias();
    void UpdateCodec();
    void RegisterWithDatabase(TBTRVDatabase* database);
    TBtrvRecord& Rec(TRecordBuffer& buffer) const { return static_cast<TBtrvRecord&>(buffer); }
    const QByteArray* RecordImageForState() ;
    int FieldIndexOf(const TField* field) const;
    void CloseForced(bool forced);

    // ---- moves (BtrvTableNav.cpp) ----
    int16_t AfterMove(TBtrvRecord& buffer, bool getPosition);
    int16_t MoveFirst(TBtrvRecord& buffer);
    int16_t MoveLast(TBtrvRecord& buffer);
    int16_t MoveNext(TBtrvRecord& buffer);
    int16_t MovePrior(TBtrvRecord& buffer);
    int16_t GotoAddress(TBtrvRecord& buffer, uint32_t addr);
    int16_t ReadCurrent(TBtrvRecord& buffer);
    int16_t ExtendedRead(TBtrvRecord& buffer, bool forward, const char* signature);
    int16_t BlockRead(TBtrvRecord& buffer, bool forward, const char* signature);
    int16_t FillQueue(bool forward, const QByteArray& request, const char* signature);
    int16_t TakeQueued(TBtrvRecord& buffer, bool forward);
    void ClearBlockRead();
    int16_t PositionAddress(uint32_t& addr);
    bool KeyedFind(uint16_t op, const std::vector<Variant>& values);
    bool UsesExtendedFilter();
    bool LocateRecord(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options,
                      TBtrvRecord& into);
    void SetIndexFieldNamesQuietly(const QString& names);
    // The first index whose segment fields are exactly the ";"-separated names.
    TBTRVIndex* IndexOfFields(const QString& names) const;
    void RestoreIndex(const QString& name, bool masterRange);
    bool KeyLookup(uint16_t op, const std::vector<Variant>& values, TBtrvRecord& into);
    bool RecordPassesClientFilter(TBtrvRecord& buffer);
    bool CannotFollow(TBtrvRecord& buffer, bool forward);
    void ApplyIndexName(const QString& name, bool reposition);
    void Reposition();
    void MasterChanged();
    void MasterDisabled();
    void RefilterFromFirst();
    void DeriveExtendedFilter();
    bool IndexFieldsEqual(const QString& keyFields) const;
    TBTRVIndex* CurrentIndex() const;

    // ---- keys (BtrvTableKeys.cpp) ----
    void FillKeyBuffer(const std::vector<Variant>& values, uint16_t op, int lastIndex);
    void FillRangeKeyBuffer(QByteArray& key, const TBtrvRecord& keyRecord, uint16_t op, int lastIndex);
    int16_t CheckRangeCompliance(const TBtrvRecord& buffer);

    // ---- writing and blobs (BtrvTableWrite.cpp) ----
    void PostWithoutStreams(bool inserting);
    void PostWithStreams(bool inserting);
    void ResetVariableDescriptors(QByteArray& image);
    void UpdateFixedPart(const QByteArray& image);
    void EnsureEnginePositionOn(uint32_t addr);
    QByteArray ReadBlob(const TBTRVField& field, const TBtrvRecord& record);
    void WriteBlobChunks(const TBTRVField& field, int fieldOffset, const QByteArray& data, int dataOffset,
                         TBtrvRecord& record);
    bool BlobPresent(const TBTRVField& field, const TBtrvRecord& record) const;
    void StoreBlobFromStream(int fieldIndex, const QByteArray& bytes, bool written);
    TEditData* EditDataOf(int fieldIndex);
    void FreeEditData() { FEditData.clear(); }
};

void RegisterBtrvTableClasses();
