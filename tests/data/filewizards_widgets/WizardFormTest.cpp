// The page wizard: step captions over the enabled pages, the buttons'
// texts, skipped pages, Finish on the last page and Esc as Cancel.

#include "data/filewizards_widgets/WizardForm.h"
#include "tests/data/filewizards_widgets/WizardFiles.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace wizard_form {

// A three-page wizard whose two added pages follow the one the base form supplies (the title
// counts three). It logs every page-change hook and counts Finish calls so the tests can compare
// the exact order of events.
class TThreePageWizard : public TWizardForm
{
public:
    TThreePageWizard()
    {
        setWindowTitle(QStringLiteral("Test wizard"));
        AddPage(QStringLiteral("second"));
        AddPage(QStringLiteral("third"));
    }
    // One entry per hook call, "before a>b" or "after a>b" with " back" added when moving
    // backward; pages are numbered from 1 and 0 stands for "no page yet".
    QStringList Changes;
    int Finished = 0;
    using TWizardForm::NextPage;
    using TWizardForm::PriorPage;

protected:
    void BeforePageChange(int from, int to, bool forward) override
    {
        Changes << QStringLiteral("before %1>%2%3").arg(from).arg(to).arg(forward ? "" : " back");
    }
    void AfterPageChange(int from, int to, bool forward) override
    {
        Changes << QStringLiteral("after %1>%2%3").arg(from).arg(to).arg(forward ? "" : " back");
    }
    // Counted, then passed to the base, which the first test shows accepts the dialog and hides
    // it.
    void Finish() override
    {
        ++Finished;
        TWizardForm::Finish();
    }
};

TEST(WizardForm, StepsCountTheEnabledPagesAndTheLastPageFinishes)
{
    TThreePageWizard wizard;
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Test wizard (step 1 of 3)"));
    EXPECT_FALSE(wizard.PreviousButton()->isEnabled());
    EXPECT_EQ(wizard.PreviousButton()->text(), QStringLiteral("< &Previous"));
    EXPECT_EQ(wizard.NextButton()->text(), QStringLiteral("&Next >"));
    EXPECT_EQ(wizard.CancelButton()->text(), QStringLiteral("&Cancel"));
    // Showing the wizard fires only the after-hook, from 0 to page 1, with no before-hook.
    EXPECT_EQ(wizard.Changes, QStringList{QStringLiteral("after 0>1")});

    // A disabled page is skipped both ways and not counted.
    wizard.Pages()->widget(1)->setEnabled(false);
    wizard.Changes.clear();
    // With the stack's widget 1 (page 2) disabled, Next goes from 1 to 3. The steps count only the
    // two enabled pages, and Next reads Finish because no enabled page follows.
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
    EXPECT_EQ(wizard.ActivePage(), 3);
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Test wizard (step 2 of 2)"));
    EXPECT_EQ(wizard.NextButton()->text(), QStringLiteral("&Finish"));
    EXPECT_TRUE(wizard.PreviousButton()->isEnabled());
    // Nothing enabled after the last page: the active page.
    EXPECT_EQ(wizard.NextPage(), 3);
    // Previous also skips the disabled page. PriorPage on the first page returns that page, just
    // as NextPage did on the last.
    QTest::mouseClick(wizard.PreviousButton(), Qt::LeftButton);
    EXPECT_EQ(wizard.ActivePage(), 1);
    EXPECT_EQ(wizard.PriorPage(), 1);
    EXPECT_EQ(wizard.Changes, (QStringList{QStringLiteral("before 1>3"), QStringLiteral("after 1>3"),
                                           QStringLiteral("before 3>1 back"), QStringLiteral("after 3>1 back")}));

    // Enabling the page again brings the count back to three steps.
    wizard.Pages()->widget(1)->setEnabled(true);
    // Return presses the default button, Next.
    QTest::keyClick(&wizard, Qt::Key_Return);
    EXPECT_EQ(wizard.ActivePage(), 2);
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Test wizard (step 2 of 3)"));
    // From page 2 this click only reaches page 3; the next click, on the last page, finishes.
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
    EXPECT_TRUE(wizard.isVisible());
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
    EXPECT_EQ(wizard.Finished, 1);
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_FALSE(wizard.isVisible());
}

// Runs once with Esc and once with the Cancel button, each from page 2; both reject without
// calling Finish.
TEST(WizardForm, EscAndCancelLeaveWithoutFinishing)
{
    for (const bool useEsc : {true, false}) {
        TThreePageWizard wizard;
        wizard.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
        QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
        if (useEsc)
            QTest::keyClick(&wizard, Qt::Key_Escape);
        else
            QTest::mouseClick(wizard.CancelButton(), Qt::LeftButton);
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(wizard.result(), QDialog::Rejected);
        EXPECT_EQ(wizard.Finished, 0);
    }
}

} // namespace wizard_form
