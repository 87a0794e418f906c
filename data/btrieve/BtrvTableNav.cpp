// TBTRVTable: reading records, elementary moves, extended and block reads,
// keys and ranges, record numbers, locating and the filter settings.

#include "data/btrieve/BtrvTable.h"

#include "data/btrieve/BtrieveApi.h"
#include "data/btrieve/BtrvDatabase.h"
#include "data/btrieve/BtrvFilter.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/values/VariantOps.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The buffer of every extended and block read.
constexpr int kExtendedBufferSize = 12288;

} // namespace

// ==== reading records ==============================================================================

TGetResult TBTRVTable::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck)
{
    // Reads one record into buffer for the requested mode and repeats until RecordAccepted passes
    // it, a move fails, or the filter shows that no further record can match. Pending BeforeFirst
    // and AfterLast marks are turned into real moves first. doCheck only decides whether grError
    // also raises RecordNotFound.
    TBtrvRecord& rec = Rec(buffer);
    for (;;) {
        int16_t st = 0;
        TGetResult result = grOK;
        switch (mode) {
        case gmCurrent:
            // The marks come from InternalFirst and InternalLast. A current-record read on such a
            // mark fetches the first or last record.
            if (FMark == TMark::BeforeFirst) {
                st = MoveFirst(rec);
            } else if (FMark == TMark::AfterLast) {
                st = MoveLast(rec);
            } else if (FUseWorkBuffer) {
                rec.Image = FWork->Image;
                rec.SetAddr(FWork->Addr);
                st = FStatus = 0;
            } else if (FLastMoveStatus == btr::stEndOfFile) {
                FUseWorkBuffer = false;
                return FLastForward ? grEOF : grBOF;
            } else {
                // ReadCurrent can throw through StatusCheck. In that case the read falls back to
                // the first record instead of propagating the error.
                try {
                    st = ReadCurrent(rec);
                } catch (const Exception&) {
                    st = MoveFirst(rec);
                }
            }
            FMark = TMark::None;
            if (st != 0)
                result = grError;
            break;
        case gmNext:
            if (FMark == TMark::BeforeFirst) {
                st = MoveFirst(rec);
            } else if (FMark == TMark::AfterLast) {
                st = MoveLast(rec);
                if (st == 0)
                    st = MoveNext(rec);
            } else {
                st = MoveNext(rec);
            }
            FMark = TMark::None;
            FLastForward = true;
            // Invalid positioning also counts as the end, so a next read with no engine position
            // ends the scan instead of raising an error.
            if (st == btr::stEndOfFile || st == btr::stInvalidPositioning)
                result = grEOF;
            else if (st != 0)
                result = grError;
            break;
        case gmPrior:
            if (FMark == TMark::BeforeFirst) {
                // Nothing lies before the first record.
                result = grBOF;
            } else {
                st = FMark == TMark::AfterLast ? MoveLast(rec) : MovePrior(rec);
                FLastForward = false;
                if (st == btr::stEndOfFile || st == btr::stInvalidPositioning)
                    result = grBOF;
                else if (st != 0)
                    result = grError;
            }
            FMark = TMark::None;
            break;
        }
        // The work buffer is good for one read only. Any later read goes to the engine again.
        FUseWorkBuffer = false;
        // Kept for the next gmCurrent read, which uses it to tell that the cursor stands past an
        // end.
        FLastMoveStatus = st;
        if (result != grOK) {
            if (result == grError && doCheck)
                DatabaseError(DBMessages::RecordNotFound, this);
            return result;
        }
        // Calculated fields are filled before RecordAccepted so the filter can test them.
        GetCalcFields(rec);
        if (RecordAccepted(rec))
            return grOK;
        // A rejected current record is not replaced by a neighbour; the caller gets grError.
        if (mode == gmCurrent)
            return grError;
        // Without this early stop, a filter on leading index fields would step through every
        // remaining record of the index before reaching the end.
        if (mode == gmNext && CannotFollow(rec, true))
            return grEOF;
        if (mode == gmPrior && CannotFollow(rec, false))
            return grBOF;
    }
}

bool TBTRVTable::CannotFollow(TBtrvRecord& buffer, bool forward)
{
    // The shortcut needs both an engine filter and a current index; otherwise the scan simply goes
    // on.
    if (FExtFilter->Empty() || IndexFieldNames().isEmpty())
        return false;
    bool result = false;
    // The filter's test runs inside ReadBufferFields for buffer, so it judges this record's values
    // against the index fields.
    ReadBufferFields(buffer, [&] {
        result = forward ? FExtFilter->CannotFollowForward(IndexFieldNames())
                         : FExtFilter->CannotFollowBackward(IndexFieldNames());
    });
    return result;
}

void TBTRVTable::InternalFirst()
{
    // Only a mark is set. The engine moves at the next GetRecord, which turns the mark into
    // MoveFirst.
    FMark = TMark::BeforeFirst;
}

void TBTRVTable::InternalLast()
{
    FMark = TMark::AfterLast;
}

// ==== elementary moves ===========================================================================

int16_t TBTRVTable::PositionAddress(uint32_t& addr)
{
    // Asks the engine for the 4-byte position of the current record. addr becomes 0 whenever the
    // call fails, so callers can treat 0 as having no position.
    uint8_t data[4] = {};
    uint16_t length = 4;
    Call(btr::opGetPosition, data, length, FCurrentKey);
    addr = FStatus == 0 ? btr::ReadU32(data) : 0;
    StatusCheck(QStringLiteral("GetPosition"));
    return FStatus;
}

