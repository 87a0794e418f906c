// TBTRVTable: posting and deleting records, and the variable-length
// columns (BLOB, memo, LVAR, NOTE) read and written in chunks.

#include "data/btrieve/BtrvTable.h"

#include "platform/dataset/DatabaseError.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>

namespace {

// Reads and writes the variable-length columns of a Btrieve-style record, and posts or deletes the
// current record of TBTRVTable. Blob and memo columns keep an 8-byte descriptor in the record: a
// length, then the offset of their data behind the fixed part. LVAR and NOTE columns keep a 2-byte
// length with their bytes right after it. Edits go through TBTRVStream objects, which leave their
// bytes in FEditData, keyed by field index. InternalPost writes the record whole when it fits one
// buffer, or as a fixed part followed by chunk updates, and then clears FEditData, as
// InternalCancel does.
constexpr int kChunkBufferSize = 12288;
// Get Direct/Chunk and the data chunks of Update Chunk take this key number.
constexpr int kChunkKey = btr::kChunkKeyNumber;

// Four bytes in the order btr::WriteU32 writes them; the chunk requests below are built by
// concatenating these pieces.
QByteArray U32(uint32_t v)
{
    QByteArray b(4, '\0');
    btr::WriteU32(b.data(), v);
    return b;
}

QByteArray U16(uint16_t v)
{
    QByteArray b(2, '\0');
    btr::WriteU16(b.data(), v);
    return b;
}

// Blob and memo columns, whose 8-byte descriptor points at data after the fixed part, as against
// LVAR and NOTE, whose bytes sit inside the record after a 2-byte length.
bool IsBlobDescriptorType(TBTRVDataType t)
{
    return t == btBLOB || t == btMemo;
}

} // namespace

// ==== the stream of a blob column ========================================================================

// A stream over one blob column of the current record. A stream opened for
// writing hands its bytes to the column's edit data when it is closed (or
// released); reading streams are copies.
class TBTRVStream : public QBuffer
{
public:
    // Only keeps the table, field, index and mode; CreateBlobStream sets the bytes and opens the
    // device.
    TBTRVStream(TBTRVTable* table, TField* field, int fieldIndex, TBlobStreamMode mode)
        : FTable(table), FField(field), FIndex(fieldIndex), FMode(mode)
    {
    }
    // Releasing here means a stream dropped without close still hands its bytes to the edit data.
    ~TBTRVStream() override
    {
        // A destructor raises nothing: a failure is reported like the
        // dataset's other unreachable errors.
        try {
            Release();
        } catch (const std::exception& e) {
            HandleDataSetException(e);
        }
    }
    // Release runs before the buffer closes, and its FReleased flag keeps the destructor from
    // handing the bytes over a second time.
    void close() override
    {
        Release();
        QBuffer::close();
    }

protected:
    // Any write marks the stream as written, so Release raises deFieldChange; setData or opening
    // alone does not.
    qint64 writeData(const char* data, qint64 len) override
    {
        FWritten = true;
        return QBuffer::writeData(data, len);
    }

private:
    TBTRVTable* FTable;
    TField* FField;
    int FIndex;
    TBlobStreamMode FMode;
    // Set by writeData; decides whether the column counts as changed when released.
    bool FWritten = false;
    // Makes Release act once only.
    bool FReleased = false;

    // Copies the buffer into the edit entry that CreateBlobStream made for this index; read
    // streams leave it untouched. The bytes are stored even when nothing was written, but Written
    // and the field-change event follow only a write.
    void Release()
    {
        if (FReleased || FMode == bmRead)
            return;
        FReleased = true;
        // CreateBlobStream makes this entry for every writing mode, so it is missing only if
        // FEditData was cleared by a post or cancel while the stream was open.
        TBTRVTable::TEditData* edit = FTable->EditDataOf(FIndex);
        if (!edit)
            throw Exception(QStringLiteral("TBTRVStream.Destroy: ups"));
        edit->Bytes = data();
        if (FWritten) {
            edit->Written = true;
            FTable->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FField));
        }
    }
};

// Null when the column has no pending edit.
TBTRVTable::TEditData* TBTRVTable::EditDataOf(int fieldIndex)
{
    auto it = FEditData.find(fieldIndex);
    return it == FEditData.end() ? nullptr : &it->second;
}

