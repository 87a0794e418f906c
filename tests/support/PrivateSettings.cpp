#include "tests/support/PrivateSettings.h"

namespace lm::test {

TPrivateSettings::TPrivateSettings()
{
    const QString base = FDir.path();
    const QList<QPair<QByteArray, QByteArray>> vars = {
        {"XDG_CONFIG_HOME", (base + "/config").toUtf8()},
        {"XDG_DATA_HOME", (base + "/data").toUtf8()},
        {"XDG_DOCUMENTS_DIR", (base + "/documents").toUtf8()},
        {"LUMARI_COMMON_APPDATA", (base + "/common").toUtf8()},
        {"LUMARI_NEW_VERSION_URL", QByteArray()},
        {"LUMARI_DOWNLOAD_URL", QByteArray()},
    };
    for (const auto& [name, value] : vars) {
        FSaved.append({name, qgetenv(name.constData())});
        qputenv(name.constData(), value);
    }
}

TPrivateSettings::~TPrivateSettings()
{
    for (const auto& [name, value] : FSaved) {
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

} // namespace lm::test
