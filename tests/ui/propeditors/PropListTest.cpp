// The property list driven as a user drives it: clicks, typing, Enter, Esc,
// the drop-down list, the "..." button, expanding sets, several objects.

#include "tests/support/ScriptedWindows.h"
#include "tests/ui/propeditors/PropEditorTestSupport.h"
#include "ui/propeditors/PropList.h"
#include "ui/propeditors/StringsEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lm::test {

// Root owns both components, Designer records what the list asks of it, and Messages collects the
// error messages the list shows; the window puts the list above Outside, so the focus can be sent
// out of the list.
class PropListTest : public ::testing::Test
{
protected:
    TComponent Root{nullptr};
    TKindsComponent* Kinds = nullptr;
    TOtherComponent* Other = nullptr;
    // Declared after Root because it keeps a pointer to it; members are destroyed in reverse
    // order, so Window, and the list with it, go before the components it shows.
    TRecordingDesigner Designer{&Root};
    TScriptedMessages Messages;
    std::unique_ptr<QWidget> Window;
    TvxPropList* List = nullptr;
    QLineEdit* Outside = nullptr;   // another control of the window

    void SetUp() override
    {
        Kinds = new TKindsComponent(&Root);
        Kinds->SetName("Kinds1");
        Other = new TOtherComponent(&Root);
        Other->SetName("Other1");
        Window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(Window.get());
        List = new TvxPropList(Window.get());
        Outside = new QLineEdit(Window.get());
        layout->addWidget(List);
        layout->addWidget(Outside);
        Window->resize(320, 720);
        List->SetDesigner(&Designer);
        List->SetCurObj(Kinds);
        Window->show();
        // An assertion failing in SetUp ends the test before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    void TearDown() override
    {
        // The list goes first, while the components it shows still exist; the event handlers made
        // during a test, such as Kinds1Click from Ctrl+Enter, are cleared so the next test starts
        // without them.
        Window.reset();
        TMethods::Instance().Events()->Clear();
    }

    QLineEdit* Edit() const { return List->InplaceEdit(); }
    QWidget* Viewport() const { return List->Tree()->viewport(); }

    // Clicks the value cell of a row (which makes it current and focuses
    // the in-place edit).
    void ClickValue(const QString& path)
    {
        QTreeWidgetItem* row = List->FindRow(path);
        ASSERT_TRUE(row) << path.toStdString();
        List->Tree()->scrollToItem(row);
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, List->ValueRect(row).center());
        ASSERT_EQ(List->CurrentRow(), row) << path.toStdString();
        ASSERT_TRUE(Edit()->isVisible());
    }
    // Replaces the edit's text by typing.
    void Type(const QString& text)
    {
        // Selecting first makes the typed text replace the shown one, e.g. "7" becomes "300" and
        // not "7300".
        Edit()->selectAll();
        QTest::keyClicks(Edit(), text);
    }
    QString Shown(const QString& path) const
    {
        QTreeWidgetItem* row = List->FindRow(path);
        // A missing row gives "(no row)", which fails a comparison with any expected value instead
        // of dereferencing null.
        return row ? row->text(1) : QStringLiteral("(no row)");
    }
    // LM_SMOKE_SHOTS=<folder> keeps pictures of the windows for a look.
    static void Shot(QWidget* widget, const QString& name)
    {
        if (const QString folder = qEnvironmentVariable("LM_SMOKE_SHOTS"); !folder.isEmpty() && widget)
            widget->grab().save(folder + u'/' + name + QStringLiteral(".png"));
    }
    void ClickListEntry(const QString& text)
    {
        // Requires exactly one matching entry, and scrolls it into view so its visualItemRect lies
        // inside the viewport where the click lands.
        QListWidget* values = List->ValueList();
        ASSERT_TRUE(values);
        const auto found = values->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        values->scrollToItem(found[0]);
        QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, values->visualItemRect(found[0]).center());
    }
};

} // namespace lm::test

using namespace lm::test;

