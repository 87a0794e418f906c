#include "engine/widgets/WindowUtils.h"

#include "engine/widgets/DialogProvider.h"
#include "platform/graphics/Graphics.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>

namespace {

QScreen* screenOf(const QWidget& widget)
{
    QScreen* screen = widget.screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The widgets inside `parent`, in tab (focus chain) order.
QList<QWidget*> tabOrderList(QWidget* parent)
{
    QList<QWidget*> list;
    for (QWidget* w = parent->nextInFocusChain(); w && w != parent; w = w->nextInFocusChain())
        if (parent->isAncestorOf(w))
            list << w;
    return list;
}

bool canTabTo(const QWidget* w)
{
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// Turns the nearest enclosing tab widget with more than one page to its next
// visible page after the current one (from the first after the last),
// searching towards the end only. True when a page was switched.
bool selectNextPage(QWidget* control)
{
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(w);
        if (!tabs || tabs->count() <= 1)
            continue;
        const int current = tabs->currentIndex();
        const int from = current + 1 >= tabs->count() ? 0 : current + 1;
        for (int i = from; i < tabs->count(); ++i)
            if (i != current && tabs->isTabVisible(i)) {
                tabs->setCurrentIndex(i);
                return true;
            }
        return false;
    }
    return false;
}

} // namespace

QLabel* CreateHintWindow()
{
    auto* hint = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::Window, ColorToQColor(clInfoBk));
    palette.setColor(QPalette::WindowText, ColorToQColor(clInfoText));
    hint->setPalette(palette);
    hint->setAutoFillBackground(true);
    return hint;
}

void CenterWindow(QWidget* window)
{
    if (!window)
        return;
    const QRect screen = screenOf(*window)->geometry();
    const QRect frame = window->frameGeometry();
    window->move(screen.left() + screen.width() / 2 - frame.width() / 2,
                 screen.top() + screen.height() / 2 - frame.height() / 2);
}

bool SelectFolder(const QString& title, const QString& root, QString& folder, bool showPath)
{
    return DialogProvider().SelectFolder(title, root, folder);
}

void FocusNextControl(QWidget* control, QWidget* nextControl)
{
    if (nextControl) {
        nextControl->setFocus(Qt::TabFocusReason);
        return;
    }
    if (!control || !control->parentWidget())
        return;
    const QList<QWidget*> list = tabOrderList(control->parentWidget());
    const int start = int(list.indexOf(control));
    if (start < 0)
        return;
    int i = start;
    for (;;) {
        ++i;
        if (i >= list.size()) {
            if (selectNextPage(control))
                return;
            i = 0;
        }
        if (i == start)
            return;
        QWidget* candidate = list[i];
        if (candidate->parentWidget() == control || !canTabTo(candidate))
            continue;
        candidate->setFocus(Qt::TabFocusReason);
        return;
    }
}

void RejectKey(QChar& key, Qt::KeyboardModifiers shift, bool beep)
{
    if (shift & Qt::ControlModifier)
        return;
    key = QChar();
    if (beep)
        QApplication::beep();
}

void RemovePendingMessage(QObject* window, QEvent::Type messageId)
{
    if (!window || messageId == QEvent::Quit)
        return;
    QCoreApplication::removePostedEvents(window, int(messageId));
}

QString TWidgetPlacement::PlacementName() const
{
    return FWidget.objectName();
}

int TWidgetPlacement::PlacementLeft() const
{
    return (FWidget.isMaximized() ? FWidget.normalGeometry() : FWidget.geometry()).left();
}

int TWidgetPlacement::PlacementTop() const
{
    return (FWidget.isMaximized() ? FWidget.normalGeometry() : FWidget.geometry()).top();
}

int TWidgetPlacement::PlacementWidth() const
{
    return (FWidget.isMaximized() ? FWidget.normalGeometry() : FWidget.geometry()).width();
}

int TWidgetPlacement::PlacementHeight() const
{
    return (FWidget.isMaximized() ? FWidget.normalGeometry() : FWidget.geometry()).height();
}

bool TWidgetPlacement::PlacementMaximized() const
{
    return FWidget.isMaximized() || (FWidget.windowState() & Qt::WindowMaximized);
}

void TWidgetPlacement::SetPlacementLeft(int value)
{
    QRect g = FWidget.geometry();
    g.moveLeft(value);
    FWidget.setGeometry(g);
}

void TWidgetPlacement::SetPlacementTop(int value)
{
    QRect g = FWidget.geometry();
    g.moveTop(value);
    FWidget.setGeometry(g);
}

void TWidgetPlacement::SetPlacementWidth(int value)
{
    QRect g = FWidget.geometry();
    g.setWidth(value);
    FWidget.setGeometry(g);
}

void TWidgetPlacement::SetPlacementHeight(int value)
{
    QRect g = FWidget.geometry();
    g.setHeight(value);
    FWidget.setGeometry(g);
}

void TWidgetPlacement::SetPlacementMaximized()
{
    FWidget.setWindowState(FWidget.windowState() | Qt::WindowMaximized);
}

QSize TWidgetPlacement::PlacementScreenSize() const
{
    return screenOf(FWidget)->geometry().size();
}

QString GetFormPlacement(QWidget* form)
{
    if (!form)
        return QString();
    return GetFormPlacement(TWidgetPlacement(*form));
}

void SetFormPlacement(QWidget* form, const QString& value)
{
    if (!form)
        return;
    TWidgetPlacement placement(*form);
    SetFormPlacement(placement, value);
}

void LoadFormPlacementFromIni(QWidget* form, const QString& iniFile)
{
    if (!form)
        return;
    TWidgetPlacement placement(*form);
    LoadFormPlacementFromIni(placement, iniFile);
}

bool SaveFormPlacementToIni(QWidget* form, const QString& iniFile)
{
    return form && SaveFormPlacementToIni(TWidgetPlacement(*form), iniFile);
}

void LoadFormPlacement(QWidget* form)
{
    if (!form)
        return;
    TWidgetPlacement placement(*form);
    LoadFormPlacement(placement);
}

bool SaveFormPlacement(QWidget* form)
{
    return form && SaveFormPlacement(TWidgetPlacement(*form));
}
