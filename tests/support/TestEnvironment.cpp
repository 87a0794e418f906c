#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <clocale>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace lm::test {

namespace {

// The driver manager's system files copied into the folder with every log
// switch off: the machine's own may turn on a driver's logs (Debian's
// psqlODBC has CommLog=1), which a report's connection then refuses.
void UseQuietOdbcFiles(const QString& folder)
{
    const QString system = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    const QString drivers = qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini"));
    static const QRegularExpression logSwitch(QStringLiteral("^(\\s*(Debug|CommLog|Trace)\\s*=).*$"),
                                              QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const std::pair<QString, QString> files[] = {{system + QStringLiteral("/odbc.ini"), QStringLiteral("odbc.ini")},
                                                 {system + u'/' + drivers, QStringLiteral("odbcinst.ini")}};
    for (const auto& [from, to] : files) {
        QFile source(from);
        QString text = source.open(QIODevice::ReadOnly) ? QString::fromUtf8(source.readAll()) : QString();
        text.replace(logSwitch, QStringLiteral("\\1 0"));
        QFile target(folder + u'/' + to);
        if (target.open(QIODevice::WriteOnly | QIODevice::Truncate))
            target.write(text.toUtf8());
    }
    qputenv("ODBCSYSINI", QFile::encodeName(folder));
    qunsetenv("ODBCINSTINI");
}

} // namespace

void prepareProcessEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt warns and invents its own folder when XDG_RUNTIME_DIR is unset.
    static std::string runtimeDir = [] {
        std::string tmpl = "/tmp/lm-test-runtime-XXXXXX";
        if (char* made = mkdtemp(tmpl.data()))
            return std::string(made);
        return std::string();
    }();
    if (!runtimeDir.empty()) {
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtimeDir));
        UseQuietOdbcFiles(QString::fromStdString(runtimeDir));
    }
    std::setlocale(LC_ALL, "C");
}

QString testDataDir()
{
    const QByteArray dir = qgetenv("LM_TEST_DATA_DIR");
    if (!dir.isEmpty())
        return QString::fromLocal8Bit(dir);
    return QStringLiteral(LM_SOURCE_DIR "/tests/data");
}

} // namespace lm::test