// Creates the entry when missing. Written is set here but never cleared, so a column once written
// stays written until FEditData is cleared.
void TBTRVTable::StoreBlobFromStream(int fieldIndex, const QByteArray& bytes, bool written)
{
    TEditData& edit = FEditData[fieldIndex];
    edit.Bytes = bytes;
    edit.Written = edit.Written || written;
}

// Non-blob fields fall back to TDataSet. Outside editing, every stream gets a copy of the engine's
// bytes. While editing, a read sees the pending edit if there is one; a writing stream first makes
// sure an edit entry exists.
std::unique_ptr<QIODevice> TBTRVTable::CreateBlobStream(TField* field, TBlobStreamMode mode)
{
    const int index = FieldIndexOf(field);
    if (index < 0 || !IsBlobType(FBTRVFields->Items(index)->DataType()))
        return TDataSet::CreateBlobStream(field, mode);
    const TBTRVField& f = *FBTRVFields->Items(index);
    // dsSetKey counts as editing too.
    const bool editing = State() == dsEdit || State() == dsInsert || State() == dsSetKey;
    if (mode != bmRead && !editing)
        DatabaseError(DBMessages::NotEditing, this);
    auto stream = std::make_unique<TBTRVStream>(this, field, index, mode);
    TRecordBuffer* buffer = GetActiveRecordBuffer();
    // Read only in the branches that need the stored bytes; a missing buffer or an empty dataset
    // gives an empty column.
    auto fromEngine = [&]() {
        return buffer && !IsEmpty() ? ReadBlob(f, Rec(*buffer)) : QByteArray();
    };
    if (!editing) {
        stream->setData(fromEngine());
    } else if (mode == bmRead) {
        const TEditData* edit = EditDataOf(index);
        stream->setData(edit ? edit->Bytes : fromEngine());
    } else {
        // Example: bmReadWrite in dsEdit with no edit yet seeds the entry from ReadBlob; in
        // dsInsert, or for bmWrite, the entry starts empty.
        if (!EditDataOf(index))
            StoreBlobFromStream(index, mode == bmReadWrite && State() != dsInsert ? fromEngine() : QByteArray(), false);
        // A read-write stream starts with the column's bytes, a write stream empty.
        if (mode == bmReadWrite)
            stream->setData(EditDataOf(index)->Bytes);
    }
    // bmWrite opens with Truncate, so its stream starts empty; the edit entry keeps its old bytes
    // until Release overwrites them.
    stream->open(mode == bmRead ? QIODevice::ReadOnly
                                : mode == bmWrite ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite);
    return stream;
}

// Checks the descriptor's length word, 4 bytes for blob and memo and 2 for LVAR and NOTE. An image
// too short to hold the whole descriptor (8 or 2 bytes) counts as absent.
bool TBTRVTable::BlobPresent(const TBTRVField& f, const TBtrvRecord& record) const
{
    const bool blob = IsBlobDescriptorType(f.DataType());
    if (f.Offset() + (blob ? 8 : 2) > record.Image.size())
        return false;
    const char* p = record.Image.constData() + f.Offset();
    return blob ? btr::ReadU32(p) != 0 : btr::ReadU16(p) != 0;
}

// ==== reading chunks ===================================================================================

