/*
 * Builds the record manager's Create buffer and wraps one file handle for tests. FileSpecBytes
 * writes the file header and one key entry per segment. BtrFile::Call sends any operation through
 * btr::Call with the handle's position block, keeps the key buffer from one call to the next and
 * stores the returned data as Record. The constructor, Open and Position are built on Call, and
 * the free helpers encode record fields.
 */
#include "ManagerFixture.h"

#include "platform/btrieve/RecordManager.h"

#include <cstring>

namespace lm::test {

std::string FileSpecBytes(uint16_t recordLength, const std::vector<KeySpec>& keys, uint16_t fileFlags)
{
    // The page size is fixed at 4096, and the key count byte counts keys, not segments: one key of
    // two segments plus a one-segment key gives 2, followed by three key entries.
    std::string spec(btr::kFileSpecSize, '\0');
    btr::WriteU16(spec.data() + btr::layout::RecordLength, recordLength);
    btr::WriteU16(spec.data() + btr::layout::PageSize, 4096);
    spec[btr::layout::KeyCount] = char(keys.size());
    btr::WriteU16(spec.data() + btr::layout::Flags, fileFlags);
    for (const KeySpec& key : keys) {
        for (size_t i = 0; i < key.size(); ++i) {
            std::string s(btr::kKeySpecSize, '\0');
            const SegmentSpec& seg = key[i];
            uint16_t flags = seg.Flags | btr::kfExtendedType;
            // Every segment except the last of its key gets Segmented, so a one-segment key has
            // none.
            if (i + 1 < key.size())
                flags |= btr::kfSegmented;
            btr::WriteU16(s.data() + btr::layout::KeyPosition, seg.Position);
            btr::WriteU16(s.data() + btr::layout::KeyLength, seg.Length);
            btr::WriteU16(s.data() + btr::layout::KeyFlags, flags);
            s[btr::layout::KeyType] = char(seg.Type);
            s[btr::layout::NullValue] = char(seg.NullValue);
            spec += s;
        }
    }
    return spec;
}

BtrFile::BtrFile(const QTemporaryDir& dir, const char* name, uint16_t recordLength, const std::vector<KeySpec>& keys,
                 uint16_t fileFlags)
    : Path(QString(dir.path() + QLatin1Char('/') + QLatin1String(name)).toStdString())
{
    // The path travels in the key buffer and the spec in the data buffer. The file is opened only
    // when Create returns 0; otherwise Pos stays zeroed.
    const int created = Call(btr::opCreate, FileSpecBytes(recordLength, keys, fileFlags), 0, 0, Path);
    if (created == 0)
        Open();
}

BtrFile::~BtrFile()
{
    Close();
}

int BtrFile::Call(uint16_t op, const std::string& data, int8_t keyNumber, size_t capacity, const std::string& key)
{
    // The data is copied and zero-padded to the larger of capacity and its own size. A non-empty
    // key replaces Key, and an empty one keeps the previous key buffer, which is padded to
    // kKeyBufferSize. Length goes in as the buffer size and comes back as the returned length, so
    // Record is at most the buffer.
    std::string buffer = data;
    buffer.resize(std::max(capacity, data.size()), '\0');
    if (!key.empty())
        Key = key;
    Key.resize(btr::kKeyBufferSize, '\0');
    Length = uint32_t(buffer.size());
    const int status = btr::Call(op, Pos.data(), buffer.data(), &Length, Key.data(), btr::kKeyBufferSize, keyNumber,
                                 nullptr);
    Record = buffer.substr(0, std::min<size_t>(Length, buffer.size()));
    return status;
}

int BtrFile::Open(int8_t mode, const std::string& owner)
{
    std::string name = Path;
    // The open mode travels as the key number. An owner name is sent NUL-terminated, and no owner
    // sends an empty data buffer.
    return Call(btr::opOpen, owner.empty() ? std::string() : owner + '\0', mode, 0, name);
}

uint32_t BtrFile::Position()
{
    // Key is restored so that the Get Position call leaves Key as the last read left it.
    std::string saved = Key;
    const int st = Call(btr::opGetPosition, std::string(), 0, 4);
    Key = saved;
    return st == 0 && Record.size() >= 4 ? btr::ReadU32(Record.data()) : 0;
}

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(char(b));
    return s;
}

std::string I16(int16_t v)
{
    std::string s(2, '\0');
    btr::WriteU16(s.data(), uint16_t(v));
    return s;
}

std::string I32(int32_t v)
{
    std::string s(4, '\0');
    btr::WriteU32(s.data(), uint32_t(v));
    return s;
}

std::string Padded(const std::string& text, size_t length, char fill)
{
    std::string s = text.substr(0, length);
    s.resize(length, fill);
    return s;
}

} // namespace lm::test
