/*
 * Builds the connection string of an Excel workbook or Access database from its file name and
 * read-only flag. Each setter, and Assign, stores its field and then rebuilds the string into the
 * base, so the string always follows the two fields. The class registry publishes only FileName
 * and ReadOnly.
 */
#include "data/connections/ado/ConnectionMDBXLS.h"

#include <QFileInfo>

const ClassInfo& TConnectionMDBXLS::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TConnectionMDBXLS, TCustomConnectionADO>(QStringLiteral("TConnectionMDBXLS"))
            .String(QStringLiteral("FileName"), &TConnectionMDBXLS::FileName, &TConnectionMDBXLS::SetFileName)
            .Boolean(QStringLiteral("ReadOnly"), &TConnectionMDBXLS::ReadOnly, &TConnectionMDBXLS::SetReadOnly)
            .Build();
    return info;
}

void TConnectionMDBXLS::SetFileName(const QString& value)
{
    FFileName = value;
    RebuildConnectionString();
}

void TConnectionMDBXLS::SetReadOnly(bool value)
{
    FReadOnly = value;
    RebuildConnectionString();
}

void TConnectionMDBXLS::Assign(const TPersistent* source)
{
    // Fields are copied directly rather than through the setters, so the string is rebuilt once,
    // not twice.
    if (auto* other = ObjectCast<TConnectionMDBXLS>(source)) {
        FFileName = other->FFileName;
        FReadOnly = other->FReadOnly;
        // The base Assign is not called here, so the connection string comes only from this
        // rebuild.
        RebuildConnectionString();
        return;
    }
    TCustomConnectionADO::Assign(source);
}

QString TConnectionMDBXLS::ConnectionStringOfFile(const QString& fileName, bool readOnly)
{
    // suffix() drops the dot and lowering makes "Book.XLSX" give ".xlsx"; a name without a suffix
    // gives ".", which matches nothing.
    const QString extension = u'.' + QFileInfo(fileName).suffix().toLower();
    // The read-only part carries both of its separators, so it sits between the extended
    // properties and the last option; the .mdb form never uses it.
    const QString readOnlyPart = readOnly ? QStringLiteral(";Mode=Read;") : QString();
    if (extension == QLatin1String(".xls"))
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + fileName
            + QStringLiteral(";Extended Properties=\"Excel 8.0;HDR=Yes\";") + readOnlyPart
            + QStringLiteral("Persist Security Info=true");
    if (extension == QLatin1String(".xlsx"))
        return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + fileName
            + QStringLiteral(";Extended Properties=\"Excel 12.0;HDR=Yes\";") + readOnlyPart
            + QStringLiteral("Persist Security Info=true");
    if (extension == QLatin1String(".mdb"))
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=") + fileName
            + QStringLiteral(";Persist Security Info=True");
    return QString();
}

QStringList TConnectionMDBXLS::InputFiles()
{
    // The driver manager's files come first, then the data file, but only when a name is set.
    QStringList files = TCustomConnectionADO::InputFiles();
    if (!FFileName.isEmpty())
        files << FFileName;
    return files;
}

void TConnectionMDBXLS::RebuildConnectionString()
{
    // Other extensions leave the string as it was.
    const QString text = ConnectionStringOfFile(FFileName, FReadOnly);
    // An empty result (an unknown extension or no file name) keeps the previous string; for
    // example, a string built for a .xls file stays after a rename to .csv.
    if (!text.isEmpty())
        SetConnectionStringText(text);
}