TEST_F(PropListTest, TypingAndEnterSetTheValue)
{
    // One Return is expected to give exactly one PropertyChanged signal and one Modified call on
    // the designer.
    QSignalSpy changed(List, &TvxPropList::PropertyChanged);
    ClickValue("IntValue");
    EXPECT_TRUE(Edit()->hasFocus());
    Type("42");
    EXPECT_EQ(Kinds->IntValue, 0);   // not before Enter
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(Kinds->IntValue, 42);
    EXPECT_EQ(Shown("IntValue"), "42");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Designer.ModifiedCount, 1);
    EXPECT_TRUE(Messages.Errors().isEmpty());
}

TEST_F(PropListTest, ARefusedValueShowsTheErrorKeepsTheValueAndTheEditStays)
{
    // RefreshValues makes the list show the 7 set directly on the component.
    Kinds->ByteValue = 7;
    List->RefreshValues();
    ClickValue("ByteValue");
    // ByteValue takes 0 to 255, so 300 is refused with the range message, and both the value and
    // the typed text stay.
    Type("300");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(Messages.Errors(), QStringList({"Value must be between 0 and 255"}));
    EXPECT_EQ(Kinds->ByteValue, 7);
    EXPECT_EQ(Edit()->text(), "300");
    EXPECT_TRUE(Edit()->hasFocus());
    // Esc takes the text back.
    QTest::keyClick(Edit(), Qt::Key_Escape);
    EXPECT_EQ(Edit()->text(), "7");

    // A changed text is tried again when the row is left, and stays when refused.
    Type("400");
    // Down would leave the row, so the changed text is tried again, refused a second time, and the
    // row stays current.
    QTest::keyClick(Edit(), Qt::Key_Down);
    EXPECT_EQ(Messages.Errors().size(), 2);
    EXPECT_EQ(List->RowPath(List->CurrentRow()), "ByteValue");
    EXPECT_EQ(Edit()->text(), "400");
    // Left again as it was refused, it is dropped without a second message.
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, List->ValueRect(List->FindRow("IntValue")).center());
    EXPECT_EQ(Messages.Errors().size(), 2);
    EXPECT_EQ(List->RowPath(List->CurrentRow()), "IntValue");
    EXPECT_EQ(Kinds->ByteValue, 7);
    EXPECT_EQ(Shown("ByteValue"), "7");

    // Leaving the list with a refused text reports it once and lets the
    // focus go where the click sent it.
    ClickValue("ByteValue");
    Type("500");
    // The third refusal still lets the focus go to Outside, and the later click on another row
    // adds no fourth message.
    QTest::mouseClick(Outside, Qt::LeftButton);
    EXPECT_EQ(Messages.Errors().size(), 3);
    EXPECT_TRUE(Outside->hasFocus());
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, List->ValueRect(List->FindRow("IntValue")).center());
    EXPECT_EQ(Messages.Errors().size(), 3);
    EXPECT_EQ(Kinds->ByteValue, 7);
}

TEST_F(PropListTest, LeavingARowAppliesItsText)
{
    ClickValue("Text");
    Type("typed");
    // Up leaves the row, which applies the text, and Tag, the row above, becomes current.
    QTest::keyClick(Edit(), Qt::Key_Up);
    EXPECT_EQ(Kinds->Text, "typed");
    EXPECT_EQ(List->RowPath(List->CurrentRow()), "Tag");
    ClickValue("IntValue");
    Type("5");
    // A click on another row applies the pending text too, here 5.
    ClickValue("DoubleValue");
    EXPECT_EQ(Kinds->IntValue, 5);
    // Leaving the list applies the text too.
    Type("2.5");
    QTest::mouseClick(Outside, Qt::LeftButton);
    EXPECT_TRUE(Outside->hasFocus());
    EXPECT_EQ(Kinds->DoubleValue, 2.5);
}

