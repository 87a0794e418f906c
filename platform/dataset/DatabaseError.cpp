#include "platform/dataset/DatabaseError.h"

#include "platform/classes/Component.h"

#include <QMutex>
#include <QtGlobal>

void DatabaseError(const QString& message, const TComponent* component)
{
    if (component && !component->Name().isEmpty())
        throw EDatabaseError(component->Name() + QStringLiteral(": ") + message);
    throw EDatabaseError(message);
}

namespace {
QMutex gHandlerLock;
TDataSetExceptionHandler& Handler()
{
    static TDataSetExceptionHandler handler;
    return handler;
}
} // namespace

TDataSetExceptionHandler SetDataSetExceptionHandler(TDataSetExceptionHandler handler)
{
    QMutexLocker lock(&gHandlerLock);
    TDataSetExceptionHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

void HandleDataSetException(const std::exception& e)
{
    TDataSetExceptionHandler handler;
    {
        QMutexLocker lock(&gHandlerLock);
        handler = Handler();
    }
    try {
        if (handler) {
            handler(e);
            return;
        }
    } catch (...) {
        // A handler must not throw; fall back to the log.
    }
    qWarning("%s", e.what());
}