int16_t TBTRVTable::AfterMove(TBtrvRecord& buffer, bool getPosition)
{
    // Runs after each positioning call. StatusCheck handles the status, the new position is stored
    // in the buffer, and an active range can still reject the record.
    StatusCheck(QStringLiteral("Move"));
    if (FStatus != 0)
        return FStatus;
    if (getPosition) {
        uint32_t addr = 0;
        PositionAddress(addr);
        buffer.SetAddr(addr);
        // Resets the status left by PositionAddress, so that call does not decide the result of
        // the move.
        FStatus = 0;
    }
    // A record found by the engine but lying outside the range turns a successful move into a
    // non-zero status.
    if (FRangeActive)
        FStatus = CheckRangeCompliance(buffer);
    return FStatus;
}

bool TBTRVTable::UsesExtendedFilter()
{
    if (!Filtered() || FExtFilter->Empty())
        return false;
    // At least one record per call is requested, even when BlockReadSize is 0.
    FExtFilter->SetRecordsPerCall(std::max(BlockReadSize(), 1));
    // A filter that leaves no room for a reply in the buffer stays on the client.
    return FExtFilter->BufferLength() + 2 + 6 + FDataLength <= kExtendedBufferSize;
}

int16_t TBTRVTable::MoveFirst(TBtrvRecord& buffer)
{
    // Any queued records belong to the old position and are dropped. In BlockRead state the
    // direction becomes forward.
    ClearBlockRead();
    if (State() == dsBlockRead)
        FBlockDirection = 1;
    buffer.Image = QByteArray(FDataLength, '\0');
    uint16_t length = uint16_t(FDataLength);
    // Within a range, the first record is found from the start key. It covers the FRangeStartCount
    // segments that were set, and exclusive ranges use greater-than.
    if (FRangeActive) {
        const uint16_t op = FKeyExclusive ? btr::opGetGreater : btr::opGetGreaterOrEqual;
        FillRangeKeyBuffer(FRangeStartKey, *FRangeStart, op, FRangeStartCount - 1);
        // The key buffer takes at most 255 bytes of the prebuilt start key.
        std::memcpy(FKeyBuffer.data(), FRangeStartKey.constData(), size_t(std::min<qsizetype>(FRangeStartKey.size(), 255)));
        Call(op + FLockBias, buffer.Image.data(), length, FCurrentKey);
        return AfterMove(buffer, true);
    }
    const bool extended = UsesExtendedFilter();
    std::vector<Variant> start;
    // The filter's start values let the engine jump to the first key that can match instead of
    // reading from the start of the index. This needs an index, so it is skipped when FCurrentKey
    // is negative.
    if (extended && FCurrentKey >= 0)
        start = FExtFilter->StartValues(IndexFieldNames());
    if (!start.empty()) {
        // The last segment index is one less than the number of start values. For example, two
        // values fill segments 0 and 1.
        FillKeyBuffer(start, btr::opGetGreaterOrEqual, int(start.size()) - 1);
        Call(btr::opGetGreaterOrEqual + FLockBias, buffer.Image.data(), length, FCurrentKey);
    } else {
        // A negative key means no index, so the engine steps through records in physical order.
        Call((FCurrentKey < 0 ? btr::opStepFirst : btr::opGetFirst) + FLockBias, buffer.Image.data(), length,
             FCurrentKey);
    }
    // When the positioning failed, or there is no engine filter, the positioned record is returned
    // as it is and GetRecord's client-side test decides about it.
    if (AfterMove(buffer, true) != 0 || !extended)
        return FStatus;
    // The record found is tested by the engine too.
    return ExtendedRead(buffer, true, "UC");
}

// Mirrors MoveFirst towards the end, except that the filter's start values are not used for the
// backward direction.
int16_t TBTRVTable::MoveLast(TBtrvRecord& buffer)
{
    ClearBlockRead();
    if (State() == dsBlockRead)
        FBlockDirection = -1;
    buffer.Image = QByteArray(FDataLength, '\0');
    uint16_t length = uint16_t(FDataLength);
    if (FRangeActive) {
        // Within a range, the last record is found from the end key; exclusive ranges use
        // less-than.
        const uint16_t op = FKeyExclusive ? btr::opGetLess : btr::opGetLessOrEqual;
        FillRangeKeyBuffer(FRangeEndKey, *FRangeEnd, op, FRangeEndCount - 1);
        std::memcpy(FKeyBuffer.data(), FRangeEndKey.constData(), size_t(std::min<qsizetype>(FRangeEndKey.size(), 255)));
        Call(op + FLockBias, buffer.Image.data(), length, FCurrentKey);
        return AfterMove(buffer, true);
    }
    // A negative key steps in physical order, otherwise the last record of the current index is
    // read.
    Call((FCurrentKey < 0 ? btr::opStepLast : btr::opGetLast) + FLockBias, buffer.Image.data(), length, FCurrentKey);
    if (AfterMove(buffer, true) != 0 || !UsesExtendedFilter())
        return FStatus;
    return ExtendedRead(buffer, false, "UC");
}

