#include "engine/textdata/TxtLines.h"

#include "platform/core/Exceptions.h"

#include <cstring>
#include <limits>

namespace {
void CheckLength(qsizetype length)
{
    if (length > std::numeric_limits<qint32>::max())
        throw EOutOfMemory(QStringLiteral("Line too long."));
}
} // namespace

void TTxtLines::Load(QByteArray bytes)
{
    Clear();
    FBlock = std::move(bytes);
    const char* data = FBlock.constData();
    const qsizetype size = FBlock.size();
    FRefs.reserve(size_t(size / 32 + 1));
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
    QByteArray chunk;
    chunk.reserve(1 << 20);
    for (size_t i = 0; i < FRefs.size(); ++i) {
        const QByteArrayView line = Line(int(i));
        chunk.append(line.data(), line.size());
        chunk.append("\r\n", 2);
        if (chunk.size() >= (1 << 20)) {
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
