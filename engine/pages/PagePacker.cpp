#include "engine/pages/PagePacker.h"

#include "platform/core/Exceptions.h"
#include "platform/emf/EmfFormat.h"

#include <QtEndian>

#include <cstring>

namespace {

// zlib's level for the split: past 3 a page packs hardly smaller and costs
// more time than it took to record.
constexpr int kLevel = 3;

// A text record (EMR_EXTTEXTOUTW): a head of 19 fields of 4 bytes (type,
// size, bounds, graphics mode, scales, reference point, character count,
// string offset, options, rectangle, advances offset), the characters padded
// to 4 bytes, then one advance for every character.
constexpr int kTextFields = 19;
constexpr qsizetype kTextHead = kTextFields * 4;
constexpr int kCharsField = 11;
constexpr int kStringField = 12;
constexpr int kAdvancesField = 18;
// An advance that does not fit a byte: this byte, then its 4 bytes.
constexpr uchar kWideAdvance = 255;

// The split: five counts (records, text records, characters, advance bytes,
// bytes of other records), a kind byte for each record (1 text, 0 other),
// the text heads as 4 planes (byte k of every field's difference from the
// same field of the head before), the characters' low bytes, their high
// bytes, the advances, the other records as they are, and the bytes after
// the last whole record.
constexpr qsizetype kSplitCounts = 5 * 4;
constexpr qsizetype kPackedHead = 2 * 4;   // the image's size, the split's size

quint32 U32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

void PutU32(char* p, quint32 v)
{
    qToLittleEndian<quint32>(v, p);
}

qsizetype AdvancesOffset(quint32 chars)
{
    return kTextHead + ((qsizetype(chars) * 2 + 3) & ~qsizetype(3));
}

// Whether a record is a text record laid out as the split takes it apart:
// the characters right after the head, zero padding, then one advance for
// each character up to the record's end.
bool IsPlainText(const char* record, qsizetype size)
{
    if (size < kTextHead || U32(record) != EMR_EXTTEXTOUTW)
        return false;
    const quint32 chars = U32(record + 4 * kCharsField);
    if (chars > quint32(size))
        return false;
    const qsizetype advances = AdvancesOffset(chars);
    if (U32(record + 4 * kStringField) != quint32(kTextHead) || U32(record + 4 * kAdvancesField) != quint32(advances) ||
        size != advances + 4 * qsizetype(chars))
        return false;
    for (qsizetype i = kTextHead + 2 * qsizetype(chars); i < advances; ++i)
        if (record[i])
            return false;
    return true;
}

// Calls visit(record, size, isText) for every whole record; returns where
// the whole records end.
template <typename Visit>
qsizetype WalkRecords(const QByteArray& image, Visit&& visit)
{
    const char* data = image.constData();
    const qsizetype n = image.size();
    qsizetype pos = 0;
    while (n - pos >= 8) {
        const quint32 size = U32(data + pos + 4);
        if (size < 8 || size % 4 || size > quint64(n - pos))
            break;
        visit(data + pos, qsizetype(size), IsPlainText(data + pos, size));
        pos += size;
    }
    return pos;
}

[[noreturn]] void CannotReadBack()
{
    throw EOutOfMemory(QStringLiteral("Cannot read a page back."));
}

// A stretch of bytes handed out in order, never past its end.
template <typename Byte>
class TStretch
{
public:
    TStretch(Byte* data, qsizetype size) : FData(data), FSize(size) {}
    Byte* Take(qsizetype n)
    {
        if (n < 0 || n > FSize - FPos)
            CannotReadBack();
        Byte* p = FData + FPos;
        FPos += n;
        return p;
    }
    // The next bytes, without taking them.
    Byte* At() const { return FData + FPos; }
    qsizetype Left() const { return FSize - FPos; }

private:
    Byte* FData;
    qsizetype FSize;
    qsizetype FPos = 0;
};

using TReadStretch = TStretch<const char>;

} // namespace