// In BlockRead state the direction is fixed once a block read has started. Queued records are
// served first, before the engine is asked for more.
int16_t TBTRVTable::MoveNext(TBtrvRecord& buffer)
{
    if (State() == dsBlockRead) {
        if (FBlockDirection < 0)
            Error(QStringLiteral("Cannot change direction in BlockRead mode"));
        FBlockDirection = 1;
        if (!FQueue.empty())
            return TakeQueued(buffer, true);
    } else if (FQueueUsed && !FQueueForward) {
        ClearBlockRead();
    }
    if (UsesExtendedFilter())
        return ExtendedRead(buffer, true, "EG");
    // Outside BlockRead state with no engine filter, a single step is taken and then checked by
    // AfterMove.
    if (State() != dsBlockRead) {
        buffer.Image.resize(FDataLength);
        uint16_t length = uint16_t(FDataLength);
        Call((FCurrentKey < 0 ? btr::opStepNext : btr::opGetNext) + FLockBias, buffer.Image.data(), length, FCurrentKey);
        return AfterMove(buffer, true);
    }
    // FillQueue set this flag when the engine reported the end, so no further call is made.
    if (FQueueEnd)
        return FStatus = btr::stEndOfFile;
    return BlockRead(buffer, true, "EG");
}

int16_t TBTRVTable::MovePrior(TBtrvRecord& buffer)
{
    if (State() == dsBlockRead) {
        if (FBlockDirection > 0)
            Error(QStringLiteral("Cannot change direction in BlockRead mode"));
        FBlockDirection = -1;
        if (!FQueue.empty())
            return TakeQueued(buffer, false);
    } else if (FQueueUsed && FQueueForward) {
        ClearBlockRead();
    }
    if (UsesExtendedFilter())
        return ExtendedRead(buffer, false, "EG");
    if (State() != dsBlockRead) {
        buffer.Image.resize(FDataLength);
        uint16_t length = uint16_t(FDataLength);
        Call((FCurrentKey < 0 ? btr::opStepPrevious : btr::opGetPrevious) + FLockBias, buffer.Image.data(), length,
             FCurrentKey);
        return AfterMove(buffer, true);
    }
    if (FQueueEnd)
        return FStatus = btr::stEndOfFile;
    return BlockRead(buffer, false, "EG");
}

// Reads the record at a physical address into buffer. If the active record would be lost because
// the new one falls outside the range, the active record is read again.
int16_t TBTRVTable::GotoAddress(TBtrvRecord& buffer, uint32_t addr)
{
    // Remembers the address of the active record, taken before the queue and buffer change.
    const uint32_t remembered = ActiveBuffer() && Active() ? Rec(*ActiveBuffer()).Addr : 0;
    ClearBlockRead();
    buffer.Image = FDefaultRecord;
    // The address goes into the first 4 bytes of the data buffer, so the buffer needs at least
    // that size.
    if (buffer.Image.size() < 4)
        buffer.Image.resize(4);
    btr::WriteU32(buffer.Image.data(), addr);
    uint16_t length = uint16_t(buffer.Image.size());
    Call(btr::opGetDirect + FLockBias, buffer.Image.data(), length, FCurrentKey);
    const int16_t moved = FStatus;
    if (moved == btr::stLostPosition) {
        // The record is not in the current key; the status tells the caller.
        buffer.Image.resize(FDataLength);
        buffer.SetAddr(addr);
        return moved;
    }
    // Any status other than lost position goes through StatusCheck before it is returned.
    StatusCheck(QStringLiteral("GetDirect"));
    if (FStatus != 0)
        return FStatus;
    buffer.Image.resize(FDataLength);
    buffer.SetAddr(addr);
    if (FRangeActive && CheckRangeCompliance(buffer) != 0) {
        // Reading the remembered record again puts the engine back on the record that is shown.
        // The inner call cannot recurse further, because its remembered address equals the one it
        // reads.
        if (remembered && remembered != addr)
            GotoAddress(*FWork, remembered);
        return FStatus = btr::stEndOfFile;
    }
    return FStatus = 0;
}

// Reads again the record the engine is positioned on, by way of its address. An address of 0 means
// there is no position, and this is reported as invalid positioning.
int16_t TBTRVTable::ReadCurrent(TBtrvRecord& buffer)
{
    uint32_t addr = 0;
    if (PositionAddress(addr) != 0 || addr == 0)
        return FStatus ? FStatus : int16_t(btr::stInvalidPositioning);
    return GotoAddress(buffer, addr);
}

// ==== extended and block reads ====================================================================

void TBTRVTable::ClearBlockRead()
{
    // Resets all queue state. Clearing FContinueCurrent makes the next fill use the signature its
    // caller passes.
    FQueue.clear();
    FQueueUsed = false;
    FQueueEnd = false;
    FContinueCurrent = false;
    FBlockDirection = 0;
}

// Sends the engine filter's prebuilt request, then hands out the first record received.
int16_t TBTRVTable::ExtendedRead(TBtrvRecord& buffer, bool forward, const char* signature)
{
    const int16_t st = FillQueue(forward, FExtFilter->Buffer(), signature);
    if (st != 0)
        return st;
    return TakeQueued(buffer, forward);
}

int16_t TBTRVTable::BlockRead(TBtrvRecord& buffer, bool forward, const char* signature)
{
    // Every record, as many as BlockReadSize, in one call.
    QByteArray request(16, '\0');
    // The request is 16 bytes and starts with its own length. The record count at offset 8 is
    // clamped to 1..65535, and offset 12 holds the record length. FillQueue writes the signature
    // into bytes 2 and 3.
    btr::WriteU16(request.data(), 16);
    btr::WriteU16(request.data() + 4, 4096);
    btr::WriteU16(request.data() + 6, 0);
    btr::WriteU16(request.data() + 8, uint16_t(std::clamp(BlockReadSize(), 1, 0xFFFF)));
    btr::WriteU16(request.data() + 10, 1);
    btr::WriteU16(request.data() + 12, uint16_t(FDataLength));
    btr::WriteU16(request.data() + 14, 0);
    const int16_t st = FillQueue(forward, request, signature);
    if (st != 0)
        return st;
    return TakeQueued(buffer, forward);
}

