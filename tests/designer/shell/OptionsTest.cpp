// The options dialog: it shows the stored grid settings, OK writes them and
// the designer takes them at once (and after a restart); Cancel writes
// nothing.

#include "tests/designer/shell/ShellRig.h"

#include "designer/shell/OptionsForm.h"
#include "designer/surface/ReportDesigner.h"
#include "engine/base/FileUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

// Everything runs inside one block so the rig, and with it the designer and the running dialogs,
// is torn down before the test ends, while the ini path stays readable.
TEST(OptionsDialog, OkWritesTheGridAndTheDesignerTakesIt)
{
    // The ini path is kept so the test can read what OK actually stored on disk, not only what the
    // designer now shows.
    QString ini;
    {
        ShellRig rig;
        ini = rig.Form().GetIniFileName();
        // The starting point is a grid step of 8 with snapping off; the later expectations of 20,
        // 7 and "1" are all measured from these values.
        EXPECT_EQ(rig.Form().Designer()->GridX(), 8);
        EXPECT_FALSE(rig.Form().Designer()->SnapToGrid());
        // The handler is registered before the action is triggered: it runs on the dialog that the
        // trigger opens, and it drives that dialog to OK.
        rig.Runner().Expect<TOptionsForm>([](TOptionsForm& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Designer options"));
            d.show();   // a fixed dialog, at its layout's size
            // After show the dialog still has its layout's preferred size, so nothing has
            // stretched it.
            EXPECT_EQ(d.size(), d.sizeHint());
            EXPECT_FALSE(d.eSnapToGrid()->isChecked());
            EXPECT_EQ(d.udX()->value(), 8);
            // Both boxes start unchecked, so one click each leaves them checked, which is why the
            // ini later holds "1" for SnapToGrid and for DisplayGrid.
            QTest::mouseClick(d.eSnapToGrid(), Qt::LeftButton);
            QTest::mouseClick(d.eDisplayGrid(), Qt::LeftButton);
            d.udX()->setFocus();
            // Twenty Up presses from 8 would reach 28, but the spin box stops at its maximum of
            // 20, which is the GridX the designer reports afterwards.
            for (int i = 0; i < 20; ++i)
                QTest::keyClick(d.udX(), Qt::Key_Up);   // stops at 20
            // One Down press moves GridY from 8 to 7.
            QTest::keyClick(d.udY(), Qt::Key_Down);
            QTest::mouseClick(d.Buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        rig.Form().acSettings->trigger();
        // No pending handlers means the registered handler was used, so the dialog really opened
        // and was driven.
        EXPECT_EQ(rig.Runner().PendingHandlers(), 0);
        EXPECT_EQ(rig.Form().Designer()->GridX(), 20);
        EXPECT_EQ(rig.Form().Designer()->GridY(), 7);
        EXPECT_TRUE(rig.Form().Designer()->SnapToGrid());
        EXPECT_EQ(IniReadString(ini, QStringLiteral("Settings"), QStringLiteral("SnapToGrid"), QString()),
                  QStringLiteral("1"));
        EXPECT_EQ(IniReadString(ini, QStringLiteral("Settings"), QStringLiteral("DisplayGrid"), QString()),
                  QStringLiteral("1"));

        // Cancel leaves the file alone.
        rig.Runner().Expect<TOptionsForm>([](TOptionsForm& d) {
            // The reopened dialog starts from the saved 20, not from the original 8.
            EXPECT_EQ(d.udX()->value(), 20);
            QTest::mouseClick(d.eSnapToGrid(), Qt::LeftButton);
            // Snap is toggled off and then the dialog is rejected, so the stored "1" must survive
            // unchanged.
            d.reject();
        });
        rig.Form().acSettings->trigger();
        EXPECT_EQ(IniReadString(ini, QStringLiteral("Settings"), QStringLiteral("SnapToGrid"), QString()),
                  QStringLiteral("1"));
        // The settings live in the user's own folder.
        EXPECT_TRUE(ini.contains(QStringLiteral("/LumariReports/")));
    }
}

TEST(OptionsDialog, StoredValuesOutsideTheRangeAreClamped)
{
    TPrivateSettings settings;
    const QString ini = settings.Folder() + QStringLiteral("/o.ini");
    // Both stored values lie outside the spin boxes' ranges: 99 is above the maximum of 20 and 0
    // is below the minimum.
    IniWriteInteger(ini, QStringLiteral("Settings"), QStringLiteral("GridX"), 99);
    IniWriteInteger(ini, QStringLiteral("Settings"), QStringLiteral("GridY"), 0);
    TOptionsForm form(ini);
    form.show();
    // The stored values are clamped on load rather than rejected: 99 becomes 20 for X and 0
    // becomes 2 for Y.
    EXPECT_EQ(form.udX()->value(), 20);
    EXPECT_EQ(form.udY()->value(), 2);
    form.close();
}