QByteArray TBTRVTable::ReadBlob(const TBTRVField& f, const TBtrvRecord& record)
{
    QByteArray result;
    // Addr 0 means the record has no engine address, so nothing is fetched.
    if (record.Addr == 0 || !BlobPresent(f, record))
        return result;
    const char* desc = record.Image.constData() + f.Offset();
    const bool blob = IsBlobDescriptorType(f.DataType());
    // Example: an LVAR at offset 10 with length word 300 gives a total of 300 with data at 12; a
    // blob's descriptor supplies both numbers itself.
    const uint32_t total = blob ? btr::ReadU32(desc) : btr::ReadU16(desc);
    const uint32_t dataOffset = blob ? btr::ReadU32(desc + 4) : uint32_t(f.Offset() + 2);
    // Where the engine stood, to go back there afterwards.
    uint32_t before = 0;
    {
        uint8_t pos[4] = {};
        uint16_t length = 4;
        // A failed position fetch leaves before at 0, so no repositioning happens later; FStatus
        // is cleared so that failure is not reported.
        if (Call(btr::opGetPosition, pos, length, FCurrentKey) == 0)
            before = btr::ReadU32(pos);
        FStatus = 0;
    }
    QByteArray buffer(kChunkBufferSize, '\0');
    // Each pass asks for at most one buffer: a total of 30000 is fetched as 12288, 12288 and 5424
    // bytes at dataOffset, +12288 and +24576.
    while (uint32_t(result.size()) < total) {
        const uint32_t want = std::min<uint32_t>(total - uint32_t(result.size()), kChunkBufferSize);
        // The 24-byte request is built in the same buffer the engine fills: record address, chunk
        // type, one chunk, its offset, its length and a zero word.
        QByteArray request = U32(record.Addr) + U32(btr::kRandomChunk) + U32(1)
            + U32(dataOffset + uint32_t(result.size())) + U32(want) + U32(0);
        uint16_t length = 0;
        // Blob and memo reads get a second try after a too-short-buffer or invalid-address status;
        // the request is copied again because the first call overwrote the buffer.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::memcpy(buffer.data(), request.constData(), size_t(request.size()));
            length = kChunkBufferSize;
            Call(btr::opGetDirect, buffer.data(), length, kChunkKey);
            if (!(blob && (FStatus == btr::stDataBufferTooShort || FStatus == btr::stInvalidRecordAddress)))
                break;
        }
        StatusCheck(QStringLiteral("ReadChunks"));
        // A zero-length answer also ends the loop, so the result can be shorter than total.
        if (FStatus != 0 || length == 0)
            break;
        // Bytes beyond what was asked for are dropped.
        result.append(buffer.constData(), std::min<int>(length, int(want)));
    }
    // No return is needed when the engine already stood on this record. A too-short status from
    // reading into the 4-byte buffer is expected and cleared.
    if (before != 0 && before != record.Addr) {
        uint8_t addr[4];
        btr::WriteU32(addr, before);
        uint16_t length = 4;
        Call(btr::opGetDirect, addr, length, FCurrentKey);
        if (FStatus == btr::stDataBufferTooShort)
            FStatus = 0;
    }
    return result;
}

// ==== posting ===========================================================================================

void TBTRVTable::EnsureEnginePositionOn(uint32_t addr)
{
    // Puts the engine on addr before an update or delete acts on it; addr 0 needs nothing.
    if (addr == 0)
        return;
    uint32_t current = 0;
    PositionAddress(current);
    if (current == addr)
        return;
    // Read into a spare buffer: the record being posted stays as edited.
    QByteArray spare = FDefaultRecord;
    // Get Direct takes the address from the buffer's first 4 bytes, so the buffer needs at least
    // that much.
    if (spare.size() < 4)
        spare.resize(4);
    btr::WriteU32(spare.data(), addr);
    uint16_t length = uint16_t(spare.size());
    Call(btr::opGetDirect + FLockBias, spare.data(), length, FCurrentKey);
    // Only the position matters here, so a too-short buffer is not an error.
    if (FStatus == btr::stDataBufferTooShort)
        FStatus = 0;
    StatusCheck(QStringLiteral("InternalPost"));
}

// Empties every variable column in image: blob and memo get length 0 with their offset set to
// FDataLength, the end of the fixed part; LVAR and NOTE get length 0. Fields not wholly inside the
// image are left alone.
void TBTRVTable::ResetVariableDescriptors(QByteArray& image)
{
    for (int i = 0; i < FBTRVFields->Count(); ++i) {
        const TBTRVField* f = FBTRVFields->Items(i);
        if (IsBlobDescriptorType(f->DataType()) && f->Offset() + 8 <= image.size()) {
            btr::WriteU32(image.data() + f->Offset(), 0);
            btr::WriteU32(image.data() + f->Offset() + 4, uint32_t(FDataLength));
        } else if (IsVariableTailType(f->DataType()) && f->Offset() + 2 <= image.size()) {
            btr::WriteU16(image.data() + f->Offset(), 0);
        }
    }
}

