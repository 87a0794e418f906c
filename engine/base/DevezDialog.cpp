/*
 * Holds the state of a progress dialog with two labels and two bars. Setters check the index, keep
 * each bar's position within 0..Max, and report changes through LabelChanged, BarChanged and
 * LayoutChanged. A change of visibility also reruns Layout, which moves the bars and recomputes
 * the panel height. CreateDevezDialog builds the registered dialog when a display is present, and
 * a headless one otherwise.
 */
#include "engine/base/DevezDialog.h"

#include "engine/base/RunMode.h"
#include "engine/base/Timers.h"
#include "platform/core/Exceptions.h"


#include <algorithm>

namespace {

TDevezDialogFactory& factorySlot()
{
    // A function-local static is built on first use, so registering a factory does not depend on
    // the order of static initialisation.
    static TDevezDialogFactory factory;
    return factory;
}

} // namespace

TDevezDialogState::TDevezDialogState()
{
    // Only the first bar shows until a caller makes the second one visible.
    FBars[1].Visible = false;
    FBars[0].Top = DesignedBar1Top;
    FBars[1].Top = DesignedBar2Top;
    Layout();
}

void TDevezDialogState::CheckLabel(int index)
{
    if (index != 0 && index != 1)
        throw Exception(QStringLiteral("ErrorLabelCaption"));
}

void TDevezDialogState::CheckBar(int index)
{
    if (index != 0 && index != 1)
        throw Exception(QStringLiteral("ErrorActiveBar"));
}

void TDevezDialogState::SetMax(int value)
{
    SetBarMax(0, value);
    // A new maximum starts a new run, so an earlier cancel is cleared.
    FCancelled = false;
}

void TDevezDialogState::SetProgress(int value)
{
    SetBarPosition(0, value);
    // An interval of 0 turns refreshing off. Otherwise the first call refreshes, and later ones
    // only when more than the interval has passed: with 300 and a refresh at 1000, a call at 1300
    // waits and one at 1301 refreshes.
    if (FRefreshInterval == 0)
        return;
    const int64_t now = FClock ? FClock() : GetTickCount();
    if (!FRefreshed || now - FLastRefresh > FRefreshInterval) {
        Refresh();
        ++FRefreshCount;
        FRefreshed = true;
        FLastRefresh = now;
    }
}

QString TDevezDialogState::LabelCaptions(int index) const
{
    CheckLabel(index);
    return FLabels[index].Caption;
}

void TDevezDialogState::SetLabelCaptions(int index, const QString& value)
{
    CheckLabel(index);
    FLabels[index].Caption = value;
    LabelChanged(index);
}

bool TDevezDialogState::LabelVisible(int index) const
{
    CheckLabel(index);
    return FLabels[index].Visible;
}

void TDevezDialogState::SetLabelVisible(int index, bool value)
{
    CheckLabel(index);
    FLabels[index].Visible = value;
    LabelChanged(index);
    Layout();
}

int TDevezDialogState::BarMax(int index) const
{
    CheckBar(index);
    return FBars[index].Max;
}

void TDevezDialogState::SetBarMax(int index, int value)
{
    CheckBar(index);
    Bar& bar = FBars[index];
    bar.Max = std::max(0, value);
    // Example: with Max 100 and position 80, a new Max of 50 moves the position to 50; a negative
    // Max becomes 0.
    bar.Position = std::min(bar.Position, bar.Max);
    BarChanged(index);
}

int TDevezDialogState::BarPosition(int index) const
{
    CheckBar(index);
    return FBars[index].Position;
}

void TDevezDialogState::SetBarPosition(int index, int value)
{
    CheckBar(index);
    Bar& bar = FBars[index];
    // A bar's position stays within 0..Max.
    bar.Position = std::clamp(value, 0, bar.Max);
    BarChanged(index);
}

bool TDevezDialogState::BarVisible(int index) const
{
    CheckBar(index);
    return FBars[index].Visible;
}

void TDevezDialogState::SetBarVisible(int index, bool value)
{
    CheckBar(index);
    FBars[index].Visible = value;
    BarChanged(index);
    Layout();
}

int TDevezDialogState::BarTop(int index) const
{
    CheckBar(index);
    return FBars[index].Top;
}

void TDevezDialogState::Layout()
{
    int height = DesignedPanelHeight;
    if (!FLabels[0].Visible) {
        // Without the first label the bars move up into its place.
        FBars[0].Top = 11;
        FBars[1].Top = 43;
        height -= 48;
    } else if (FBars[0].Top == 11) {
        FBars[0].Top = 59;
        FBars[1].Top = 91;
    }
    // Example: with the first label and the second bar hidden, the height is DesignedPanelHeight
    // minus 48 minus 32.
    for (const Bar& bar : FBars)
        if (!bar.Visible)
            height -= 32;
    FPanelHeight = height;
    LayoutChanged();
}

void SetDevezDialogFactory(TDevezDialogFactory factory)
{
    factorySlot() = std::move(factory);
}

std::unique_ptr<IDevezDialog> CreateDevezDialog()
{
    std::unique_ptr<IDevezDialog> dialog;
    // The headless dialog is used when there is no factory or no display, and also when the
    // factory returns nothing.
    if (factorySlot() && HasInteractiveDisplay())
        dialog = factorySlot()();
    if (!dialog)
        dialog = std::make_unique<TDevezHeadlessDialog>();
    // Each dialog gets the same refresh interval, whichever kind was built.
    dialog->SetRefreshInterval(300);
    return dialog;
}
