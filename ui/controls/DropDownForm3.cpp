/*
 * Implements the single popup window used by drop-down editors. CreateDropDownForm closes any open
 * popup, makes a new frameless tool-tip window and installs it as an application-wide event
 * filter; ShowDropDownForm anchors, sizes and places it before showing. While it is open the
 * filter sees every press and key in the application. A left press outside closes it. Presses and
 * keys inside go to OnMouseMessage and OnKeyMessage. Esc, the application losing activity or the
 * owner's window hiding also close it. Close runs once, clears the global pointer, calls OnClose
 * and deletes the popup later.
 */
#include "ui/controls/DropDownForm3.h"

#include "engine/base/ExceptionBoundary.h"
#include "platform/graphics/Graphics.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// The one popup of the process.
TDropDownForm3* gDropDownForm = nullptr;

bool IsPress(QEvent::Type type)
{
    // Double clicks count as presses, in both the client and the non-client area.
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
        || type == QEvent::NonClientAreaMouseButtonPress || type == QEvent::NonClientAreaMouseButtonDblClick;
}

bool IsRelease(QEvent::Type type)
{
    return type == QEvent::MouseButtonRelease || type == QEvent::NonClientAreaMouseButtonRelease;
}

bool IsAncestorObject(const QObject* ancestor, const QObject* child)
{
    // The search starts at child's parent, so an object is not its own ancestor.
    for (const QObject* o = child ? child->parent() : nullptr; o; o = o->parent())
        if (o == ancestor)
            return true;
    return false;
}

} // namespace

TDropDownForm3::TDropDownForm3()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("DropDownForm3"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorToQColor(clBtnFace));
    setPalette(palette);
    setAutoFillBackground(true);
    // Content goes on FClient, inset by BorderWidth so the frame drawn in paintEvent stays
    // visible; an empty popup is only its border.
    FClient = new QWidget(this);
    FClient->move(BorderWidth, BorderWidth);
    resize(2 * BorderWidth, 2 * BorderWidth);
}

TDropDownForm3::~TDropDownForm3()
{
    // Repeats Close's unhooking for a popup that is deleted without Close.
    if (qApp)
        qApp->removeEventFilter(this);
    if (gDropDownForm == this)
        gDropDownForm = nullptr;
}

void TDropDownForm3::SetOwnerEdit(QWidget* owner)
{
    if (FOwnerEdit)
        disconnect(FOwnerEdit, &QObject::destroyed, this, nullptr);
    FOwnerEdit = owner;
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { Close(); });
}

void TDropDownForm3::SetAutoSize(bool value)
{
    FAutoSize = value;
    if (value)
        UpdateAutoSize();
}

void TDropDownForm3::UpdateAutoSize()
{
    const QRect children = FClient->childrenRect();
    // With no child area the sizes stay. Example: a children rect at (4, 4) sized 100 x 50 gives a
    // 104 x 54 client and adds twice BorderWidth for the popup.
    if (children.isNull())
        return;
    const QSize client(children.x() + children.width(), children.y() + children.height());
    FClient->resize(client);
    resize(client.width() + 2 * BorderWidth, client.height() + 2 * BorderWidth);
}

void TDropDownForm3::Close()
{
    // The body runs only once; a later call, even from inside OnClose, returns here.
    if (FClosing)
        return;
    FClosing = true;
    // The filter goes first and the pointer is cleared, so IsDropDownFormOpen is already false
    // while OnClose runs.
    qApp->removeEventFilter(this);
    if (gDropDownForm == this)
        gDropDownForm = nullptr;
    hide();
    if (OnClose) {
        // OnClose is moved out, so it is empty before it is called and cannot run twice.
        auto onClose = std::move(OnClose);
        Guarded(onClose);
    }
    // The event that closed the popup may still be on its way to one of
    // the popup's own widgets.
    deleteLater();
}

void TDropDownForm3::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(ColorToQColor(clWindowFrame));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool TDropDownForm3::Contains(const QPoint& globalPos) const
{
    // A hidden popup contains no point, so every press counts as outside.
    return isVisible() && geometry().contains(globalPos);
}

void TDropDownForm3::KeepFocus()
{
    // Puts the focus back on the widget remembered at show or after the last handled press.
    if (FFocus && QApplication::focusWidget() != FFocus)
        FFocus->setFocus(Qt::OtherFocusReason);
}

bool TDropDownForm3::eventFilter(QObject* watched, QEvent* event)
{
    // Once closing has begun, every event passes untouched.
    if (FClosing)
        return false;
    bool filtered = false;
    // filtered stays false if the filtering throws, and the event goes through.
    Guarded([&] { filtered = FilterEvent(watched, event); });
    return filtered;
}

bool TDropDownForm3::FilterEvent(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (IsPress(type))
        return FilterMouse(receiver, event);
    if (IsRelease(type)) {
        // Any release resets the mark, so a later press is never taken for the one already
        // handled.
        FLastMouse = {};
        return false;
    }
    switch (type) {
    case QEvent::KeyPress:
        return FilterKey(receiver, event);
    case QEvent::ShortcutOverride:
        // Esc belongs to the popup: no shortcut of the window may take it.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::ApplicationDeactivate:
        // Only the copy sent to the application object counts.
        if (receiver == qApp)
            Close();
        return false;
    case QEvent::ApplicationStateChange:
        if (receiver == qApp && QGuiApplication::applicationState() != Qt::ApplicationActive)
            Close();
        return false;
    case QEvent::Hide:
        if (FOwnerWindow && receiver == FOwnerWindow)
            Close();
        return false;
    default:
        return false;
    }
}