// One Update Chunk that rewrites bytes 0..FDataLength as a single random chunk: type, count 1,
// offset 0, length and a zero word, then the bytes. The variable data after the fixed part is not
// sent.
void TBTRVTable::UpdateFixedPart(const QByteArray& image)
{
    QByteArray data = U32(btr::kRandomChunk) + U32(1) + U32(0) + U32(uint32_t(FDataLength)) + U32(0)
        + image.left(FDataLength);
    uint16_t length = uint16_t(data.size());
    Call(btr::opUpdateChunk, data.data(), length, FCurrentKey);
    StatusCheck(QStringLiteral("InternalPost"));
}

// Pending stream edits go through PostWithStreams. A table with no variable columns inserts or
// updates the fixed image. Otherwise an insert starts with empty variable columns and an update
// writes only the fixed part. Afterwards the address is read back, the cached count is marked
// stale, and all edits are dropped.
void TBTRVTable::InternalPost()
{
    FUseWorkBuffer = false;
    TBtrvRecord& rec = Rec(*ActiveBuffer());
    const bool inserting = State() == dsInsert;
    // An insert has no address yet; an update must act on this record, so the engine is moved to
    // it first.
    if (!inserting)
        EnsureEnginePositionOn(rec.Addr);
    bool hasBlobs = false;
    for (int i = 0; i < FBTRVFields->Count(); ++i)
        hasBlobs = hasBlobs || IsBlobType(FBTRVFields->Items(i)->DataType());
    // Cuts or pads the image to the fixed length, so variable bytes held in memory are not sent
    // back.
    rec.Image.resize(FDataLength);
    if (!FEditData.empty()) {
        PostWithStreams(inserting);
    } else if (!hasBlobs) {
        uint16_t length = uint16_t(FDataLength);
        Call(inserting ? btr::opInsert : btr::opUpdate, rec.Image.data(), length, FCurrentKey);
        StatusCheck(QStringLiteral("InternalPost"));
    } else if (inserting) {
        ResetVariableDescriptors(rec.Image);
        uint16_t length = uint16_t(FDataLength);
        Call(btr::opInsert, rec.Image.data(), length, FCurrentKey);
        StatusCheck(QStringLiteral("InternalPost"));
    } else {
        // Only the fixed part: the variable-length data stays as it is.
        UpdateFixedPart(rec.Image);
    }
    // After an insert the engine stands on the new record, so its address is read from there.
    uint32_t addr = 0;
    PositionAddress(addr);
    rec.SetAddr(addr);
    FStatus = 0;
    FRecordCountStale = true;
    FEditData.clear();
}