void TPagePacker::Split(const QByteArray& image, QByteArray& split)
{
    quint32 records = 0, texts = 0, chars = 0, advanceBytes = 0, otherBytes = 0;
    const qsizetype whole = WalkRecords(image, [&](const char* record, qsizetype size, bool text) {
        ++records;
        if (!text) {
            otherBytes += quint32(size);
            return;
        }
        ++texts;
        const quint32 count = U32(record + 4 * kCharsField);
        chars += count;
        const char* advances = record + AdvancesOffset(count);
        for (quint32 i = 0; i < count; ++i)
            advanceBytes += U32(advances + 4 * i) < kWideAdvance ? 1 : 5;
    });
    const qsizetype planeSize = qsizetype(texts) * kTextFields;
    split.resize(kSplitCounts + records + 4 * planeSize + 2 * qsizetype(chars) + advanceBytes + otherBytes +
                 (image.size() - whole));
    char* out = split.data();
    for (quint32 count : {records, texts, chars, advanceBytes, otherBytes}) {
        PutU32(out, count);
        out += 4;
    }
    char* kinds = out;
    char* heads = kinds + records;
    char* low = heads + 4 * planeSize;
    char* high = low + chars;
    char* advancesOut = high + chars;
    char* other = advancesOut + advanceBytes;
    quint32 previous[kTextFields] = {};
    qsizetype field = 0;
    WalkRecords(image, [&](const char* record, qsizetype size, bool text) {
        *kinds++ = char(text);
        if (!text) {
            std::memcpy(other, record, size_t(size));
            other += size;
            return;
        }
        for (int f = 0; f < kTextFields; ++f, ++field) {
            const quint32 v = U32(record + 4 * f);
            const quint32 difference = v - previous[f];
            previous[f] = v;
            for (int k = 0; k < 4; ++k)
                heads[k * planeSize + field] = char(difference >> (8 * k));
        }
        const quint32 count = U32(record + 4 * kCharsField);
        const char* characters = record + kTextHead;
        for (quint32 i = 0; i < count; ++i) {
            *low++ = characters[2 * i];
            *high++ = characters[2 * i + 1];
        }
        const char* advances = record + AdvancesOffset(count);
        for (quint32 i = 0; i < count; ++i) {
            const quint32 advance = U32(advances + 4 * i);
            if (advance < kWideAdvance) {
                *advancesOut++ = char(advance);
            } else {
                *advancesOut++ = char(kWideAdvance);
                PutU32(advancesOut, advance);
                advancesOut += 4;
            }
        }
    });
    std::memcpy(other, image.constData() + whole, size_t(image.size() - whole));
}

