#pragma once
// TDropDownForm3: the one popup window in which edits and editors show their
// pickers (calendar, month list, times, allowed values, colours, fonts). It
// never takes the focus: the control that opened it keeps typing, and the
// popup sees the mouse and the keys through a filter on the application that
// lives as long as the popup:
//
//   left press or double-click inside   swallowed; OnMouseMessage decides
//                                       (CloseIt starts true, so a click
//                                       closes the popup unless the handler
//                                       says otherwise)
//   left press outside                  swallowed; the popup closes
//   right or middle press anywhere      swallowed; the popup stays
//   Esc                                 swallowed; the popup closes
//   any other key                       OnKeyMessage (CloseIt and Handled
//                                       start false); unhandled keys go on
//                                       to the focused control
//   the application loses activation    the popup closes
//
// At most one popup exists; creating a new one closes the old one. Pickers
// go on Client(), the area inside the popup's one-pixel border.
//
//     TDropDownForm3* host = CreateDropDownForm();
//     auto* list = new TvxListBox(host->Client());
//     host->SetOwnerEdit(edit);
//     host->OnMouseMessage = [list](TDropDownForm3&, TDropDownMessage& m, bool& closeIt, bool& handled) {
//         ...   // m.PosIn(list->viewport()) is the click in the list's coordinates
//     };
//     host->move(edit->mapToGlobal(QPoint(0, edit->height())));
//     ShowDropDownForm();

#include <QEvent>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// A mouse press or a key press the popup's filter passes to a handler.
struct TDropDownMessage
{
    QEvent::Type Type = QEvent::None;   // MouseButtonPress, MouseButtonDblClick, KeyPress
    QObject* Receiver = nullptr;        // the object the event was going to
    // Mouse messages
    QPoint GlobalPos;
    Qt::MouseButton Button = Qt::NoButton;
    // Key messages
    int Key = 0;
    QString Text;
    Qt::KeyboardModifiers Modifiers;

    bool IsMouse() const { return Type != QEvent::KeyPress; }
    // The press in the coordinates of a widget.
    QPoint PosIn(const QWidget* widget) const { return widget->mapFromGlobal(GlobalPos); }
};

class TDropDownForm3;
// CloseIt: the popup closes after the handler; Handled: the event is kept
// from the control it was going to.
using TDropDownMessageHandler =
    std::function<void(TDropDownForm3& sender, TDropDownMessage& message, bool& closeIt, bool& handled)>;

class TDropDownForm3 : public QWidget
{
    Q_OBJECT

public:
    ~TDropDownForm3() override;

    // The control that opened the popup (not owned). The popup closes when
    // that control is destroyed or its window hides.
    QWidget* OwnerEdit() const { return FOwnerEdit; }
    void SetOwnerEdit(QWidget* owner);
    // The control of the popup that the handlers work on (not focused: the
    // popup never takes the focus).
    QWidget* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(QWidget* control) { FActiveControl = control; }

    TDropDownMessageHandler OnMouseMessage;
    TDropDownMessageHandler OnKeyMessage;
    // Runs when the popup closes (by any path), before it is freed.
    std::function<void()> OnClose;

    // Where pickers go: the area inside the border.
    QWidget* Client() const { return FClient; }
    // With AutoSize (the default) the popup takes the size of its pickers
    // when it is shown and whenever UpdateAutoSize is called.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    void UpdateAutoSize();

    // Hides the popup at once and frees it once the current event is done;
    // the filter goes and IsDropDownFormOpen answers false from now on.
    void Close();
    bool IsClosing() const { return FClosing; }

    static constexpr int BorderWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend TDropDownForm3* CreateDropDownForm();
    friend void ShowDropDownForm();

    TDropDownForm3();

    // One mouse press reaches the filter once for the window and once for
    // each widget it passes through: the first sight decides, the rest pass.
    struct TMouseMark
    {
        QEvent::Type Type = QEvent::None;
        quint64 Timestamp = 0;
        QPointF GlobalPos;
        bool operator==(const TMouseMark&) const = default;
    };

    QWidget* FClient;
    QPointer<QWidget> FOwnerEdit;
    QPointer<QWidget> FOwnerWindow;
    QPointer<QWidget> FActiveControl;
    QPointer<QWidget> FFocus;   // the focus the popup keeps where it was
    TMouseMark FLastMouse;
    const QEvent* FLastKey = nullptr;
    QPointer<QObject> FLastKeyReceiver;
    bool FAutoSize = true;
    bool FClosing = false;

    bool FilterEvent(QObject* receiver, QEvent* event);
    bool FilterMouse(QObject* receiver, QEvent* event);
    bool FilterKey(QObject* receiver, QEvent* event);
    bool Contains(const QPoint& globalPos) const;
    void KeepFocus();
    void PrepareShow();
};

// Frees the popup there is (if any) and makes a new, hidden one; the new
// popup's filter is installed at once.
TDropDownForm3* CreateDropDownForm();
// The popup there is, or nullptr.
TDropDownForm3* DropDownForm();
bool IsDropDownFormOpen();
// Shows the popup at its position, above it when it would reach past the
// bottom of the screen, on top of every window and without activating it.
void ShowDropDownForm();
void CloseDropDownForm();
