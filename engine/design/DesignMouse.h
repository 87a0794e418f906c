#pragma once
// The mouse rules of the report objects at design time, as calls that take
// the button, the modifiers and the positions of a mouse event, so that the
// design surface forwards its widgets' events here and tests call them
// without widgets. Every call does nothing while ReportDesigner is nullptr.

#include <QPoint>
#include <Qt>

class TControl;

struct TDesignMouseEvent
{
    Qt::MouseButton Button = Qt::NoButton;   // the button that changed (press, release)
    Qt::MouseButtons Buttons;                // the buttons held
    Qt::KeyboardModifiers Modifiers;
    bool DoubleClick = false;
    QPoint Pos;          // in the control's client pixels
    QPoint SurfacePos;   // on the design surface (the event's global position)
};

// Mouse down on a page, band or printable object. A plain left press on a
// selected object keeps the selection and drags all of it.
void DesignMouseDown(TControl& control, const TDesignMouseEvent& event);
// Mouse move on a band or printable object (a page's moves are ignored).
void DesignMouseMove(TControl& control, const TDesignMouseEvent& event);
// Mouse up on a page, band or printable object.
void DesignMouseUp(TControl& control, const TDesignMouseEvent& event);
// A context-menu request on a printable object.
void DesignContextMenu(TControl& control, const QPoint& surfacePos);
// The control's window position changed (it moved, or a parent scrolled).
void DesignControlMoved(TControl& control);

// True for the containers a click creates the palette class in: the page,
// bands, and printable objects that hold other objects (frames).
bool AcceptsChildControls(const TControl& control);

// The collapse button of a band: x from Width - 20 to Width - 5 and y from
// 6 to 21, both inclusive.
bool InBandCollapseButton(const TControl& band, const QPoint& pos);
