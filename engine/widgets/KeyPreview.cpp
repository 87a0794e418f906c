#include "engine/widgets/KeyPreview.h"

#include "engine/base/ExceptionBoundary.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>

TKeyPreview::TKeyPreview(QWidget* form, THandler handler)
    : QObject(form), FForm(form), FHandler(std::move(handler))
{
    Watch(form);
}

void TKeyPreview::Watch(QObject* object)
{
    if (!object->isWidgetType())
        return;
    object->installEventFilter(this);
    for (QObject* child : object->children())
        Watch(child);
}

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // A window of its own (a dialog parented to the form) keeps its keys.
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
            Watch(child);
        return false;
    }
    if (event->type() != QEvent::KeyPress || !FHandler)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != FForm)
        return false;
    // A handler that failed has acted on the key: it goes no further.
    bool handled = true;
    Guarded([&] { handled = FHandler(*static_cast<QKeyEvent*>(event)); });
    return handled;
}
