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
    static const QRegularExpression section(QStringLiteral("^\\s*\\[([^\\]]+)\\]"));
    while (!file.atEnd()) {
        const QRegularExpressionMatch m = section.match(QString::fromUtf8(file.readLine()));
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1).trimmed();
        if (name.compare(QLatin1String("global"), Qt::CaseInsensitive) != 0
            && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
}
} // namespace

QStringList FreeTdsServerNames()
{
    QStringList names;
    const QString own = qEnvironmentVariable("FREETDSCONF");
    if (!own.isEmpty()) {
        AddFreeTdsSections(own, names);
        return names;
    }
    AddFreeTdsSections(QDir::homePath() + QStringLiteral("/.freetds.conf"), names);
    AddFreeTdsSections(QStringLiteral("/etc/freetds/freetds.conf"), names);
    return names;
}

QString FreeTdsConnectionString(const QString& server, const QString& database, const QString& userName,
                                const QString& password, bool trusted)
{
    QStringList parts{QStringLiteral("Driver={FreeTDS}")};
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
    if (trusted) {
        parts << QStringLiteral("Trusted_Connection=Yes");
    } else {
        parts << OdbcAttribute(QStringLiteral("UID"), userName) << OdbcAttribute(QStringLiteral("PWD"), password);
    }
    parts << QStringLiteral("ClientCharset=UTF-8");
    return parts.join(u';') + u';';
}
