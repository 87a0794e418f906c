// Feeds arbitrary file contents, with a layout taken from the first bytes,
// to the text-file dataset: open, read every field, locate, sort, edit and
// save. Besides "no crash, no hang", it checks that records written in the
// dataset's own form read and write back to the same bytes.

#include "engine/textdata/TxtDataset.h"
#include "platform/values/CodePage.h"
#include "platform/values/FormatSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// In memory where the system offers it: saving syncs the file to disk.
const QString kPath = [] {
    const QString name = QStringLiteral("fuzz_text_reader_%1.txt").arg(QCoreApplication::applicationPid());
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/") + name : name;
}();

void WriteBytes(const QByteArray& bytes)
{
    QFile f(kPath);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray ReadBytes()
{
    QFile f(kPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Configure(TvxTxtDataset& ds, const uint8_t* cfg, int codePage = 0)
{
    ds.SetName(QStringLiteral("Fuzz"));
    ds.SetCodePage(codePage);
    ds.SetFileName(kPath);
    ds.SetFileType(cfg[0] & 1 ? tftFixed : tftDelimiter);
    ds.SetCsvFormat(cfg[0] & 2);
    TTxtFileOptions options = 0;
    if (cfg[0] & 4)
        options |= tfoHeader;
    if (cfg[0] & 8)
        options |= tfoTrimStrFields;
    ds.SetOptions(options);
    static const char delimiters[] = {';', ',', '\t', '|', '"', ' ', '\0', 'a'};
    ds.SetDelimiter(QChar(char16_t(uint8_t(delimiters[(cfg[0] >> 4) & 7]))));
    ds.SetDecimalSeparator(cfg[1] & 1 ? u',' : u'.');
    ds.SetThousandSeparator(cfg[1] & 2 ? u'.' : u',');
    const TTxtDataType types[] = {tdtString, tdtInteger, tdtFloat, tdtDate, tdtBool, tdtTime, tdtCurrency};
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = cfg[2 + i];
        ds.TxtFields()->AddField(QStringLiteral("F%1").arg(i), types[b % 7], b / 7 % 40);
    }
}

void ReadAll(TvxTxtDataset& ds)
{
    for (ds.First(); !ds.Eof(); ds.Next()) {
        for (TField* f : ds.Fields()) {
            (void)f->IsNull();
            (void)f->AsVariant();
            (void)f->DisplayText();
        }
    }
}

} // namespace

// Writes every record again in the writer's form and saves, in the
// encoding the first reading found (a rewrite may leave a file valid
// UTF-8 that was not, and the guess would then read it otherwise).
QByteArray Rewrite(const uint8_t* cfg, int codePage)
{
    TvxTxtDataset ds;
    Configure(ds, cfg, codePage);
    try {
        ds.Open();
    } catch (const Exception&) {
        return QByteArray();
    }
    // A save that would not read back the same (text that would begin with
    // a byte-order mark) is refused; the file then stays as it is.
    try {
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ds.Edit();
            ds.Post();
        }
        ds.SaveTable();
    } catch (const ETxtException&) {
    }
    return ReadBytes();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    WriteBytes(QByteArray(reinterpret_cast<const char*>(data + 6), qsizetype(size - 6)));
    int codePage = 0;
    {
        TvxTxtDataset ds;
        Configure(ds, data);
        // A quote that never closes is refused (with its line).
        try {
            ds.Open();
        } catch (const ETxtException&) {
            QFile::remove(kPath);
            return 0;
        }
        codePage = ds.IsUtf8() ? 65001 : CurrentCodePage();
        ReadAll(ds);
        try {
            ds.Locate(QStringLiteral("F0"), Variant(QStringLiteral("a")), loCaseInsensitive | loPartialKey);
        } catch (const Exception&) {
        }
        try {
            ds.Sort({QStringLiteral("F1"), QStringLiteral("F0")}, data[1] & 4);
        } catch (const Exception&) {
        }
        ReadAll(ds);
        if (!ds.IsEmpty()) {
            ds.Edit();
            try {
                ds.Fields()[0]->SetAsString(QStringLiteral("xy"));
                ds.Fields()[1]->SetAsString(QStringLiteral("12"));
                ds.Post();
            } catch (const Exception&) {
                ds.Cancel();
            }
            ds.Delete();
        }
        try {
            ds.SaveTable();
        } catch (const ETxtException&) {
        }
    }
    // The writer's form is a fixed point: written again, it stays the same.
    // (With the double quote as delimiter, quoting cannot be told apart.)
    const QByteArray once = Rewrite(data, codePage);
    const QByteArray twice = Rewrite(data, codePage);
    const bool quoteDelimited = (data[0] & 2) && ((data[0] >> 4) & 7) == 4;
    if (once != twice && !quoteDelimited) {
        std::fprintf(stderr, "the writer's form changed when written again\n--- once\n%s\n--- twice\n%s\n",
                     once.toHex(' ').constData(), twice.toHex(' ').constData());
        std::abort();
    }
    QFile::remove(kPath);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    SetFormatSettings(TFormatSettings::Default());
    return 0;
}
