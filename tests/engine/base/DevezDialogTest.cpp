#include "engine/base/DevezDialog.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(DevezDialogTest, MaxClearsCancelAndBarsStayInRange)
{
    TDevezHeadlessDialog dialog;
    dialog.SetCancel(true);   // the user pressed Cancel
    EXPECT_TRUE(dialog.Cancel());
    dialog.SetMax(50);
    EXPECT_FALSE(dialog.Cancel());
    EXPECT_EQ(dialog.Max(), 50);
    dialog.SetProgress(70);
    EXPECT_EQ(dialog.Progress(), 50);
    dialog.SetLabelCaption("Record 1");
    EXPECT_EQ(dialog.LabelCaptions(0), "Record 1");
    dialog.SetLabelCaptions(1, "second");
    EXPECT_EQ(dialog.LabelCaptions(1), "second");
    dialog.SetBarPosition(1, 7);
    EXPECT_EQ(dialog.BarPosition(1), 7);
    EXPECT_EQ(dialog.Progress(), 50);
}

TEST(DevezDialogTest, IndexesOtherThanZeroAndOneRaise)
{
    TDevezHeadlessDialog dialog;
    const auto message = [](auto&& call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(message([&] { dialog.SetLabelCaptions(2, "x"); }), "ErrorLabelCaption");
    EXPECT_EQ(message([&] { (void)dialog.LabelCaptions(-1); }), "ErrorLabelCaption");
    EXPECT_EQ(message([&] { dialog.SetBarMax(2, 1); }), "ErrorActiveBar");
    EXPECT_EQ(message([&] { (void)dialog.BarVisible(5); }), "ErrorActiveBar");
}

TEST(DevezDialogTest, ProgressRefreshesAtMostOncePerInterval)
{
    TDevezHeadlessDialog dialog;
    int64_t now = 10'000;
    dialog.SetClock([&] { return now; });
    dialog.SetRefreshInterval(300);
    dialog.SetProgress(1);
    EXPECT_EQ(dialog.RefreshCount(), 1);
    now += 100;
    dialog.SetProgress(2);
    now += 200;   // exactly 300 ms: not yet "more than"
    dialog.SetProgress(3);
    EXPECT_EQ(dialog.RefreshCount(), 1);
    now += 1;
    dialog.SetProgress(4);
    EXPECT_EQ(dialog.RefreshCount(), 2);

    dialog.SetRefreshInterval(0);   // never
    now += 10'000;
    dialog.SetProgress(5);
    EXPECT_EQ(dialog.RefreshCount(), 2);
}

TEST(DevezDialogTest, LayoutFollowsTheVisibleLabelAndBars)
{
    TDevezHeadlessDialog dialog;
    // Designed: both labels and the first bar; the second bar hidden.
    EXPECT_EQ(dialog.PanelHeight(), 121 - 32);
    EXPECT_EQ(dialog.BarTop(0), 64);
    dialog.SetBarVisible(1, true);
    EXPECT_EQ(dialog.PanelHeight(), 121);
    dialog.SetLabelVisible(0, false);
    EXPECT_EQ(dialog.PanelHeight(), 121 - 48);
    EXPECT_EQ(dialog.BarTop(0), 11);
    EXPECT_EQ(dialog.BarTop(1), 43);
    dialog.SetLabelVisible(0, true);
    EXPECT_EQ(dialog.BarTop(0), 59);
    EXPECT_EQ(dialog.BarTop(1), 91);
}

TEST(DevezDialogTest, CreateDevezDialogIsHeadlessWhenNobodyCanSeeIt)
{
    bool factoryCalled = false;
    SetDevezDialogFactory([&] {
        factoryCalled = true;
        return std::unique_ptr<IDevezDialog>();
    });
    auto dialog = CreateDevezDialog();   // offscreen: no display
    SetDevezDialogFactory(nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(factoryCalled);
    EXPECT_NE(dynamic_cast<TDevezHeadlessDialog*>(dialog.get()), nullptr);
    EXPECT_EQ(dialog->RefreshInterval(), 300);
    EXPECT_TRUE(dialog->LabelVisible(0));
    EXPECT_TRUE(dialog->BarVisible(0));
    EXPECT_FALSE(dialog->BarVisible(1));
}

} // namespace
