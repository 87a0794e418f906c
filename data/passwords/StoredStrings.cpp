#include "data/passwords/StoredStrings.h"

#include "data/passwords/ScopCipher.h"
#include "engine/base/FileUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GuardedValue.h"
#include "platform/values/CodePage.h"

#include <QCryptographicHash>

#include <array>

namespace {
constexpr int BlockSize = TScopCipher::BlockSize;

TGuardedValue<QString>& KeySetting()
{
    static TGuardedValue<QString> key(QStringLiteral("KWBX"));
    return key;
}

// The block chaining of the coding ("cipher text stealing" in the form the
// stored files use). Whole blocks are combined with the running feedback
// before the cipher and the result is folded into the feedback; a short last
// block is combined with the cipher's output over the feedback, so the coded
// text is exactly as long as the plain one. The key is the MD5 digest of the
// key text.
class TBlockChain
{
public:
    explicit TBlockChain(const QByteArray& keyText)
        : FCipher(QCryptographicHash::hash(keyText, QCryptographicHash::Md5))
    {
        // Without an initial vector the cipher's output over a block of
        // 0xFF bytes starts the chain (this also moves the cipher's table on).
        FFeedback.fill(0xFF);
        FCipher.EncodeBlock(FFeedback.data());
    }

    QByteArray Encode(const QByteArray& source)
    {
        QByteArray out(source.size(), Qt::Uninitialized);
        auto* s = reinterpret_cast<const uint8_t*>(source.constData());
        auto* d = reinterpret_cast<uint8_t*>(out.data());
        int left = int(source.size());
        while (left >= BlockSize) {
            for (int i = 0; i < BlockSize; ++i)
                d[i] = s[i] ^ FFeedback[size_t(i)];
            FCipher.EncodeBlock(d);
            for (int i = 0; i < BlockSize; ++i)
                FFeedback[size_t(i)] ^= d[i];
            s += BlockSize;
            d += BlockSize;
            left -= BlockSize;
        }
        CodeTail(s, d, left);
        return out;
    }

    QByteArray Decode(const QByteArray& source)
    {
        QByteArray out(source.size(), Qt::Uninitialized);
        auto* s = reinterpret_cast<const uint8_t*>(source.constData());
        auto* d = reinterpret_cast<uint8_t*>(out.data());
        int left = int(source.size());
        std::array<uint8_t, BlockSize> block{};
        while (left >= BlockSize) {
            std::copy(s, s + BlockSize, block.begin());
            FCipher.DecodeBlock(block.data());
            for (int i = 0; i < BlockSize; ++i) {
                d[i] = block[size_t(i)] ^ FFeedback[size_t(i)];
                FFeedback[size_t(i)] ^= s[i];
            }
            s += BlockSize;
            d += BlockSize;
            left -= BlockSize;
        }
        CodeTail(s, d, left);
        return out;
    }

private:
    TScopCipher FCipher;
    std::array<uint8_t, BlockSize> FFeedback{};

    void CodeTail(const uint8_t* s, uint8_t* d, int size)
    {
        if (size <= 0)
            return;
        std::array<uint8_t, BlockSize> pad = FFeedback;
        FCipher.EncodeBlock(pad.data());
        for (int i = 0; i < size; ++i)
            d[i] = s[i] ^ pad[size_t(i)];
    }
};
} // namespace

QByteArray EncodeStoredBytes(const QByteArray& plain, const QByteArray& keyText)
{
    if (plain.isEmpty())
        return {};
    TBlockChain chain(keyText);
    return chain.Encode(plain);
}

QByteArray DecodeStoredBytes(const QByteArray& coded, const QByteArray& keyText)
{
    if (coded.isEmpty())
        return {};
    TBlockChain chain(keyText);
    return chain.Decode(coded);
}

QString StoredStringKey()
{
    return KeySetting().Get();
}

void SetStoredStringKey(const QString& key)
{
    KeySetting().Set(key);
}

void LoadStoredStringKey(const QString& iniFile)
{
    const QString key = IniReadString(iniFile, QStringLiteral("Settings"), QStringLiteral("StoredStringKey"), QString());
    if (!key.isEmpty())
        SetStoredStringKey(key);
}

QString EncodeStoredString(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    const QByteArray coded = EncodeStoredBytes(EncodeAnsi(plain), EncodeAnsi(StoredStringKey()));
    return QString::fromLatin1(coded.toBase64());
}

QString DecodeStoredString(const QString& coded)
{
    if (coded.isEmpty())
        return {};
    const QByteArray text = coded.toLatin1();
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Base 64 comes in groups of four characters.
    if (!result || text.size() % 4 != 0 || coded.size() != text.size())
        throw EConvertError(QStringLiteral("Input is not an valid MIME Base 64 Format."));
    return DecodeAnsi(DecodeStoredBytes(*result, EncodeAnsi(StoredStringKey())));
}
