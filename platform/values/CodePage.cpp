#include "platform/values/CodePage.h"

#include <QAtomicInt>
#include <QHash>
#include <QStringDecoder>

// Upper halves (0x80..0xFF) of the supported Windows code pages. Bytes the
// code page leaves undefined map to the C1 control of the same number, as
// the Windows conversion functions do.
namespace {

const char16_t kCp1250[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

const char16_t kCp1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

QAtomicInt gCodePage(1250);

const char16_t* upperHalf(int codePage)
{
    return codePage == 1252 ? kCp1252 : kCp1250;
}

struct ReverseTable
{
    QHash<char16_t, char> map;
    explicit ReverseTable(const char16_t* half)
    {
        for (int i = 0; i < 128; ++i)
            map.insert(half[i], char(0x80 + i));
    }
};

const ReverseTable& reverseTable(int codePage)
{
    static const ReverseTable t1250(kCp1250);
    static const ReverseTable t1252(kCp1252);
    return codePage == 1252 ? t1252 : t1250;
}

} // namespace

int CurrentCodePage()
{
    return gCodePage.loadRelaxed();
}

void SetCurrentCodePage(int codePage)
{
    gCodePage.storeRelaxed(codePage == 1252 ? 1252 : 1250);
}

void InitCodePageFromEnvironment()
{
    const QByteArray env = qgetenv("LUMARI_CODEPAGE");
    if (!env.isEmpty()) {
        bool ok = false;
        const int cp = env.trimmed().toInt(&ok);
        if (ok && (cp == 1250 || cp == 1252))
            SetCurrentCodePage(cp);
    }
}

QString DecodeAnsi(const QByteArray& bytes, int codePage)
{
    const char16_t* half = upperHalf(codePage ? codePage : CurrentCodePage());
    QString out;
    out.resize(bytes.size());
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        d[i] = b < 0x80 ? QChar(char16_t(b)) : QChar(half[b - 0x80]);
    }
    return out;
}

bool IsAnsiEncodable(QChar c, int codePage)
{
    if (c.unicode() < 0x80)
        return true;
    return reverseTable(codePage ? codePage : CurrentCodePage()).map.contains(c.unicode());
}

QByteArray EncodeAnsi(const QString& text, int codePage, char replacement)
{
    const auto& rev = reverseTable(codePage ? codePage : CurrentCodePage()).map;
    QByteArray out;
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            out[i] = char(u);
        } else {
            auto it = rev.constFind(u);
            out[i] = it == rev.constEnd() ? replacement : it.value();
        }
    }
    return out;
}

bool LooksLikeUtf8(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return true;
    bool nonAscii = false;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            nonAscii = true;
            break;
        }
    if (!nonAscii)
        return false;
    // The decoder works only when its result is taken, so keep the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

QString DecodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (LooksLikeUtf8(bytes))
        return QString::fromUtf8(bytes);
    return DecodeAnsi(bytes);
}