int16_t TBTRVTable::FillQueue(bool forward, const QByteArray& request, const char* signature)
{
    // With an index the Get extended operations are used; without one, the Step extended
    // operations. The lock bias is added either way.
    const uint16_t op = (FCurrentKey >= 0 ? (forward ? btr::opGetNextExtended : btr::opGetPreviousExtended)
                                          : (forward ? btr::opStepNextExtended : btr::opStepPreviousExtended))
        + FLockBias;
    // The reply comes back in the same buffer: it has the full size, not
    // only the request's.
    QByteArray data(kExtendedBufferSize, '\0');
    // A previous reply that came back too short makes this call use "UC" once, so the record
    // dropped then is read again.
    const char* sig = FContinueCurrent ? "UC" : signature;
    FContinueCurrent = false;
    for (;;) {
        // The request is copied in again on each pass, because the engine's reply overwrote the
        // buffer.
        std::memcpy(data.data(), request.constData(), size_t(std::min<qsizetype>(request.size(), data.size())));
        data[2] = sig[0];
        data[3] = sig[1];
        // The full buffer size is passed in; on return length holds the size of the reply.
        uint16_t length = kExtendedBufferSize;
        Call(op, data.data(), length, FCurrentKey);
        const int16_t status = FStatus;
        // The reply, bounded by the returned length and the record size.
        std::vector<TQueued> received;
        // The reply holds a 2-byte count, then for each record a 2-byte length, a 4-byte address
        // and the data. For example, two 100-byte records fill 214 bytes, with entries at offsets
        // 2 and 108.
        const int returned = std::min<int>(length, kExtendedBufferSize);
        const int count = returned >= 2 ? btr::ReadU16(data.constData()) : 0;
        int pos = 2;
        // Parsing stops at the count or as soon as a 6-byte entry header would pass the end of the
        // reply.
        for (int i = 0; i < count && pos + 6 <= returned; ++i) {
            const int recLength = btr::ReadU16(data.constData() + pos);
            const uint32_t addr = btr::ReadU32(data.constData() + pos + 2);
            // Each record is cut to the bytes actually returned and to FDataLength, and padded
            // with zeros to FDataLength. pos still advances by the length the engine stated.
            const int take = std::min({recLength, returned - pos - 6, FDataLength});
            TQueued q{addr, QByteArray(data.constData() + pos + 6, std::max(take, 0))};
            q.Data.resize(FDataLength, '\0');
            received.push_back(std::move(q));
            pos += 6 + recLength;
        }
        switch (status) {
        case btr::stOk:
            break;
        case btr::stEndOfFile:
        // The records received still go into the queue. FQueueEnd only stops the calls that would
        // follow.
        case btr::stFilterLimitReached:
            FQueueEnd = true;
            break;
        case btr::stDataBufferTooShort:
            // The last record came back cut; the next read starts with it.
            if (!received.empty())
                received.pop_back();
            // If the only record received was the cut one, nothing can be queued and the read
            // cannot go forward, so it fails with an error.
            if (received.empty())
                Error(Name() + QStringLiteral(" (Status: ") + QString::number(status) + QStringLiteral(" on ")
                      + FTableName + QStringLiteral(")"));
            FContinueCurrent = true;
            break;
        // With nothing received the request is sent again with "EG" to continue the search;
        // records that did arrive are returned as they are.
        case btr::stRejectCountReached:
            if (received.empty()) {
                sig = "EG";
                continue;
            }
            break;
        default:
            // Any other status goes through StatusCheck and is returned, with the queue left as it
            // was.
            StatusCheck(QStringLiteral("ExtendedRead"));
            return FStatus;
        }
        for (TQueued& q : received)
            FQueue.push_back(std::move(q));
        // Records the direction so that TakeQueued can refuse a reversal.
        FQueueForward = forward;
        FQueueUsed = true;
        // An empty reply counts as the end of the file. This means a status of 0 is only returned
        // after at least one record was queued.
        if (received.empty())
            return FStatus = btr::stEndOfFile;
        return FStatus = 0;
    }
}

// Takes the oldest queued record. Callers reach it only with a non-empty queue: either they
// checked the queue, or FillQueue returned 0, which it does only after queuing a record.
int16_t TBTRVTable::TakeQueued(TBtrvRecord& buffer, bool forward)
{
    if (FQueueForward != forward)
        Error(QStringLiteral("Cannot change direction in BlockRead mode"));
    TQueued q = std::move(FQueue.front());
    FQueue.pop_front();
    buffer.Image = std::move(q.Data);
    buffer.SetAddr(q.Addr);
    FStatus = 0;
    // Queued records are checked against an active range one at a time as they are handed out.
    if (FRangeActive)
        FStatus = CheckRangeCompliance(buffer);
    return FStatus;
}

void TBTRVTable::SetBlockReadSize(int value)
{
    TDataSet::SetBlockReadSize(value);
}

// When the dataset leaves BlockRead state, the queue is dropped and the cursor position is marked
// changed, so the next read goes back to the engine's record. The lock bias is refreshed on every
// state update.
void TBTRVTable::DataEvent(TDataEvent event, intptr_t info)
{
    if (event == deUpdateState) {
        const bool blockRead = State() == dsBlockRead;
        if (FWasBlockRead && !blockRead) {
            // The queue was ahead of the engine: back to the current record.
            ClearBlockRead();
            CursorPosChanged();
        }
        FWasBlockRead = blockRead;
        UpdateLockBias();
    }
    TDataSet::DataEvent(event, info);
}

