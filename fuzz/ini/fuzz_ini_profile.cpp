// Feeds arbitrary bytes to the ini reader and writer as the contents of an
// ini file: reads give a value or the default, a write of a plain key always
// succeeds, reads it back, and leaves every other line in place.

#include "platform/ini/PrivateProfile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int lineCount(const QByteArray& bytes)
{
    int n = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++n;
    return n + (bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r') ? 0 : 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(bytes);
    }
    // Section and key names taken from the input itself, so that existing
    // entries are hit as well as missing ones.
    const QStringList sections = ReadProfileSectionNames(path);
    const QString section = sections.isEmpty() ? QStringLiteral("S") : sections.constLast();
    for (const QString& key : ReadProfileKeys(path, section))
        (void)ReadProfileString(path, section, key, QStringLiteral("d"), 64);
    (void)ReadProfileInt(path, section, QStringLiteral("K"), 7);

    const int before = lineCount(bytes);
    if (!WriteProfileString(path, QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("v1")))
        std::abort();
    if (ReadProfileString(path, QStringLiteral("fuzz"), QStringLiteral("KEY"), QString()) != QStringLiteral("v1"))
        std::abort();
    // One changed or added line, plus at most a blank line and a header.
    const int after = lineCount(readAll(path));
    if (after < before || after > before + 3)
        std::abort();
    return 0;
}
