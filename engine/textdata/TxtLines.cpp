#include "engine/textdata/TxtLines.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <limits>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
void CheckLength(qsizetype length)
{
    if (length > std::numeric_limits<qint32>::max())
        throw EOutOfMemory(QStringLiteral("Line too long."));
}
} // namespace

void AdviseHugePages(void* data, qsizetype size)
{
#ifdef __linux__
    constexpr quintptr huge = quintptr(2) << 20;
    if (size < qsizetype(4 * huge))
        return;
    const quintptr begin = (quintptr(data) + huge - 1) & ~(huge - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

QByteArray ReadWholeFile(QFile& file)
{
    const qint64 size = file.size();
    if (file.isSequential() || size <= 0)
        return file.readAll();
    if (size > std::numeric_limits<qsizetype>::max() / 2)
        throw EOutOfMemory(QStringLiteral("File too large."));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    AdviseHugePages(bytes.data(), bytes.size());
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

void TTxtLines::Load(QByteArray bytes)
{
    Clear();
    FBlock = std::move(bytes);
    const char* data = FBlock.constData();
    const qsizetype size = FBlock.size();
    // At most one line per line break and one more.
    size_t breaks = 1;
    for (char c : {'\n', '\r'})
        for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, c, size_t(data + size - p)))); ++p)
            ++breaks;
    FRefs.reserve(breaks);
    AdviseHugePages(FRefs.data(), qsizetype(FRefs.capacity() * sizeof(Ref)));
    qsizetype start = 0;
    while (start < size) {
        // The next CR or LF.
        const char* lf = static_cast<const char*>(std::memchr(data + start, '\n', size_t(size - start)));
        const qsizetype lfPos = lf ? lf - data : size;
        const char* cr = static_cast<const char*>(std::memchr(data + start, '\r', size_t(lfPos - start)));
        const qsizetype end = cr ? cr - data : lfPos;
        CheckLength(end - start);
        FRefs.push_back(Ref{start, qint32(end - start), false});
        if (end >= size)
            break;
        start = end + 1;
        if (data[end] == '\r' && start < size && data[start] == '\n')
            ++start;
    }
}

void TTxtLines::Clear()
{
    FBlock.clear();
    FRefs.clear();
    FOwned.clear();
    FFreeOwned.clear();
}

QByteArrayView TTxtLines::Line(int index) const
{
    const Ref& r = FRefs.at(size_t(index));
    if (r.Owned)
        return QByteArrayView(FOwned[size_t(r.Offset)]);
    return QByteArrayView(FBlock.constData() + r.Offset, r.Length);
}

qint64 TTxtLines::Own(QByteArray line)
{
    CheckLength(line.size());
    if (!FFreeOwned.empty()) {
        const qint64 slot = FFreeOwned.back();
        FFreeOwned.pop_back();
        FOwned[size_t(slot)] = std::move(line);
        return slot;
    }
    FOwned.push_back(std::move(line));
    return qint64(FOwned.size() - 1);
}

void TTxtLines::Release(const Ref& ref)
{
    if (!ref.Owned)
        return;
    FOwned[size_t(ref.Offset)] = QByteArray();
    FFreeOwned.push_back(ref.Offset);
}

void TTxtLines::Set(int index, QByteArray line)
{
    Ref& r = FRefs.at(size_t(index));
    const qint32 length = qint32(line.size());
    if (r.Owned) {
        CheckLength(line.size());
        FOwned[size_t(r.Offset)] = std::move(line);
    } else {
        r.Offset = Own(std::move(line));
        r.Owned = true;
    }
    r.Length = length;
}

void TTxtLines::Append(QByteArray line)
{
    const qint32 length = qint32(line.size());
    const qint64 slot = Own(std::move(line));
    FRefs.push_back(Ref{slot, length, true});
}

void TTxtLines::Delete(int index)
{
    Release(FRefs.at(size_t(index)));
    FRefs.erase(FRefs.begin() + index);
}

QByteArray TTxtLines::TakeFirst()
{
    if (FRefs.empty())
        return {};
    QByteArray first = Line(0).toByteArray();
    Delete(0);
    return first;
}

bool TTxtLines::WriteTo(QIODevice& device) const
{
    constexpr qsizetype chunkSize = 1 << 20;
    qsizetype total = 0;
    for (const Ref& r : FRefs)
        if ((total += r.Length + 2) >= chunkSize)
            break;
    QByteArray chunk;
    chunk.reserve(std::min(total, chunkSize));
    for (size_t i = 0; i < FRefs.size(); ++i) {
        const QByteArrayView line = Line(int(i));
        chunk.append(line.data(), line.size());
        chunk.append("\r\n", 2);
        if (chunk.size() >= chunkSize) {
            if (device.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return chunk.isEmpty() || device.write(chunk) == chunk.size();
}

void TTxtLines::Reorder(const std::vector<int>& order,
                        const std::function<bool(int oldIndex, int newIndex, QByteArray& out)>& rewrite)
{
    QByteArray block;
    std::vector<Ref> refs;
    refs.reserve(order.size());
    qsizetype total = 0;
    for (int old : order)
        total += FRefs.at(size_t(old)).Length;
    block.reserve(total + total / 8);
    AdviseHugePages(block.data(), block.capacity());
    QByteArray replaced;
    for (size_t i = 0; i < order.size(); ++i) {
        const qint64 offset = block.size();
        if (rewrite && rewrite(order[i], int(i), replaced)) {
            CheckLength(replaced.size());
            block.append(replaced);
        } else {
            const QByteArrayView line = Line(order[i]);
            block.append(line.data(), line.size());
        }
        refs.push_back(Ref{offset, qint32(block.size() - offset), false});
    }
    FBlock = std::move(block);
    FRefs = std::move(refs);
    FOwned.clear();
    FFreeOwned.clear();
}

qint64 TTxtLines::MemoryUsed() const
{
    qint64 used = FBlock.capacity() + qint64(FRefs.capacity() * sizeof(Ref));
    for (const QByteArray& line : FOwned)
        used += line.capacity() + qint64(sizeof(QByteArray));
    return used;
}