TEST_F(PropListTest, TheDropDownListOffersTheValuesSortedAndAClickPicksOne)
{
    // An enumeration row has a drop-down button and no "..." button.
    ClickValue("EnumValue");
    EXPECT_TRUE(List->DropDownButton()->isVisible());
    EXPECT_FALSE(List->DialogButton()->isVisible());
    QTest::mouseClick(List->DropDownButton(), Qt::LeftButton);
    QListWidget* values = List->ValueList();
    ASSERT_TRUE(values);
    ASSERT_TRUE(values->isVisible());
    QStringList entries;
    for (int i = 0; i < values->count(); ++i)
        entries << values->item(i)->text();
    EXPECT_EQ(entries, QStringList({"first", "second", "third"}));
    // The list opens on the current value, first.
    EXPECT_EQ(values->currentItem()->text(), "first");
    ClickListEntry("third");
    EXPECT_EQ(Kinds->EnumValue, teThird);
    // Picking an entry applies it and closes the list.
    EXPECT_EQ(List->ValueList(), nullptr);
    EXPECT_EQ(Edit()->text(), "third");

    // Alt+Down opens it from the keyboard; Down and Enter choose.
    ClickValue("Color");
    // clRed is made current, and Down then Return are expected to choose clLime, the entry after
    // it.
    QTest::keyClick(Edit(), Qt::Key_Down, Qt::AltModifier);
    values = List->ValueList();
    ASSERT_TRUE(values);
    Shot(values, "colour-list");
    values->setCurrentRow(values->row(values->findItems("clRed", Qt::MatchExactly).first()));
    QTest::keyClick(values, Qt::Key_Down);
    QTest::keyClick(values, Qt::Key_Return);
    EXPECT_EQ(Kinds->Color, clLime);
    EXPECT_EQ(Shown("Color"), "clLime");
}

TEST_F(PropListTest, EscClosesTheDropDownWithoutAChange)
{
    ClickValue("Cursor");
    // F4 opens the list as Alt+Down does; Down only moves the highlight, and Escape closes the
    // list without applying it, so Cursor stays 0.
    QTest::keyClick(Edit(), Qt::Key_F4);
    ASSERT_TRUE(List->ValueList());
    Shot(List->ValueList(), "cursor-list");
    QTest::keyClick(List->ValueList(), Qt::Key_Down);
    QTest::keyClick(List->ValueList(), Qt::Key_Escape);
    EXPECT_EQ(List->ValueList(), nullptr);
    EXPECT_EQ(Kinds->Cursor, 0);
}

TEST_F(PropListTest, DoubleClickCyclesTheValueListAndTheButtonOpensTheDialog)
{
    ClickValue("Flag");
    // A double click steps a value-list row to its next value: Flag goes from false to True.
    QTest::mouseDClick(Edit(), Qt::LeftButton);
    EXPECT_TRUE(Kinds->Flag);
    EXPECT_EQ(Edit()->text(), "True");

    // The runner's handler runs when a TStringsEditorForm runs modally, and PendingHandlers of 0
    // afterwards shows it ran.
    TScriptedModalRunner runner;
    runner.Expect<TStringsEditorForm>([](TStringsEditorForm& form) {
        EXPECT_FALSE(form.ToolBar()->isVisible());
        form.RichEdit()->selectAll();
        QTest::keyClicks(form.RichEdit(), "one");
        QTest::keyClick(form.RichEdit(), Qt::Key_Return);
        QTest::keyClicks(form.RichEdit(), "two");
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    });
    ClickValue("Lines");
    // Lines cannot be typed into; it changes only through the dialog.
    EXPECT_TRUE(Edit()->isReadOnly());
    ASSERT_TRUE(List->DialogButton()->isVisible());
    QTest::mouseClick(List->DialogButton(), Qt::LeftButton);
    EXPECT_EQ(Kinds->Lines->ToStringList(), QStringList({"one", "two"}));
    EXPECT_EQ(runner.PendingHandlers(), 0);
    EXPECT_EQ(Shown("Lines"), "(TStrings)");
}

