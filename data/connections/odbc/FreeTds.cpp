/*
 * Reads FreeTDS's configuration files line by line with simple patterns to list the configured
 * server names and to find a dump file setting; it also builds the FreeTDS ODBC string.
 * FreeTdsConnectionString checks the server against the configured names, so it rereads those
 * files on each call. A file that can't be opened is skipped without an error.
 */
#include "data/connections/odbc/FreeTds.h"

#include "data/connections/odbc/ConnectionStrings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
void AddFreeTdsSections(const QString& fileName, QStringList& names)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // A header is a "[" after optional blanks, followed by a name up to the first "]"; the rest of
    // the line is ignored.
    static const QRegularExpression section(QStringLiteral("^\\s*\\[([^\\]]+)\\]"));
    while (!file.atEnd()) {
        const QRegularExpressionMatch m = section.match(QString::fromUtf8(file.readLine()));
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1).trimmed();
        // A name already found in an earlier file, in any case, is not listed again, so the first
        // spelling stays.
        if (name.compare(QLatin1String("global"), Qt::CaseInsensitive) != 0
            && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
}
// The configuration files FreeTDS reads: the one FREETDSCONF names, else
// the user's and the system's.
QStringList FreeTdsConfigurationFiles()
{
    // When FREETDSCONF is set only that file is read, even if it doesn't exist.
    const QString own = qEnvironmentVariable("FREETDSCONF");
    if (!own.isEmpty())
        return {own};
    return {QDir::homePath() + QStringLiteral("/.freetds.conf"), QStringLiteral("/etc/freetds/freetds.conf")};
}

// The first "dump file" set in a section of the file.
TFreeTdsDump DumpFileOf(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression section(QStringLiteral("^\\s*\\[([^\\]]+)\\]"));
    static const QRegularExpression dump(QStringLiteral("^\\s*dump\\s+file\\s*=(.*)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The current section name; it stays empty for a dump file set before any header.
    QString current;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        // A header line is never tested as a dump line; a "dump file =" with nothing after it is
        // skipped and the search goes on.
        if (const QRegularExpressionMatch m = section.match(line); m.hasMatch())
            current = m.captured(1).trimmed();
        else if (const QRegularExpressionMatch d = dump.match(line); d.hasMatch() && !d.captured(1).trimmed().isEmpty())
            return {fileName, current, d.captured(1).trimmed()};
    }
    return {};
}

} // namespace

QStringList FreeTdsServerNames()
{
    QStringList names;
    for (const QString& file : FreeTdsConfigurationFiles())
        AddFreeTdsSections(file, names);
    return names;
}

TFreeTdsDump FreeTdsDumpSetting()
{
    // The environment wins over the files.
    for (const char* variable : {"TDSDUMP", "TDSDUMPCONFIG"})
        if (const QString value = qEnvironmentVariable(variable); !value.isEmpty())
            return {QString(), QString::fromLatin1(variable), value};
    // The first file with a dump setting wins, in the order FreeTdsConfigurationFiles gives.
    for (const QString& file : FreeTdsConfigurationFiles())
        if (TFreeTdsDump found = DumpFileOf(file); !found.Value.isEmpty())
            return found;
    return {};
}

QString FreeTdsConnectionString(const QString& server, const QString& database, const QString& userName,
                                const QString& password, bool trusted)
{
    QStringList parts{QStringLiteral("Driver={FreeTDS}")};
    // A configured name goes as Servername, so the driver takes host and port from the
    // configuration; the match ignores case.
    if (FreeTdsServerNames().contains(server, Qt::CaseInsensitive)) {
        parts << OdbcAttribute(QStringLiteral("Servername"), server);
    } else if (server.contains(u',')) {
        const int comma = int(server.lastIndexOf(u','));
        parts << OdbcAttribute(QStringLiteral("Server"), server.left(comma).trimmed())
              << OdbcAttribute(QStringLiteral("Port"), server.mid(comma + 1).trimmed());
    } else {
        parts << OdbcAttribute(QStringLiteral("Server"), server);
    }
    if (!database.isEmpty())
        parts << OdbcAttribute(QStringLiteral("Database"), database);
    // A trusted sign-on sends no UID or PWD at all; otherwise both are sent, even when empty.
    if (trusted) {
        parts << QStringLiteral("Trusted_Connection=Yes");
    } else {
        parts << OdbcAttribute(QStringLiteral("UID"), userName) << OdbcAttribute(QStringLiteral("PWD"), password);
    }
    // Every connection asks the driver for UTF-8 texts.
    parts << QStringLiteral("ClientCharset=UTF-8");
    return parts.join(u';') + u';';
}