// When the columns fit under one buffer, the record is put together in memory and sent in one
// insert or update. Otherwise the fixed part with new descriptors goes first, each column follows
// through Update Chunk, and the record is truncated at its new end.
void TBTRVTable::PostWithStreams(bool inserting)
{
    TBtrvRecord& rec = Rec(*ActiveBuffer());
    // Every blob column is written, the ones not edited with their stored data.
    for (int i = 0; i < FBTRVFields->Count(); ++i) {
        const TBTRVField& f = *FBTRVFields->Items(i);
        // On insert nothing is stored yet, so unedited columns start empty.
        if (IsBlobType(f.DataType()) && !EditDataOf(i))
            StoreBlobFromStream(i, inserting ? QByteArray() : ReadBlob(f, rec), false);
    }
    int total = 0;
    for (auto& [index, edit] : FEditData) {
        const TBTRVField& f = *FBTRVFields->Items(index);
        // An LVAR or NOTE spends 4 of its Size bytes on the length word and two trailing zeros, so
        // Size 1024 allows 1020 data bytes.
        if (IsVariableTailType(f.DataType()) && edit.Bytes.size() > f.Size() - 4)
            Error(QStringLiteral("The data of field ") + f.FieldName() + QStringLiteral(" is longer than ")
                  + QString::number(f.Size() - 4) + QStringLiteral(" bytes"));
        total += int(edit.Bytes.size()) + (IsVariableTailType(f.DataType()) ? 4 : 0);
    }
    // For true-null fields the byte before the field holds the null flag: 1 when the column is
    // empty, 0 otherwise.
    auto setNull = [&](const TBTRVField& f, bool empty, QByteArray& image) {
        if (f.TrueNull() && f.Offset() >= 1 && f.Offset() - 1 < image.size())
            image[f.Offset() - 1] = char(empty ? 1 : 0);
    };
    // Example: FDataLength 200 with a 1000-byte blob and a 100-byte LVAR gives 200+1000+104 =
    // 1304, under 12288, so one call suffices.
    if (FDataLength + total < kChunkBufferSize) {
        // Small enough for one call: the record is put together whole.
        QByteArray area = rec.Image.left(FDataLength);
        area.reserve(kChunkBufferSize);
        int end = FDataLength;
        for (auto& [index, edit] : FEditData) {
            const TBTRVField& f = *FBTRVFields->Items(index);
            const int size = int(edit.Bytes.size());
            setNull(f, size == 0, area);
            // LVAR and NOTE bytes go in place after their length word, followed by two zero bytes;
            // end keeps the highest byte used.
            if (IsVariableTailType(f.DataType())) {
                btr::WriteU16(area.data() + f.Offset(), uint16_t(size));
                const int at = f.Offset() + 2;
                if (area.size() < at + size + 2)
                    area.resize(at + size + 2, '\0');
                std::memcpy(area.data() + at, edit.Bytes.constData(), size_t(size));
                area[at + size] = 0;
                area[at + size + 1] = 0;
                end = std::max(end, at + size + 2);
            } else {
                btr::WriteU32(area.data() + f.Offset(), uint32_t(size));
                btr::WriteU32(area.data() + f.Offset() + 4, uint32_t(end));
                area.resize(std::max<qsizetype>(area.size(), end + size));
                std::memcpy(area.data() + end, edit.Bytes.constData(), size_t(size));
                end += size;
            }
        }
        area.resize(end);
        uint16_t length = uint16_t(end);
        Call(inserting ? btr::opInsert : btr::opUpdate, area.data(), length, FCurrentKey);
        // Only the first FDataLength bytes, now holding the new descriptors and null flags, are
        // copied back into the record image.
        std::memcpy(rec.Image.data(), area.constData(), size_t(FDataLength));
        StatusCheck(QStringLiteral("InternalPost"));
        return;
    }
    // Large records: the fixed part first, then each column in chunks.
    int end = FDataLength;
    for (auto& [index, edit] : FEditData) {
        const TBTRVField& f = *FBTRVFields->Items(index);
        const int size = int(edit.Bytes.size());
        setNull(f, size == 0, rec.Image);
        if (IsVariableTailType(f.DataType())) {
            btr::WriteU16(rec.Image.data() + f.Offset(), uint16_t(size));
        } else {
            btr::WriteU32(rec.Image.data() + f.Offset(), uint32_t(size));
            btr::WriteU32(rec.Image.data() + f.Offset() + 4, uint32_t(end));
            end += size;
        }
    }
    // An insert sends only the fixed part; the chunks below add the variable data to the new
    // record.
    if (inserting) {
        uint16_t length = uint16_t(FDataLength);
        Call(btr::opInsert, rec.Image.data(), length, FCurrentKey);
        StatusCheck(QStringLiteral("InternalPost"));
    } else {
        UpdateFixedPart(rec.Image);
    }
    // running tracks the end of the record written so far; the trailing zeros and the final
    // truncation use it.
    int running = FDataLength;
    for (auto& [index, edit] : FEditData) {
        const TBTRVField& f = *FBTRVFields->Items(index);
        if (IsVariableTailType(f.DataType())) {
            const int at = f.Offset() + 2;
            // The data goes right after the length word; then two zero bytes are written at
            // running, the end so far.
            WriteBlobChunks(f, f.Offset(), edit.Bytes, at, rec);
            running = std::max(running, at + int(edit.Bytes.size()));
            QByteArray zeros = U32(btr::kRandomChunk) + U32(1) + U32(uint32_t(running)) + U32(2) + U32(0)
                + QByteArray(2, '\0');
            uint16_t length = uint16_t(zeros.size());
            Call(btr::opUpdateChunk, zeros.data(), length, kChunkKey);
            StatusCheck(QStringLiteral("InternalPost"));
            running += 2;
        } else {
            // This is the offset filled into the descriptor by the loop above.
            const uint32_t dataOffset = btr::ReadU32(rec.Image.constData() + f.Offset() + 4);
            WriteBlobChunks(f, f.Offset(), edit.Bytes, int(dataOffset), rec);
            running = std::max(running, int(dataOffset) + int(edit.Bytes.size()));
        }
    }
    // Whatever followed the new end is cut off; this call's status is not checked.
    QByteArray truncate = U32(btr::kTruncateChunk) + U32(uint32_t(running));
    uint16_t length = uint16_t(truncate.size());
    Call(btr::opUpdateChunk, truncate.data(), length, FCurrentKey);
    FStatus = 0;
}

