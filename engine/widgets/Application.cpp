#include "engine/widgets/Application.h"

#include "engine/base/ExceptionBoundary.h"

TvxApplication::TvxApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TvxApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}
