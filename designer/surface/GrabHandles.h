#pragma once
// Grab handles: eight 6x6 squares around a selected control with which it
// is resized. TvxGrabHandles frames one widget (the view of a report object,
// or a control of a designed form); its handles are child widgets of the
// framed widget's window, kept on the framed widget's corners and edge
// middles, and sent far out of sight (-10000, -10000) when their point lies
// outside the visible part of the framed widget's parents.
//
// A drag on a handle moves the edges of that handle (see kHandleEdges) with
// the mouse; the framed widget's parent shows the new rectangle as drag
// feedback and the widget takes it when the button is released. The mouse
// point is kept inside the visible part of the parent. Points are global
// (taken from the mouse events).

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class TvxDragOverlay;
class TvxGrabHandles;

// States of a handle set.
enum TGrabHandlesState : int { ghsNormal = 0, ghsCorners = 1, ghsHidden = 2 };

class TvxGrabHandle : public QWidget
{
    Q_OBJECT

public:
    TvxGrabHandle(TvxGrabHandles* owner, int index, QWidget* parent);

    int Index() const { return FIndex; }
    // Only an active handle shows its resize cursor and starts a drag.
    bool Active() const { return FActive; }
    void SetActive(bool value);

    static constexpr int kSize = 6;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TvxGrabHandles* FOwner;
    int FIndex;
    bool FActive = true;
};

class TvxGrabHandles
{
public:
    explicit TvxGrabHandles(QWidget* control);
    virtual ~TvxGrabHandles();
    TvxGrabHandles(const TvxGrabHandles&) = delete;
    TvxGrabHandles& operator=(const TvxGrabHandles&) = delete;

    QWidget* Control() const { return FControl; }
    TvxGrabHandle* Handle(int index) const { return FHandles.at(size_t(index)); }

    int State() const { return FState; }
    void SetState(int state);
    // Positions are kept up only while enabled.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    bool ShowSizeHint() const { return FShowSizeHint; }
    void SetShowSizeHint(bool value) { FShowSizeHint = value; }
    bool Dragging() const { return FDragging; }

    // Places the eight handles on the control.
    void UpdatePositions();
    // The control's bounds in its parent's coordinates.
    QRect GetControlRect() const;
    // The point of a handle on the control (control coordinates).
    QPoint HandlePoint(int index) const;

    // The resize drag, called by the handles with global points.
    virtual void HandleMouseDown(TvxGrabHandle* handle);
    virtual void HandleMouseMove(TvxGrabHandle* handle, QPoint globalPos);
    virtual void HandleMouseUp(TvxGrabHandle* handle, QPoint globalPos);

    // The rectangle of the drag so far, normalised, in global coordinates.
    QRect DragRect() const;

protected:
    // The point a drag goes on with: kept inside the visible part of the
    // control's parent. Subclasses add their snapping.
    virtual QPoint AdjustDragPoint(QPoint globalPos) const;
    // Gives the control its new bounds (in its parent's coordinates).
    virtual void ApplyBounds(const QRect& bounds);

private:
    QPointer<QWidget> FControl;
    std::array<TvxGrabHandle*, 8> FHandles{};
    bool FEnabled = true;
    int FState = ghsNormal;
    int FSavedState = ghsNormal;
    bool FShowSizeHint = false;
    bool FDragging = false;
    int FDragIndex = -1;
    // The dragged edges, global: the top-left corner and the corner past
    // the bottom-right pixel; they may cross while dragging.
    QPoint FTopLeft;
    QPoint FBottomRight;
    QRect FConfine;
    QPointer<TvxDragOverlay> FOverlay;
    std::unique_ptr<QLabel> FHint;

    // Whether a handle is shown in the current state.
    bool Shown(int index) const;
    void ShowDragRect();
    void ShowHint(const QRect& rect, QPoint globalPos);
    void HideHint();
};

// Which edges a handle moves: bit 0 left, 1 top, 2 right, 3 bottom.
extern const int kHandleEdges[8];