TEST_F(PropListTest, ASetExpandsIntoElementsThatAreChosenFromTheirList)
{
    ClickValue("SetValue");
    EXPECT_TRUE(Edit()->isReadOnly());
    // Plus expands the read-only set row into element rows, each showing True or False.
    QTest::keyClick(Edit(), Qt::Key_Plus);
    QTreeWidgetItem* set = List->FindRow("SetValue");
    ASSERT_TRUE(set->isExpanded());
    ASSERT_EQ(set->childCount(), 3);
    EXPECT_EQ(set->child(1)->text(0), "second");
    EXPECT_EQ(set->child(1)->text(1), "False");
    ClickValue("SetValue.second");
    QTest::mouseClick(List->DropDownButton(), Qt::LeftButton);
    ClickListEntry("True");
    // teSecond is 1, so choosing True for it makes the set 1 << 1 = 2, shown as [second].
    EXPECT_EQ(Kinds->SetValue, 1 << teSecond);
    EXPECT_EQ(Shown("SetValue"), "[second]");
    EXPECT_EQ(Shown("SetValue.second"), "True");
    // The expansion survives a rebuild.
    List->Rebuild();
    EXPECT_TRUE(List->FindRow("SetValue")->isExpanded());
    EXPECT_EQ(List->RowPath(List->CurrentRow()), "SetValue.second");
    ClickValue("SetValue");
    QTest::keyClick(Edit(), Qt::Key_Minus);
    EXPECT_FALSE(List->FindRow("SetValue")->isExpanded());
}

// Caption applies every keystroke, so "A" then "bc" give "Abc" with nothing pending, while Text
// waits for Enter and leaves a pending edit.
TEST_F(PropListTest, AutoUpdateRowsApplyWhileTyping)
{
    ClickValue("Caption");
    Type("A");
    EXPECT_EQ(Kinds->Caption, "A");
    QTest::keyClicks(Edit(), "bc");
    EXPECT_EQ(Kinds->Caption, "Abc");
    EXPECT_FALSE(List->HasPendingEdit());
    // Other rows are not applied before Enter.
    ClickValue("Text");
    Type("x");
    EXPECT_EQ(Kinds->Text, "");
    EXPECT_TRUE(List->HasPendingEdit());
}

TEST_F(PropListTest, SeveralObjectsShowTheirSharedPropertiesAndTakeOneValue)
{
    Kinds->Color = clRed;
    Other->Color = clBlue;
    // The rows shared by both classes are Caption, Color and Tag; the colours differ, so Color
    // shows empty.
    List->AddObject(Kinds);
    List->AddObject(Other);
    QStringList rows;
    for (int i = 0; i < List->Tree()->topLevelItemCount(); ++i)
        rows << List->Tree()->topLevelItem(i)->text(0);
    EXPECT_EQ(rows, QStringList({"Caption", "Color", "Tag"}));
    EXPECT_EQ(Shown("Color"), "");
    ClickValue("Color");
    Type("clYellow");
    // The keypad Enter applies the typed colour to both objects, like Return.
    QTest::keyClick(Edit(), Qt::Key_Enter);
    EXPECT_EQ(Kinds->Color, clYellow);
    EXPECT_EQ(Other->Color, clYellow);
    EXPECT_EQ(Shown("Color"), "clYellow");
    // Back to Kinds alone, whose own IntValue row returns.
    List->ClearObjectList();
    EXPECT_TRUE(List->FindRow("IntValue"));
}

