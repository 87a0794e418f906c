#include "engine/widgets/DevezDialogWidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(TDevezDialogWidgetTest, CancelButtonSetsCancelAndMaxClearsIt)
{
    TDevezDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Vozod...");
    EXPECT_EQ(dialog.CancelButton()->text(), QString::fromUtf8("&Prekliči"));
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.Cancel());
    EXPECT_TRUE(dialog.isVisible());   // the script decides when to stop
    dialog.SetMax(10);
    EXPECT_FALSE(dialog.Cancel());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.Cancel());
    EXPECT_TRUE(dialog.isVisible());
}

TEST(TDevezDialogWidgetTest, WidgetsFollowTheValuesAndTheLayout)
{
    TDevezDialog dialog;
    dialog.show();
    dialog.SetLabelCaption("Record 5");
    dialog.SetMax(20);
    dialog.SetProgress(5);
    EXPECT_EQ(dialog.Label(0)->text(), "Record 5");
    EXPECT_EQ(dialog.ProgressBar(0)->maximum(), 20);
    EXPECT_EQ(dialog.ProgressBar(0)->value(), 5);
    EXPECT_FALSE(dialog.ProgressBar(1)->isVisible());
    EXPECT_EQ(dialog.ProgressBar(0)->geometry(), QRect(8, 64, 393, 17));
    EXPECT_EQ(dialog.height(), 121 - 32 + TDevezDialog::ButtonPanelHeight);

    dialog.SetBarVisible(1, true);
    dialog.SetLabelVisible(0, false);
    EXPECT_TRUE(dialog.ProgressBar(1)->isVisible());
    EXPECT_FALSE(dialog.Label(0)->isVisible());
    EXPECT_EQ(dialog.ProgressBar(0)->geometry().top(), 11);
    EXPECT_EQ(dialog.ProgressBar(1)->geometry().top(), 43);
    EXPECT_EQ(dialog.LabelPanel()->height(), 121 - 48);
    EXPECT_EQ(dialog.height(), 121 - 48 + TDevezDialog::ButtonPanelHeight);
}

} // namespace