// ==== bookmarks and record numbers ===================================================================

void TBTRVTable::InternalGotoBookmark(const TBookmark& bookmark)
{
    // The first 4 bytes of a bookmark hold the record address. A short bookmark, a zero address or
    // a failed read raises BookmarkNotFound.
    const uint32_t addr = bookmark.size() >= 4 ? btr::ReadU32(bookmark.constData()) : 0;
    if (addr == 0 || GotoAddress(*FWork, addr) != 0)
        DatabaseError(DBMessages::BookmarkNotFound, this);
    FMark = TMark::None;
    FLastMoveStatus = 0;
    // The next current-record read takes the record straight from FWork.
    FUseWorkBuffer = true;
}

void TBTRVTable::InternalSetToRecord(TRecordBuffer& buffer)
{
    // A buffer without an address is skipped, so the engine stays where it is.
    const uint32_t addr = Rec(buffer).Addr;
    if (addr == 0)
        return;
    GotoAddress(*FWork, addr);
    FMark = TMark::None;
    FLastMoveStatus = 0;
}

int TBTRVTable::GetRecordCount()
{
    // The count is cached and read again through ReadStat only when it is marked stale.
    if (FRecordCountStale)
        ReadStat(false);
    return FRecordCount;
}

// Gives an estimate, not an exact record number, based on the engine's percentage in hundredths of
// a percent. For example, 250 records at 4000 gives 0.4 and record 100. Without an index the
// record's address is passed in; with an index the buffer stays zero.
int TBTRVTable::GetRecNo()
{
    const int count = GetRecordCount();
    if (IsEmpty() || count == 0)
        return 0;
    uint8_t data[4] = {};
    if (FCurrentKey < 0)
        btr::WriteU32(data, Rec(*ActiveBuffer()).Addr);
    uint16_t length = 4;
    Call(btr::opFindPercentage + FLockBias, data, length, FCurrentKey);
    double fraction = 0;
    if (FStatus == btr::stFindPercentageNotAllowed) {
        // When the engine does not allow a percentage, the middle of the table is reported.
        fraction = 0.5;
    } else {
        StatusCheck(QStringLiteral("GetRecNo"));
        if (FStatus != 0)
            return 0;
        fraction = double(btr::ReadU32(data) & 0xFFFF) / 10000.0;
    }
    return int(std::lround(count * fraction));
}

// Does the reverse of GetRecNo. For example, record 100 of 250 becomes 4000, clamped to 0..10000.
// The record found is read again by address, so an active range still applies to it.
void TBTRVTable::InternalSetRecNo(int value)
{
    const int count = GetRecordCount();
    // An empty table has no record to go to.
    if (count <= 0)
        return;
    QByteArray& image = FWork->Image;
    image = FDefaultRecord;
    if (image.size() < 4)
        image.resize(4);
    btr::WriteU16(image.data(), uint16_t(std::clamp<long>(std::lround(double(value) / count * 10000.0), 0, 10000)));
    uint16_t length = uint16_t(image.size());
    Call(btr::opGetByPercentage + FLockBias, image.data(), length, FCurrentKey);
    StatusCheck(QStringLiteral("SetRecNo"));
    if (FStatus != 0)
        return;
    uint32_t addr = 0;
    // Only a record read in full becomes the current one. Otherwise the mark and work buffer keep
    // their earlier state.
    if (PositionAddress(addr) == 0 && addr != 0 && GotoAddress(*FWork, addr) == 0) {
        FUseWorkBuffer = true;
        FMark = TMark::None;
    }
}

// ==== indexes =======================================================================================

TBTRVIndex* TBTRVTable::CurrentIndex() const
{
    // An empty index name means no index and gives a null result.
    return FIndexName.isEmpty() ? nullptr : FIndexDefs->FindIndex(FIndexName);
}

QString TBTRVTable::IndexFieldNames() const
{
    const TBTRVIndex* index = CurrentIndex();
    return index ? index->Fields() : QString();
}

// Needs the same fields in the same order, compared without case, and the same count. For example,
// "A;B" does not match an index on A;B;C.
TBTRVIndex* TBTRVTable::IndexOfFields(const QString& names) const
{
    QStringList wanted;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        wanted << n.trimmed();
    for (int i = 0; i < FIndexDefs->Count(); ++i) {
        TBTRVIndex* index = FIndexDefs->Items(i);
        if (index->Segments()->Count() != wanted.size())
            continue;
        bool same = true;
        for (int s = 0; s < wanted.size() && same; ++s)
            same = index->Segments()->Items(s)->Field().compare(wanted[s], Qt::CaseInsensitive) == 0;
        if (same)
            return index;
    }
    return nullptr;
}

void TBTRVTable::SetIndexFieldNames(const QString& names)
{
    // Names that match no index leave the index unchanged and raise no error.
    if (const TBTRVIndex* index = IndexOfFields(names))
        SetIndexName(index->Name());
}