TEST_F(PropListTest, TheComponentSelectorShowsTheCurrentComponentAndReportsPicks)
{
    QComboBox combo;
    List->SetComboBox(&combo);
    // Entries read "Name: ClassName".
    List->AddComponentToList(Kinds);
    List->AddComponentToList(Other);
    EXPECT_EQ(combo.itemText(0), "Kinds1: TKindsComponent");
    EXPECT_EQ(combo.currentIndex(), 0);
    // Font is not a component, so the selector has no entry for it and shows none (-1).
    List->SetCurObj(Kinds->Font);   // no component: no entry
    EXPECT_EQ(combo.currentIndex(), -1);
    QSignalSpy picked(List, &TvxPropList::ComponentPicked);
    combo.show();
    combo.setFocus();
    // From index -1, Down activates entry 0, so the pick reported is Kinds.
    QTest::keyClick(&combo, Qt::Key_Down);   // activates the next entry
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].value<TComponent*>(), Kinds);

    // A renamed component's entry follows.
    List->SetCurObj(Other);
    EXPECT_EQ(combo.currentIndex(), 1);
    // The name edit is limited to 63 characters; renaming updates the entry's text.
    ClickValue("Name");
    EXPECT_EQ(Edit()->maxLength(), 63);
    Type("Renamed");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(combo.itemText(1), "Renamed: TOtherComponent");

    // A freed component leaves the selector and the list.
    delete Other;
    Other = nullptr;
    EXPECT_EQ(combo.count(), 1);
    EXPECT_EQ(List->CurObj(), nullptr);
    EXPECT_EQ(List->Tree()->topLevelItemCount(), 0);
}

TEST_F(PropListTest, TheFilterAndTheMiddle)
{
    // With the method filter, only the two event rows remain.
    List->SetFilter(tkMethods);
    QStringList rows;
    for (int i = 0; i < List->Tree()->topLevelItemCount(); ++i)
        rows << List->Tree()->topLevelItem(i)->text(0);
    EXPECT_EQ(rows, QStringList({"OnClick", "OnKeyDown"}));
    // An event: Ctrl+Enter makes and binds the handler.
    ClickValue("OnClick");
    // Ctrl+Enter names the handler from the component's name and the event, Kinds1 + Click, binds
    // it, and asks the designer to show it.
    QTest::keyClick(Edit(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Shown("OnClick"), "Kinds1Click");
    EXPECT_TRUE(Designer.CallsOf("ShowMethod").contains("Kinds1Click"));

    // The value column and the in-place edit both start at the new middle, x 140.
    List->SetMiddle(140);
    EXPECT_EQ(List->Middle(), 140);
    EXPECT_EQ(List->ValueRect(List->FindRow("OnClick")).left(), 140);
    EXPECT_EQ(Edit()->parentWidget()->geometry().left(), 140);
}

TEST_F(PropListTest, ValuesAreDrawnByTheirEditors)
{
    Kinds->BrushStyle = bsSolid;
    Kinds->PenStyle = psDash;
    List->RefreshValues();
    // Puts the in-place edit on IntValue so it does not cover the BrushStyle and PenStyle rows
    // grabbed below.
    ClickValue("IntValue");   // the in-place edit away from the rows looked at
    QTreeWidgetItem* brush = List->FindRow("BrushStyle");
    List->Tree()->scrollToItem(brush);
    // Lets the list repaint after the scroll before the viewport is grabbed.
    QApplication::processEvents();
    const QImage shot = Viewport()->grab().toImage();
    Shot(Window.get(), "proplist");
    // The solid brush sample: a square filled in the window-text colour
    // left of the text.
    const QRect cell = List->ValueRect(brush);
    // Samples half a row height in from the cell's left edge, inside the square the solid brush
    // sample fills.
    const QColor inside = shot.pixelColor(cell.left() + cell.height() / 2, cell.center().y());
    EXPECT_EQ(inside, ColorToQColor(clWindowText));
    // The pen sample: a line across the middle of a window-coloured box,
    // dashed, so its row has both colours.
    const QRect pen = List->ValueRect(List->FindRow("PenStyle"));
    int dark = 0, light = 0;
    // Scans the middle line of the pen sample, from 2 px in to 2 px short of twice the row height,
    // counting pixels darker than lightness 80 against the rest; a dashed line has to give more
    // than 4 of each.
    for (int x = pen.left() + 2; x < pen.left() + 2 * pen.height() - 2; ++x) {
        const QColor c = shot.pixelColor(x, pen.top() + pen.height() / 2);
        (c.lightness() < 80 ? dark : light) += 1;
    }
    EXPECT_GT(dark, 4);
    EXPECT_GT(light, 4);
}
