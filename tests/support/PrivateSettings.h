#pragma once
// Settings folders of a test's own (user, all users, documents), no network
// addresses for the programs' version check, and the environment as it was
// afterwards. Ini files written below them vanish with the test.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

namespace lm::test {

class TPrivateSettings
{
public:
    TPrivateSettings();
    ~TPrivateSettings();
    TPrivateSettings(const TPrivateSettings&) = delete;
    TPrivateSettings& operator=(const TPrivateSettings&) = delete;
    QString Folder() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    QList<QPair<QByteArray, QByteArray>> FSaved;
};

} // namespace lm::test
