#include "engine/base/MessageBox.h"
#include "engine/base/RunMode.h"

#include "platform/core/Exceptions.h"

#include <QStringList>

#include <deque>
#include <gtest/gtest.h>

namespace {

// Answers with the queued results and records what it was asked to show.
class ScriptedPresenter : public IMessagePresenter
{
public:
    struct Shown
    {
        QString text, caption;
        int buttons, icon;
    };
    std::deque<TModalResult> answers;
    std::vector<Shown> shown;

    TModalResult ShowMessage(const QString& text, const QString& caption, int buttons, int icon) override
    {
        shown.push_back({text, caption, buttons, icon});
        const TModalResult r = answers.empty() ? mrNone : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return r;
    }
};

TEST(MessageBoxTest, HelpersShowTheirCaptionButtonsAndIconAndMapResults)
{
    ScriptedPresenter presenter;
    MessagePresenterScope scope(&presenter);
    presenter.answers = {mrOk, mrOk, mrOk, mrCancel, mrOk, mrNo, mrYes, mrCancel, mrNo};

    ErrorMsg("e");
    InfoMsg("i");
    WarningMsg("w");
    EXPECT_FALSE(OkCancelMsg("q1"));
    EXPECT_TRUE(OkCancelMsg("q2"));
    EXPECT_FALSE(YesNoMsg("q3"));
    EXPECT_TRUE(YesNoMsg("q4"));
    EXPECT_EQ(YesNoCancelMsg("q5"), mrCancel);
    EXPECT_EQ(YesNoCancelMsg("q6"), mrNo);

    ASSERT_EQ(presenter.shown.size(), 9u);
    const struct { const char* caption; int buttons; int icon; } expected[] = {
        {"Error", mbsOk, miError}, {"Info", mbsOk, miInformation}, {"Warning", mbsOk, miWarning},
        {"Question", mbsOkCancel, miQuestion}, {"Question", mbsOkCancel, miQuestion},
        {"Question", mbsYesNo, miQuestion}, {"Question", mbsYesNo, miQuestion},
        {"Question", mbsYesNoCancel, miQuestion}, {"Question", mbsYesNoCancel, miQuestion},
    };
    for (size_t i = 0; i < presenter.shown.size(); ++i) {
        EXPECT_EQ(presenter.shown[i].caption, expected[i].caption) << i;
        EXPECT_EQ(presenter.shown[i].buttons, expected[i].buttons) << i;
        EXPECT_EQ(presenter.shown[i].icon, expected[i].icon) << i;
    }
    EXPECT_EQ(presenter.shown[0].text, "e");
}

TEST(MessageBoxTest, AbortMsgShowsTheErrorThenAbortsSilently)
{
    ScriptedPresenter presenter;
    MessagePresenterScope scope(&presenter);
    EXPECT_THROW(AbortMsg("Can't find variable with name X"), EAbort);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].caption, "Error");
}

TEST(MessageBoxTest, ButtonSetsAndTheirDefaultAndEscapeResults)
{
    const auto captions = [](int set) {
        QStringList out;
        for (const TMessageButton& b : MessageButtons(set))
            out << b.Caption;
        return out;
    };
    EXPECT_EQ(captions(mbsOk), QStringList({"&OK"}));
    EXPECT_EQ(captions(mbsOkCancel), QStringList({"&OK", "&Cancel"}));
    EXPECT_EQ(captions(mbsYesNoCancelAll), QStringList({"&Yes", "&No", "&Cancel", "&All"}));
    EXPECT_EQ(captions(99), QStringList({"&OK"}));

    const struct { int set; TModalResult enter, esc; } cases[] = {
        {mbsOk, mrOk, mrOk}, {mbsOkCancel, mrOk, mrCancel}, {mbsYesNo, mrYes, mrNo},
        {mbsYesNoCancel, mrYes, mrCancel}, {mbsYesNoCancelAll, mrYes, mrCancel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultMessageResult(c.set), c.enter) << c.set;
        EXPECT_EQ(EscapeMessageResult(c.set), c.esc) << c.set;
    }
}

TEST(MessageBoxTest, WithoutAPresenterTheMessageGoesToStandardErrorAndTheDefaultAnswers)
{
    EXPECT_FALSE(HasInteractiveDisplay());   // tests run offscreen
    testing::internal::CaptureStderr();
    const bool yes = YesNoMsg("Report was changed. Save changes?");
    const TModalResult r = ShowMessageBox("Second", "Caption", mbsOkCancel, miWarning);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(yes);
    EXPECT_EQ(r, mrOk);
    EXPECT_EQ(err, "Question: Report was changed. Save changes?\nCaption: Second\n");
}

} // namespace