bool TDropDownForm3::FilterMouse(QObject* receiver, QEvent* event)
{
    // One press can reach the filter more than once, for the window and then for widgets. The mark
    // of type, timestamp and position lets these repeats pass untouched.
    if (!receiver->isWidgetType() && !receiver->isWindowType())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const TMouseMark mark{event->type(), mouse->timestamp(), mouse->globalPosition()};
    if (mark == FLastMouse)
        return false;   // this press was seen already and let through
    FLastMouse = mark;

    const Qt::MouseButton button = mouse->button();
    // Right and middle presses are swallowed everywhere, inside or outside, and the popup stays
    // open.
    if (button == Qt::RightButton || button == Qt::MiddleButton) {
        KeepFocus();
        event->accept();
        return true;
    }
    if (button != Qt::LeftButton)
        return false;

    const QPoint global = mouse->globalPosition().toPoint();
    // A left press outside is swallowed, so it only closes the popup and does not act on the
    // control under it.
    if (!Contains(global)) {
        KeepFocus();
        event->accept();
        Close();
        return true;
    }
    KeepFocus();
    TDropDownMessage message;
    message.Type = event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::NonClientAreaMouseButtonDblClick
                       ? QEvent::MouseButtonDblClick
                       : QEvent::MouseButtonPress;
    message.Receiver = receiver;
    message.GlobalPos = global;
    message.Button = button;
    message.Modifiers = mouse->modifiers();
    // With no handler, a left press inside closes the popup and is swallowed; keys default the
    // other way and pass through.
    bool closeIt = true;
    bool handled = true;
    if (OnMouseMessage)
        OnMouseMessage(*this, message, closeIt, handled);
    // The remembered focus follows any focus change the handler made.
    if (QWidget* focus = QApplication::focusWidget())
        FFocus = focus;
    if (closeIt)
        Close();
    if (handled)
        event->accept();
    return handled;
}

bool TDropDownForm3::FilterKey(QObject* receiver, QEvent* event)
{
    if (!receiver->isWidgetType())
        return false;
    // A key a widget left alone travels on to its parents as the same event.
    if (event == FLastKey && FLastKeyReceiver && IsAncestorObject(receiver, FLastKeyReceiver))
        return false;
    // The event pointer and its first receiver let the same event pass as it travels on to the
    // parents.
    FLastKey = event;
    FLastKeyReceiver = receiver;

    auto* key = static_cast<QKeyEvent*>(event);
    // Esc closes the popup from any widget.
    if (key->key() == Qt::Key_Escape) {
        event->accept();
        Close();
        return true;
    }
    TDropDownMessage message;
    message.Type = QEvent::KeyPress;
    message.Receiver = receiver;
    message.Key = key->key();
    message.Text = key->text();
    message.Modifiers = key->modifiers();
    bool closeIt = false;
    bool handled = false;
    if (OnKeyMessage)
        OnKeyMessage(*this, message, closeIt, handled);
    if (closeIt)
        Close();
    if (handled)
        event->accept();
    return handled;
}

void TDropDownForm3::PrepareShow()
{
    // A child window of the owner's window: a modal dialog around the owner
    // would otherwise block the popup's mouse input.
    QWidget* anchor = FOwnerEdit ? FOwnerEdit->window() : QApplication::activeModalWidget();
    if (!anchor)
        anchor = QApplication::activeWindow();
    if (anchor && anchor != this && parentWidget() != anchor) {
        const QPoint position = pos();
        // Passing the current flags keeps it a separate frameless window, and the saved position
        // is restored after the reparenting.
        setParent(anchor, windowFlags());
        move(position);
    }
    FOwnerWindow = anchor;
    // Nothing on the popup may take the focus from the owner.
    for (QWidget* child : findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);
    // The size is settled here because the screen check below uses height().
    if (FAutoSize)
        UpdateAutoSize();

    QScreen* screen = QGuiApplication::screenAt(pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Example: a 200 high popup at y 1000 on a screen ending at 1080 moves up to y 800.
    int top = y();
    if (screen) {
        const QRect area = screen->geometry();
        if (top + height() > area.y() + area.height())
            top -= height();
    }
    move(x(), top);
    // KeepFocus returns to this widget until a handled press records another.
    FFocus = QApplication::focusWidget();
}

TDropDownForm3* CreateDropDownForm()
{
    // Close only schedules the old popup's deletion, but it is out of gDropDownForm at once.
    if (gDropDownForm)
        gDropDownForm->Close();
    auto* host = new TDropDownForm3();
    // The filter is installed at creation, before the popup is shown.
    qApp->installEventFilter(host);
    gDropDownForm = host;
    return host;
}

TDropDownForm3* DropDownForm()
{
    return gDropDownForm;
}

bool IsDropDownFormOpen()
{
    // True from creation until Close, also before ShowDropDownForm is called.
    return gDropDownForm != nullptr;
}

void ShowDropDownForm()
{
    TDropDownForm3* host = gDropDownForm;
    if (!host)
        return;
    // The reparenting and move happen while the popup is still hidden.
    host->PrepareShow();
    host->show();
}

void CloseDropDownForm()
{
    // Does nothing when no popup is open.
    if (gDropDownForm)
        gDropDownForm->Close();
}