QByteArray TPagePacker::Join(const QByteArray& split, qsizetype imageSize)
{
    TReadStretch reader(split.constData(), split.size());
    quint32 counts[5];
    for (quint32& count : counts)
        count = U32(reader.Take(4));
    const auto [records, texts, chars, advanceBytes, otherBytes] = counts;
    const qsizetype planeSize = qsizetype(texts) * kTextFields;
    const char* kinds = reader.Take(records);
    const char* heads = reader.Take(4 * planeSize);
    TReadStretch low(reader.Take(chars), chars);
    TReadStretch high(reader.Take(chars), chars);
    TReadStretch advances(reader.Take(advanceBytes), advanceBytes);
    TReadStretch other(reader.Take(otherBytes), otherBytes);
    const qsizetype restSize = reader.Left();
    const char* rest = reader.Take(restSize);

    QByteArray image(imageSize, Qt::Uninitialized);
    TStretch<char> out(image.data(), imageSize);
    quint32 previous[kTextFields] = {};
    qsizetype field = 0;
    for (quint32 r = 0; r < records; ++r) {
        if (kinds[r] == 0) {
            if (other.Left() < 8)
                CannotReadBack();
            const quint32 size = U32(other.At() + 4);
            std::memcpy(out.Take(size), other.Take(size), size);
            continue;
        }
        if (kinds[r] != 1 || field >= planeSize)
            CannotReadBack();
        quint32 head[kTextFields];
        for (int f = 0; f < kTextFields; ++f, ++field) {
            quint32 difference = 0;
            for (int k = 0; k < 4; ++k)
                difference |= quint32(uchar(heads[k * planeSize + field])) << (8 * k);
            head[f] = previous[f] + difference;
            previous[f] = head[f];
        }
        const quint32 count = head[kCharsField];
        const qsizetype advancesAt = AdvancesOffset(count);
        if (head[kStringField] != quint32(kTextHead) || head[kAdvancesField] != quint32(advancesAt) ||
            qsizetype(head[1]) != advancesAt + 4 * qsizetype(count))
            CannotReadBack();
        char* record = out.Take(head[1]);
        for (int f = 0; f < kTextFields; ++f)
            PutU32(record + 4 * f, head[f]);
        const char* lowBytes = low.Take(count);
        const char* highBytes = high.Take(count);
        char* characters = record + kTextHead;
        for (quint32 i = 0; i < count; ++i) {
            characters[2 * i] = lowBytes[i];
            characters[2 * i + 1] = highBytes[i];
        }
        std::memset(characters + 2 * qsizetype(count), 0, size_t(advancesAt - kTextHead - 2 * qsizetype(count)));
        char* advanceOut = record + advancesAt;
        for (quint32 i = 0; i < count; ++i) {
            const uchar first = uchar(*advances.Take(1));
            PutU32(advanceOut + 4 * i, first < kWideAdvance ? first : U32(advances.Take(4)));
        }
    }
    if (field != planeSize || low.Left() || high.Left() || advances.Left() || other.Left() || out.Left() != restSize)
        CannotReadBack();
    std::memcpy(out.Take(restSize), rest, size_t(restSize));
    return image;
}

TPagePacker::TPagePacker()
{
    FDeflateReady = deflateInit(&FDeflate, kLevel) == Z_OK;
    FInflateReady = inflateInit(&FInflate) == Z_OK;
}

TPagePacker::~TPagePacker()
{
    if (FDeflateReady)
        deflateEnd(&FDeflate);
    if (FInflateReady)
        inflateEnd(&FInflate);
}

QByteArray TPagePacker::Pack(const QByteArray& image)
{
    if (!FDeflateReady || image.size() > 0x7FFFFFFF / 2 || deflateReset(&FDeflate) != Z_OK)
        return {};
    Split(image, FSplit);
    const uLong bound = deflateBound(&FDeflate, uLong(FSplit.size()));
    if (FBuffer.size() < qsizetype(bound) + kPackedHead)
        FBuffer.resize(qsizetype(bound) + kPackedHead);
    PutU32(FBuffer.data(), quint32(image.size()));
    PutU32(FBuffer.data() + 4, quint32(FSplit.size()));
    FDeflate.next_in = reinterpret_cast<Bytef*>(FSplit.data());
    FDeflate.avail_in = uInt(FSplit.size());
    FDeflate.next_out = reinterpret_cast<Bytef*>(FBuffer.data() + kPackedHead);
    FDeflate.avail_out = uInt(bound);
    if (deflate(&FDeflate, Z_FINISH) != Z_STREAM_END)
        return {};
    return QByteArray(FBuffer.constData(), kPackedHead + qsizetype(bound - FDeflate.avail_out));
}

QByteArray TPagePacker::Unpack(const QByteArray& packed)
{
    if (packed.size() < kPackedHead)
        CannotReadBack();
    const quint32 imageSize = U32(packed.constData());
    const quint32 splitSize = U32(packed.constData() + 4);
    if (!FInflateReady || inflateReset(&FInflate) != Z_OK)
        CannotReadBack();
    FSplit.resize(qsizetype(splitSize));
    FInflate.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData() + kPackedHead));
    FInflate.avail_in = uInt(packed.size() - kPackedHead);
    FInflate.next_out = reinterpret_cast<Bytef*>(FSplit.data());
    FInflate.avail_out = splitSize;
    if (inflate(&FInflate, Z_FINISH) != Z_STREAM_END || FInflate.avail_out != 0)
        CannotReadBack();
    return Join(FSplit, qsizetype(imageSize));
}
