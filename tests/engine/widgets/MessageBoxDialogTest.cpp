#include "engine/widgets/MessageBoxDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

int twoThirdsOfScreen()
{
    return (QGuiApplication::primaryScreen()->geometry().height() / 3) * 2;
}

TEST(TvxMessageBoxTest, TallTextIsShownInAScrollingMemoOfTwoThirdsOfTheScreen)
{
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("Line %1 of a very long report error").arg(i);
    auto box = CreateMessageBox(lines.join(u'\n'), "Error", mbsOk, miError);
    box->PlaceText();
    EXPECT_EQ(box->TextView()->height(), twoThirdsOfScreen());
    EXPECT_EQ(box->TextView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(box->height(), TvxMessageBox::ButtonPanelHeight + twoThirdsOfScreen() + 50);
    EXPECT_EQ(box->width(), TvxMessageBox::FormClientWidth);
    EXPECT_EQ(box->TextView()->toPlainText(), lines.join(u'\n'));
    EXPECT_TRUE(box->TextView()->isReadOnly());
    EXPECT_TRUE(box->IconImage(miError)->isVisibleTo(box.get()));
    EXPECT_FALSE(box->IconImage(miQuestion)->isVisibleTo(box.get()));

    auto small = CreateMessageBox("One line", "Info", mbsOk, miInformation);
    small->PlaceText();
    EXPECT_EQ(small->TextView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_LT(small->TextView()->height(), 60);
    EXPECT_EQ(small->TextView()->geometry().topLeft(), QPoint(TvxMessageBox::TextLeft, TvxMessageBox::TextTop));
    EXPECT_EQ(small->TextView()->width(), TvxMessageBox::TextWidth);
}

TEST(TvxMessageBoxTest, ButtonSetsUseTheRightmostButtons)
{
    auto box = CreateMessageBox("?", "Question", mbsOkCancel, miQuestion);
    EXPECT_TRUE(box->Button(0)->isHidden());
    EXPECT_TRUE(box->Button(1)->isHidden());
    EXPECT_EQ(box->Button(2)->text(), "&OK");
    EXPECT_EQ(box->Button(3)->text(), "&Cancel");
    EXPECT_EQ(box->Button(3)->geometry(), QRect(440, 8, 97, 28));
    EXPECT_TRUE(box->Button(2)->isDefault());

    box->SetButtons(mbsYesNoCancelAll);
    QStringList captions;
    for (int i = 0; i < 4; ++i)
        captions << (box->Button(i)->isHidden() ? QString() : box->Button(i)->text());
    EXPECT_EQ(captions, QStringList({"&Yes", "&No", "&Cancel", "&All"}));
}

// Shows the box without waiting, acts on it, and returns its result.
template <typename Action>
int resultAfter(int buttons, Action action)
{
    auto box = CreateMessageBox("Report was changed. Save changes?", "Question", buttons, miQuestion);
    box->show();
    action(*box);
    EXPECT_FALSE(box->isVisible());
    return box->result();
}

TEST(TvxMessageBoxTest, PressedButtonsEnterAndEscGiveTheirResults)
{
    EXPECT_EQ(resultAfter(mbsYesNo, [](TvxMessageBox& b) { QTest::mouseClick(b.ButtonWithCaption("&No"), Qt::LeftButton); }),
              mrNo);
    EXPECT_EQ(resultAfter(mbsYesNoCancel,
                          [](TvxMessageBox& b) { QTest::mouseClick(b.ButtonWithCaption("&Cancel"), Qt::LeftButton); }),
              mrCancel);
    EXPECT_EQ(resultAfter(mbsYesNoCancelAll,
                          [](TvxMessageBox& b) { QTest::mouseClick(b.ButtonWithCaption("&All"), Qt::LeftButton); }),
              mrAll);
    EXPECT_EQ(resultAfter(mbsYesNo, [](TvxMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }), mrNo);
    EXPECT_EQ(resultAfter(mbsOk, [](TvxMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }), mrOk);
    EXPECT_EQ(resultAfter(mbsYesNoCancel, [](TvxMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }), mrCancel);
    EXPECT_EQ(resultAfter(mbsYesNo, [](TvxMessageBox& b) { QTest::keyClick(&b, Qt::Key_Return); }), mrYes);
}

TEST(TvxMessageBoxTest, WidgetPresenterWithoutADisplayAnswersOnStandardError)
{
    TWidgetMessagePresenter presenter;
    MessagePresenterScope scope(&presenter);
    testing::internal::CaptureStderr();
    const TModalResult result = YesNoCancelMsg("Overwrite?");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Question: Overwrite?\n");
    EXPECT_EQ(result, mrYes);
}

} // namespace
