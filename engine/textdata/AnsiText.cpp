#include "engine/textdata/AnsiText.h"

#include "platform/values/CodePage.h"

#include <array>
#include <memory>

namespace {
// Every UTF-16 unit mapped to its code-page byte, built once per code page.
std::unique_ptr<std::array<uint8_t, 65536>> BuildTable(int codePage)
{
    auto table = std::make_unique<std::array<uint8_t, 65536>>();
    table->fill(uint8_t('?'));
    QByteArray bytes(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        bytes[b] = char(b);
    const QString chars = DecodeAnsi(bytes, codePage);
    for (int b = 255; b >= 0; --b)
        (*table)[chars[b].unicode()] = uint8_t(b);
    return table;
}

const std::array<uint8_t, 65536>& Table()
{
    static const auto t1250 = BuildTable(1250);
    static const auto t1252 = BuildTable(1252);
    return CurrentCodePage() == 1252 ? *t1252 : *t1250;
}
} // namespace

uint8_t AnsiByteOf(QChar c)
{
    return Table()[c.unicode()];
}

int CompareAnsiBytes(const QString& a, const QString& b)
{
    const auto& table = Table();
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] == pb[i])
            continue;
        const int ca = table[pa[i].unicode()];
        const int cb = table[pb[i].unicode()];
        if (ca != cb)
            return ca - cb;
        // Two characters the code page lacks (Unicode texts of UTF-8
        // files) are still different characters.
        if (ca == '?' && pa[i] != u'?' && pb[i] != u'?')
            return pa[i].unicode() < pb[i].unicode() ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
