#include "engine/base/RunMode.h"

#include <QGuiApplication>

#include <atomic>

namespace {
std::atomic<bool> gBatchRun{false};
}

void SetBatchRun(bool value)
{
    gBatchRun = value;
}

bool IsBatchRun()
{
    return gBatchRun;
}

bool HasInteractiveDisplay()
{
    if (gBatchRun || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