// Sends data in pieces that each fit one Update Chunk buffer. Every call carries two chunks: the
// column's descriptor (8 bytes for blob and memo, 2 for LVAR and NOTE) at fieldOffset, and a piece
// of the data at dataOffset+written. After each successful call, the new length is also written
// into record.Image.
void TBTRVTable::WriteBlobChunks(const TBTRVField& f, int fieldOffset, const QByteArray& data, int dataOffset,
                                 TBtrvRecord& record)
{
    const bool blob = IsBlobDescriptorType(f.DataType());
    // The overhead is the 32-byte header plus the descriptor. Example: blob pieces are 12248
    // bytes, so 30000 bytes go as 12248, 12248 and 5504; an LVAR of Size 1024 is capped at 1020
    // per piece.
    const int overhead = blob ? 40 : 34;
    const int maxPiece = blob ? kChunkBufferSize - overhead : std::min(kChunkBufferSize - overhead, f.Size() - 4);
    int written = 0;
    while (written < data.size()) {
        const int piece = std::min<int>(maxPiece, int(data.size()) - written);
        // A non-positive maxPiece, as for an LVAR Size of 4 or less, ends the loop instead of
        // repeating without progress.
        if (piece <= 0)
            break;
        // On every piece this equals data.size(), since written+piece never exceeds it.
        const uint32_t newLength = uint32_t(std::max<qsizetype>(data.size(), written + piece));
        QByteArray chunk = U32(btr::kRandomChunk) + U32(2) + U32(uint32_t(fieldOffset)) + U32(blob ? 8 : 2) + U32(0)
            + U32(uint32_t(dataOffset + written)) + U32(uint32_t(piece)) + U32(0);
        chunk += blob ? U32(newLength) + U32(uint32_t(dataOffset)) : U16(uint16_t(newLength));
        chunk += data.mid(written, piece);
        uint16_t length = uint16_t(chunk.size());
        Call(btr::opUpdateChunk, chunk.data(), length, kChunkKey);
        StatusCheck(QStringLiteral("WriteChunks"));
        if (blob)
            btr::WriteU32(record.Image.data() + fieldOffset, newLength);
        else
            btr::WriteU16(record.Image.data() + fieldOffset, uint16_t(newLength));
        written += piece;
    }
}

void TBTRVTable::InternalCancel()
{
    // Pending stream bytes are dropped; nothing was sent to the engine for them.
    FEditData.clear();
}

// ==== deleting =============================================================================================

void TBTRVTable::InternalDelete()
{
    // Deletes the record at rec's address, then moves the work buffer to a neighbouring record.
    FUseWorkBuffer = false;
    TBtrvRecord& rec = Rec(*ActiveBuffer());
    EnsureEnginePositionOn(rec.Addr);
    // Delete is given a buffer but length 0, so no record data is sent.
    QByteArray none(1, '\0');
    uint16_t length = 0;
    Call(btr::opDelete, none.data(), length, FCurrentKey);
    StatusCheck(QStringLiteral("InternalDelete"));
    FRecordCountStale = true;
    // The table moves on from the deleted record: on in the direction of
    // the last move, back when there is nothing further.
    ClearBlockRead();
    const bool forward = FLastForward;
    // Example: after moving forward, deleting the last record makes MoveNext return end of file,
    // so MovePrior steps back to the new last record.
    int16_t st = forward ? MoveNext(*FWork) : MovePrior(*FWork);
    if (st == btr::stEndOfFile || st == btr::stInvalidPositioning)
        st = forward ? MovePrior(*FWork) : MoveNext(*FWork);
    FMark = TMark::None;
    FLastMoveStatus = 0;
    // The work buffer is used only when a neighbour was found; an emptied table leaves it off.
    FUseWorkBuffer = st == 0;
}
