#pragma once
// TvxrDesignSurface: the widget on the design window's scroll box that
// shows one report page with its bands and objects as control views. It
// keeps the views by control, so the designer finds the widget of a
// control, and aligns the bands of a container whenever they change.

#include <QHash>
#include <QWidget>

class TControl;
class TvxrControlView;
class TvxrPage;

class TvxrDesignSurface : public QWidget
{
    Q_OBJECT

public:
    explicit TvxrDesignSurface(QWidget* parent = nullptr);
    ~TvxrDesignSurface() override;

    // Shows page at (0, 0) (nullptr: nothing). The page is not owned.
    void SetPage(TvxrPage* page);
    TvxrPage* Page() const;
    // The view of a control shown on the surface; nullptr when none.
    TvxrControlView* ViewOf(const TControl* control) const;
    int ViewCount() const { return int(FViews.size()); }
    // Repaints every view (after an edit that a control does not report).
    void RepaintViews();

    QSize sizeHint() const override;

protected:
    // Scrolling moves the surface: the handles follow, as after a move of
    // the page.
    void moveEvent(QMoveEvent* event) override;

private:
    friend class TvxrControlView;
    TvxrControlView* FPageView = nullptr;
    QHash<const TControl*, TvxrControlView*> FViews;

    void Register(TvxrControlView* view);
    void Unregister(const TControl* control, TvxrControlView* view);
    void PageResized();
};