// Compared field by field in order, trimmed and without case. With no current index the result is
// always false.
bool TBTRVTable::IndexFieldsEqual(const QString& keyFields) const
{
    QStringList a = IndexFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList b = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (a.isEmpty() || a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].trimmed().compare(b[i].trimmed(), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

void TBTRVTable::SetIndexName(const QString& name)
{
    ApplyIndexName(name, true);
}

void TBTRVTable::ApplyIndexName(const QString& name, bool reposition)
{
    // Choosing the same index again while active is a no-op only when repositioning. The quiet
    // path still runs, so it can restore the key number.
    if (name == FIndexName && Active() && reposition)
        return;
    // A range is built on the keys of the old index, so it has to end before the index changes.
    if (FRangeActive)
        CancelRange();
    // While inactive with no index definitions, only the name is stored and FCurrentKey keeps its
    // value.
    if (!name.isEmpty() && (Active() || FIndexDefs->Count() > 0))
        FCurrentKey = FIndexDefs->IndexByName(name)->Number();
    else if (name.isEmpty())
        FCurrentKey = -1;
    FIndexName = name;
    if (reposition && Active())
        Reposition();
}

// Keeps the current record across an index change by going back to its bookmark address under the
// new key.
void TBTRVTable::Reposition()
{
    CheckBrowseMode();
    if (IsEmpty())
        return;
    const TBookmark bookmark = GetBookmark();
    int16_t st = btr::stEndOfFile;
    if (!bookmark.isEmpty())
        st = GotoAddress(*FWork, btr::ReadU32(bookmark.constData()));
    if (st == 0) {
        FUseWorkBuffer = true;
        FMark = TMark::None;
        Resync(true);
        return;
    }
    // End of file, meaning outside the range, and lost position are expected here. Other statuses
    // go through StatusCheck.
    if (st != btr::stEndOfFile && st != btr::stLostPosition)
        StatusCheck(QStringLiteral("IndexName"));
    // The record cannot be reached along the new key: start from the first.
    First();
}

int TBTRVTable::IndexFieldCount() const
{
    const TBTRVIndex* index = CurrentIndex();
    return index ? index->Segments()->Count() : 0;
}

TField* TBTRVTable::IndexFields(int i) const
{
    const TBTRVIndex* index = CurrentIndex();
    if (!index || i < 0 || i >= index->Segments()->Count())
        return nullptr;
    return FindField(index->Segments()->Items(i)->Field());
}

// ==== keyed positioning ===============================================================================

bool TBTRVTable::FindKey(const std::vector<Variant>& values)
{
    // Exact match on the current index.
    return KeyedFind(btr::opGetEqual, values);
}

bool TBTRVTable::FindNearest(const std::vector<Variant>& values)
{
    // First key equal to or greater than the values.
    return KeyedFind(btr::opGetGreaterOrEqual, values);
}

// Needs an index. The scroll events bracket the move, but AfterScroll fires only when a record is
// found. The change event is sent in both cases.
bool TBTRVTable::KeyedFind(uint16_t op, const std::vector<Variant>& values)
{
    if (FCurrentKey < 0)
        Error(QStringLiteral("IndexName not assigned"));
    ClearBlockRead();
    CheckBrowseMode();
    DoBeforeScroll();
    CursorPosChanged();
    FillKeyBuffer(values, op, int(values.size()) - 1);
    FWork->Image = FDefaultRecord;
    uint16_t length = uint16_t(FDataLength);
    Call(op + FLockBias, FWork->Image.data(), length, FCurrentKey);
    bool found = false;
    // A record outside the range or rejected by the filter counts as not found, and the cursor
    // keeps its old record.
    if (AfterMove(*FWork, true) == 0) {
        GetCalcFields(*FWork);
        if (RecordAccepted(*FWork)) {
            FUseWorkBuffer = true;
            FMark = TMark::None;
            FLastMoveStatus = 0;
            Resync(true);
            found = true;
            DoAfterScroll();
        }
    }
    DataEvent(deDataSetChange, 0);
    return found;
}

// Key lookup of Locate and Lookup: the values go into the search key
// record through the index fields, the key is built from it.
bool TBTRVTable::KeyLookup(uint16_t op, const std::vector<Variant>& values, TBtrvRecord& into)
{
    if (FCurrentKey < 0)
        Error(QStringLiteral("IndexName not assigned"));
    CheckBrowseMode();
    CursorPosChanged();
    const int segments = IndexFieldCount();
    FSearchKey->Image = FDefaultRecord;
    {
        FSetKeyTarget = FSearchKey.get();
        // Field values are written into FSearchKey while the dataset is temporarily in dsSetKey
        // state.
        TTempState state(*this, dsSetKey, FSearchKey.get());
        for (int i = 0; i < segments; ++i) {
            TField* field = IndexFields(i);
            if (!field)
                continue;
            // A single value sets only the first segment.
            if (values.size() == 1 && i > 0)
                break;
            // Segments without a value keep their contents from the default record.
            if (size_t(i) < values.size())
                field->SetAsVariant(values[size_t(i)]);
        }
    }
    QByteArray key;
    // The key is built over every segment of the index, not only the ones given values.
    FillRangeKeyBuffer(key, *FSearchKey, op, segments - 1);
    std::memcpy(FKeyBuffer.data(), key.constData(), size_t(std::min<qsizetype>(key.size(), 255)));
    into.Image = FDefaultRecord;
    uint16_t length = uint16_t(FDataLength);
    Call(op + FLockBias, into.Image.data(), length, FCurrentKey);
    StatusCheck(QStringLiteral("KeyLookup"));
    if (FStatus != 0)
        return false;
    uint32_t addr = 0;
    PositionAddress(addr);
    into.SetAddr(addr);
    // The filter is tested only while the dataset is filtered.
    if (Filtered() && !RecordAccepted(into))
        return false;
    GetCalcFields(into);
    return true;
}

// ==== ranges and master-detail =====================================================================

void TBTRVTable::SetRange(const std::vector<Variant>& startValues, const std::vector<Variant>& endValues)
{
    // Writes the start and end values into their own key records. The counts tell how many leading
    // segments each bound uses, so one value limits only the first segment.
    CheckBrowseMode();
    auto fill = [this](TBtrvRecord& record, const std::vector<Variant>& values) {
        record.Image = FDefaultRecord;
        FSetKeyTarget = &record;
        TTempState state(*this, dsSetKey, &record);
        for (size_t i = 0; i < values.size(); ++i)
            if (TField* field = IndexFields(int(i)))
                field->SetAsVariant(values[i]);
    };
    fill(*FRangeStart, startValues);
    fill(*FRangeEnd, endValues);
    // Set-key writes go back to the search key once the range records are filled.
    FSetKeyTarget = FSearchKey.get();
    FRangeStartCount = int(startValues.size());
    FRangeEndCount = int(endValues.size());
    ApplyRange();
}

void TBTRVTable::ApplyRange()
{
    CheckActive();
    // The engine filter gives way to the range.
    FExtFilter->SetText(QString());
    FRangeActive = true;
    // Both bound keys are built once here. MoveFirst and MoveLast then only copy them into the key
    // buffer.
    FillRangeKeyBuffer(FRangeStartKey, *FRangeStart, FKeyExclusive ? btr::opGetGreater : btr::opGetGreaterOrEqual,
                       FRangeStartCount - 1);
    FillRangeKeyBuffer(FRangeEndKey, *FRangeEnd, FKeyExclusive ? btr::opGetLess : btr::opGetLessOrEqual,
                       FRangeEndCount - 1);
    // The cursor moves to the first record inside the new range.
    First();
}

void TBTRVTable::CancelRange()
{
    // Once the range ends, the engine filter comes back, either from the explicit extended filter
    // text or derived from the client filter.
    if (!FRangeActive)
        return;
    FRangeActive = false;
    if (!Active())
        return;
    if (FExtendedFilterText.isEmpty())
        DeriveExtendedFilter();
    else
        FExtFilter->SetText(FExtendedFilterText);
    CursorPosChanged();
    UpdateCursorPos();
    Resync(false);
}

void TBTRVTable::MasterChanged()
{
    // Using the master's values for both bounds limits the detail to records whose leading index
    // fields equal them.
    if (!Active() || FMasterLink->Fields().empty())
        return;
    CheckBrowseMode();
    const std::vector<TField*>& master = FMasterLink->Fields();
    std::vector<Variant> values;
    for (TField* f : master)
        values.push_back(f->AsVariant());
    SetRange(values, values);
}

void TBTRVTable::MasterDisabled()
{
    if (Active())
        CancelRange();
}

void TBTRVTable::SetRangeFromMaster()
{
    MasterChanged();
}

// ==== locating =======================================================================================

namespace {

bool LocateFieldMatches(const TField* field, const Variant& value, TLocateOptions options)
{
    // A null field never matches.
    if (field->IsNull())
        return false;
    // The text comparison and its options are left to LocateTextMatches.
    return LocateTextMatches(field->AsString(), VarToStr(value), options);
}

} // namespace

// Scans from the first record with GetRecord, so the range and filter apply, and stops at the
// first full match. The leading key fields that follow the index allow an early stop once the
// values have passed the one sought.
bool TBTRVTable::LocateRecord(const QString& keyFields, const std::vector<Variant>& keyValues,
                              TLocateOptions options, TBtrvRecord& into)
{
    const std::vector<TField*> fields = GetFieldList(keyFields);
    const std::vector<Variant> values = KeyValuesFor(fields, keyValues);
    // The leading key fields that are, by position, the current index's fields.
    QStringList indexFields = IndexFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // For example, an index on A;B;C with key fields A;B;D gives two leading fields.
    size_t leading = 0;
    while (leading < fields.size() && int(leading) < indexFields.size()
           && fields[leading]->FieldName().compare(indexFields[int(leading)], Qt::CaseInsensitive) == 0)
        ++leading;
    InternalFirst();
    while (GetRecord(into, gmNext, false) == grOK) {
        bool match = true;
        bool beyond = false;
        ReadBufferFields(into, [&] {
            for (size_t i = 0; i < fields.size() && match; ++i)
                match = LocateFieldMatches(fields[i], values[i], options);
            // Since i + 1 < leading, the last leading field is never tested, and neither are text
            // values. A non-text field further up that is already greater than its value ends the
            // scan.
            for (size_t i = 0; !match && i + 1 < leading && !beyond; ++i) {
                const Variant v = fields[i]->AsVariant();
                if (!v.isNull() && !v.isText())
                    beyond = VarCompare(v, values[i]) == TVarCompareResult::GreaterThan;
            }
        });
        if (match)
            return true;
        if (beyond)
            return false;
    }
    return false;
}

// Switches for a moment to an index on the key fields. It uses a key lookup when the index matches
// exactly, and a scan otherwise. The original index and any master range are restored on both the
// normal and the exception path.
bool TBTRVTable::Locate(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options)
{
    DoBeforeScroll();
    CheckBrowseMode();
    CursorPosChanged();
    DisableControls();
    const QString savedIndex = FIndexName;
    const bool masterRange = FRangeActive && !FMasterLink->Fields().empty();
    bool found = false;
    try {
        SetIndexFieldNamesQuietly(keyFields);
        if (IndexFieldsEqual(keyFields))
            found = KeyLookup(btr::opGetEqual, keyValues, *FWork);
        else
            found = LocateRecord(keyFields, keyValues, options, *FWork);
        RestoreIndex(savedIndex, masterRange);
    } catch (...) {
        RestoreIndex(savedIndex, masterRange);
        EnableControls();
        throw;
    }
    if (found) {
        // The engine follows the restored index on the record found.
        const uint32_t addr = FWork->Addr;
        // The re-read also applies the restored range, so a record outside it is reported as not
        // found.
        found = GotoAddress(*FWork, addr) == 0;
    }
    EnableControls();
    if (found) {
        FUseWorkBuffer = true;
        FMark = TMark::None;
        FLastMoveStatus = 0;
        Resync(true);
        DoAfterScroll();
    }
    return found;
}

// Returns the first result field of the matching record, or null. The cursor does not move,
// because the record is read into FWork and never made current.
Variant TBTRVTable::Lookup(const QString& keyFields, const std::vector<Variant>& keyValues, const QString& resultFields)
{
    CheckBrowseMode();
    Variant result = Variant::null();
    const QString savedIndex = FIndexName;
    const bool masterRange = FRangeActive && !FMasterLink->Fields().empty();
    CursorPosChanged();
    bool found = false;
    try {
        SetIndexFieldNamesQuietly(keyFields);
        if (IndexFieldsEqual(keyFields))
            found = KeyLookup(btr::opGetEqual, keyValues, *FWork);
        RestoreIndex(savedIndex, masterRange);
        // When the key lookup fails, the scan runs on the restored index with no locate options.
        if (!found)
            found = LocateRecord(keyFields, keyValues, 0, *FWork);
    } catch (...) {
        RestoreIndex(savedIndex, masterRange);
        throw;
    }
    if (found) {
        const std::vector<TField*> results = GetFieldList(resultFields);
        ReadBufferFields(*FWork, [&] {
            // Only the first of the result fields is returned.
            if (!results.empty())
                result = results.front()->AsVariant();
        });
    }
    // The current record stays; the engine goes back to it at the next move.
    CursorPosChanged();
    FMark = TMark::None;
    return result;
}

void TBTRVTable::SetIndexFieldNamesQuietly(const QString& names)
{
    // Changes the index without moving the cursor; names matching no index change nothing.
    if (const TBTRVIndex* index = IndexOfFields(names))
        ApplyIndexName(index->Name(), false);
}

void TBTRVTable::RestoreIndex(const QString& name, bool masterRange)
{
    // The index is applied again when the name differs, or when the key number does not fit the
    // name.
    if (FIndexName != name || (FCurrentKey < 0) != name.isEmpty())
        ApplyIndexName(name, false);
    // A master's range is set again on the restored index.
    if (masterRange && !FRangeActive) {
        FRangeActive = true;
        FillRangeKeyBuffer(FRangeStartKey, *FRangeStart,
                           FKeyExclusive ? btr::opGetGreater : btr::opGetGreaterOrEqual, FRangeStartCount - 1);
        FillRangeKeyBuffer(FRangeEndKey, *FRangeEnd, FKeyExclusive ? btr::opGetLess : btr::opGetLessOrEqual,
                           FRangeEndCount - 1);
        FExtFilter->SetText(QString());
    }
}

// ==== filters =======================================================================================

void TBTRVTable::DeriveExtendedFilter()
{
    // The engine filter is derived from the client filter.
    FExtFilter->AnalyzeFilter(FClientFilter);
}

void TBTRVTable::RefilterFromFirst()
{
    // Filter changes while filtered start again from the first record.
    if (Active() && Filtered())
        First();
}

void TBTRVTable::SetFilterText(const QString& text)
{
    // The client filter always takes the text. The engine filter is derived from it only when no
    // explicit extended filter text was set.
    TDataSet::SetFilterText(text);
    FClientFilter.SetFilterText(text);
    if (!Active())
        return;
    if (FExtendedFilterText.isEmpty())
        DeriveExtendedFilter();
    RefilterFromFirst();
}

void TBTRVTable::SetFiltered(bool value)
{
    if (!Active()) {
        TDataSet::SetFiltered(value);
        return;
    }
    CheckBrowseMode();
    // Filtering with empty filter text stays off. For example, SetFiltered(true) with no filter
    // while unfiltered does nothing.
    const bool effective = value && !Filter().isEmpty();
    if (effective == Filtered())
        return;
    TDataSet::SetFiltered(effective);
    if (effective)
        First();
    else
        Resync(false);
}

void TBTRVTable::SetFilterOptions(TFilterOptions options)
{
    TDataSet::SetFilterOptions(options);
    FClientFilter.SetOptions(options);
    // Only the case-insensitive and no-partial-compare flags reach the engine filter.
    FExtFilter->SetOptions(options & foCaseInsensitive, options & foNoPartialCompare);
    if (!Active())
        return;
    if (FExtendedFilterText.isEmpty())
        DeriveExtendedFilter();
    RefilterFromFirst();
}

void TBTRVTable::SetExtendedFilter(const QString& text)
{
    // Non-empty text overrides derivation from the client filter. Empty text lets later filter
    // text or option changes derive the engine filter again.
    FExtendedFilterText = text;
    FExtFilter->SetOptions(FilterOptions() & foCaseInsensitive, FilterOptions() & foNoPartialCompare);
    FExtFilter->SetText(text);
    if (Active() && Filtered()) {
        CheckBrowseMode();
        First();
    }
}
