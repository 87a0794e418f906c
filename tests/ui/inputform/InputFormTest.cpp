#include "tests/ui/inputform/InputFormTestSupport.h"

#include "ui/inputform/FormBridge.h"
#include "ui/inputform/InputForm.h"
#include "ui/inputform/InputFrame.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace lm::test;

namespace {
QToolButton* VisibleButton(QWidget* parent)
{
    for (QToolButton* b : parent->findChildren<QToolButton*>())
        if (b->isVisible())
            return b;
    return nullptr;
}
} // namespace

TEST_F(InputFormTest, GridListsPromptedVariablesAndEditsThemInPlace)
{
    TvxrVariable* year = AddVariable(QStringLiteral("Year"), itInteger, QStringLiteral("2024"));
    AddVariable(QStringLiteral("Hidden"), itString, QStringLiteral("x"), false);
    TvxrVariable* name = AddVariable(QStringLiteral("Name"), itString, QString());
    TvxrVariable* since = AddVariable(QStringLiteral("Since"), itDate, QStringLiteral("1.2.2024"));
    Runner.Expect<TInputForm>([&](TInputForm& form) {
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        TInputFrame* frame = form.Frame();
        ASSERT_EQ(frame->RowCount(), 3);
        EXPECT_EQ(frame->RowVariable(0), year);
        EXPECT_EQ(frame->RowVariable(2), since);
        EXPECT_EQ(frame->GridModel()->CellText(1, 1), QStringLiteral("     "));
        // The first value is being edited as the dialog shows.
        auto* edit = qobject_cast<QLineEdit*>(frame->EditWidget());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(frame->EditingRow(), 0);
        EXPECT_TRUE(edit->isVisible());
        EXPECT_EQ(edit->text(), QStringLiteral("2024"));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("2024"));

        QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_EQ(frame->EditingRow(), 1);
        EXPECT_EQ(VisibleButton(frame->Tree()->viewport()), nullptr);   // a plain text has no button
        QTest::keyClicks(edit, QStringLiteral("Ann"));
        QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_EQ(name->StoredValue().toString(), QStringLiteral("Ann"));
        EXPECT_EQ(frame->EditingRow(), 2);
        // Down on the last row: still editing it, nothing typed.
        QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_EQ(frame->EditingRow(), 2);
        EXPECT_EQ(edit->text(), QStringLiteral("1.2.2024"));
        // A date's "..." button ends at the column's right edge.
        QToolButton* button = VisibleButton(frame->Tree()->viewport());
        ASSERT_NE(button, nullptr);
        const int columnRight = frame->Tree()->columnViewportPosition(1) + frame->Tree()->columnWidth(1);
        EXPECT_EQ(button->geometry().right() + 1, columnRight);
        EXPECT_EQ(button->width(), edit->height());

        // A value that does not fit is shown as typed and refused on OK.
        QTest::keyClick(edit, Qt::Key_Up);
        QTest::keyClick(edit, Qt::Key_Up);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("20x4"));
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Messages.Errors(), QStringList{QStringLiteral("Insert integer to variable Year.")});
        EXPECT_EQ(frame->GridModel()->CellText(0, 1), QStringLiteral("20x4"));
        frame->Tree()->viewport()->update();
        QTest::qWait(1);   // painting a text that does not fit raises nothing

        QTest::mouseClick(frame->Tree()->viewport(), Qt::LeftButton, {},
                          frame->Tree()->visualRect(frame->GridModel()->index(0, 1)).center());
        EXPECT_EQ(frame->EditingRow(), 0);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("2025"));
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(ShowInputForm(&Report));
    EXPECT_EQ(year->StoredValue().toString(), QStringLiteral("2025"));
}

TEST_F(InputFormTest, DesignedFormSizesTheDialogAndKeepsItOpenOnABadValue)
{
    TvxrVariable* year = AddVariable(QStringLiteral("Year"), itInteger, QStringLiteral("2024"));
    SetInputForm(R"(object Form1: TForm
  Left = 0
  Top = 0
  Width = 320
  Height = 200
  Caption = 'Yearly sales'
  ClientHeight = 166
  ClientWidth = 300
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object lmEdit1: TlmEdit
    Left = 8
    Top = 8
    Width = 81
    Height = 21
    TabOrder = 0
    InputType = itInteger
    Required = False
    Variable = 'Year'
    ButtonVisible = False
  end
  object lmEdit2: TlmEdit
    Left = 8
    Top = 40
    Width = 81
    Height = 21
    TabOrder = 1
    InputType = itString
    Required = True
    ButtonVisible = False
  end
end
)");
    Runner.Expect<TInputForm>([&](TInputForm& form) {
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Yearly sales"));
        EXPECT_EQ(form.size(), QSize(300, 245));
        EXPECT_TRUE(form.Frame()->isHidden());
        auto* first = form.FormHost()->findChild<QLineEdit*>(QStringLiteral("lmEdit1"));
        auto* second = form.FormHost()->findChild<QLineEdit*>(QStringLiteral("lmEdit2"));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->text(), QStringLiteral("2024"));
        QTest::keyClicks(second, QStringLiteral("x"));
        first->setFocus();
        first->selectAll();
        QTest::keyClicks(first, QStringLiteral("abc"));
        second->setFocus();
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Messages.Errors(), QStringList{QStringLiteral("Insert integer to lmEdit1.")});
        EXPECT_EQ(QApplication::focusWidget(), first);
        first->selectAll();
        QTest::keyClicks(first, QStringLiteral("2023"));
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(ShowInputForm(&Report));
    EXPECT_EQ(year->StoredValue().toInt(), 2023);

    Runner.Expect<TInputForm>([](TInputForm& form) { QTest::mouseClick(form.CancelButton(), Qt::LeftButton); });
    EXPECT_FALSE(ShowInputForm(&Report));
}
