#include "tests/support/TestEnvironment.h"

#include "data/connections/odbc/QuietOdbcFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <clocale>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace lm::test {

namespace {

// The machine's drivers' file may switch on a driver's logs (Debian's
// psqlODBC has CommLog=1): no test run leaves them behind, also where a
// test calls the driver manager itself.
void UseQuietOdbcFiles(const QString& folder)
{
    WriteQuietOdbcFiles(qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc")),
                        qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini")), folder);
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
