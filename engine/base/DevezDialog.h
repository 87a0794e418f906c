#pragma once
// The progress dialog that report scripts create with CreateDevezDialog: a
// label and a bar the script drives (LabelCaption, Max, Progress), a second
// label and bar reachable by index, and a Cancel button the script polls.
// TDevezDialogState keeps the values and the rules; the window target adds
// the widgets, a batch run uses the state alone.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class IDevezDialog
{
public:
    virtual ~IDevezDialog() = default;

    // Caption of the first label.
    virtual QString LabelCaption() const = 0;
    virtual void SetLabelCaption(const QString& value) = 0;
    // Maximum of the first bar; setting it also clears Cancel.
    virtual int Max() const = 0;
    virtual void SetMax(int value) = 0;
    // Position of the first bar; a write refreshes the window at most once
    // per refresh interval.
    virtual int Progress() const = 0;
    virtual void SetProgress(int value) = 0;
    // True once the user pressed Cancel.
    virtual bool Cancel() const = 0;
    virtual void SetCancel(bool value) = 0;

    // Labels and bars by index (0 first, 1 second); any other index raises
    // "ErrorLabelCaption" (labels) or "ErrorActiveBar" (bars).
    virtual QString LabelCaptions(int index) const = 0;
    virtual void SetLabelCaptions(int index, const QString& value) = 0;
    virtual bool LabelVisible(int index) const = 0;
    virtual void SetLabelVisible(int index, bool value) = 0;
    virtual int BarMax(int index) const = 0;
    virtual void SetBarMax(int index, int value) = 0;
    virtual int BarPosition(int index) const = 0;
    virtual void SetBarPosition(int index, int value) = 0;
    virtual bool BarVisible(int index) const = 0;
    virtual void SetBarVisible(int index, bool value) = 0;

    // Milliseconds between refreshes while Progress is written (0: never).
    virtual int RefreshInterval() const = 0;
    virtual void SetRefreshInterval(int value) = 0;
};

class TDevezDialogState : public IDevezDialog
{
public:
    // Designed geometry of the upper panel and its bars.
    static constexpr int DesignedPanelHeight = 121;
    static constexpr int DesignedBar1Top = 64;
    static constexpr int DesignedBar2Top = 88;

    TDevezDialogState();

    QString LabelCaption() const override { return FLabels[0].Caption; }
    void SetLabelCaption(const QString& value) override { SetLabelCaptions(0, value); }
    int Max() const override { return FBars[0].Max; }
    void SetMax(int value) override;
    int Progress() const override { return FBars[0].Position; }
    void SetProgress(int value) override;
    bool Cancel() const override { return FCancelled; }
    void SetCancel(bool value) override { FCancelled = value; }

    QString LabelCaptions(int index) const override;
    void SetLabelCaptions(int index, const QString& value) override;
    bool LabelVisible(int index) const override;
    void SetLabelVisible(int index, bool value) override;
    int BarMax(int index) const override;
    void SetBarMax(int index, int value) override;
    int BarPosition(int index) const override;
    void SetBarPosition(int index, int value) override;
    bool BarVisible(int index) const override;
    void SetBarVisible(int index, bool value) override;

    int RefreshInterval() const override { return FRefreshInterval; }
    void SetRefreshInterval(int value) override { FRefreshInterval = value; }

    // Layout of the upper panel: its height and the tops of the two bars,
    // following which label and bars are visible.
    int PanelHeight() const { return FPanelHeight; }
    int BarTop(int index) const;
    void Layout();

    // Refreshes done so far, and the millisecond clock they are timed with
    // (tests pin it; nullptr: GetTickCount of engine/base/Timers.h).
    int RefreshCount() const { return FRefreshCount; }
    void SetClock(std::function<int64_t()> clock) { FClock = std::move(clock); }

protected:
    // Hooks for a window: a label, a bar or the layout changed; Refresh
    // processes pending events, brings the window to the front and repaints.
    virtual void LabelChanged(int index) {}
    virtual void BarChanged(int index) {}
    virtual void LayoutChanged() {}
    virtual void Refresh() {}

private:
    struct Label
    {
        QString Caption;
        bool Visible = true;
    };
    struct Bar
    {
        int Max = 100;
        int Position = 0;
        bool Visible = true;
        int Top = 0;
    };
    Label FLabels[2];
    Bar FBars[2];
    bool FCancelled = false;
    int FRefreshInterval = 0;
    int64_t FLastRefresh = 0;
    bool FRefreshed = false;
    int FRefreshCount = 0;
    int FPanelHeight = DesignedPanelHeight;
    std::function<int64_t()> FClock;

    static void CheckLabel(int index);
    static void CheckBar(int index);
};

// A progress dialog without a window (batch runs, no display).
class TDevezHeadlessDialog final : public TDevezDialogState
{
};

// Makes the window version of the dialog (installed by the window target).
using TDevezDialogFactory = std::function<std::unique_ptr<IDevezDialog>()>;
void SetDevezDialogFactory(TDevezDialogFactory factory);

// A new progress dialog with a 300 ms refresh interval: the installed
// window version, shown at once, when somebody can see it; else a headless one.
std::unique_ptr<IDevezDialog> CreateDevezDialog();
