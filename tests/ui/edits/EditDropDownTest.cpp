/*
 * Exercises the pickers that a TvxEdit opens in its drop-down form: a calendar for dates, a
 * half-hour list for times, the allowed-values list, a month picker, and file and folder dialogs
 * through the scripted dialog provider. It also checks the rules for closing: Esc, clicks
 * elsewhere that are swallowed, popups flipped above at the screen bottom, and read-only edits.
 * Open presses F5 in an entered edit and returns the picker cast to the expected type. It only
 * records failures, so callers ASSERT on what it returns.
 */
#include "tests/ui/edits/EditTestSupport.h"

#include "platform/values/DateUtils.h"
#include "tests/support/ScriptedWindows.h"
#include "ui/calendar/Calendar.h"
#include "ui/controls/ListBox.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

using lm::test::EditWindowTest;

class EditDropDownTest : public EditWindowTest
{
protected:
    // F5 in the edit, as the user opens its picker.
    template <typename P>
    P* Open(TvxCustomEdit* edit)
    {
        Enter(edit);
        Key(edit, Qt::Key_F5);
        EXPECT_TRUE(IsDropDownFormOpen());
        // qobject_cast yields null for a picker of another type; the EXPECT records that, and the
        // null reaches the caller's ASSERT.
        auto* picker = qobject_cast<P*>(edit->DropDownPicker());
        EXPECT_NE(picker, nullptr);
        if (picker) {
            EXPECT_TRUE(picker->isVisible());
        }
        return picker;
    }

    static void ClickAt(QWidget* widget, const QPoint& pos) { QTest::mouseClick(widget, Qt::LeftButton, {}, pos); }
    static void ClickRow(TvxListBox* list, int row)
    {
        // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to
        // the list.
        ClickAt(list->viewport(), list->visualItemRect(list->item(row)).center());
    }
};

TEST_F(EditDropDownTest, CalendarOpensAtTheEditsDateAndAClickedDayIsChosen)
{
    TvxEdit* due = AddEdit("eDue", TInputType::itDate);
    int selects = 0;
    due->OnSelect = [&](TvxCustomEdit*) { ++selects; };
    Show();
    due->SetText("10.01.2024");
    auto* calendar = Open<TvxCalendar>(due);
    ASSERT_TRUE(calendar);
    // The calendar opens at 206 x 226, its top-left at the edit's bottom-left corner in global
    // coordinates.
    EXPECT_EQ(calendar->size(), QSize(206, 226));
    EXPECT_EQ(calendar->Date(), EncodeDate(2024, 1, 10));
    EXPECT_EQ(DropDownForm()->pos(), due->mapToGlobal(QPoint(0, due->height())));
    EXPECT_TRUE(due->Editor()->hasFocus()) << "the edit keeps the focus";

    // Keys work the calendar and still reach the edit.
    Key(due, Qt::Key_Right);
    Key(due, Qt::Key_Down);
    // Right moves a day and Down a week: 10, then 11, then 18 January.
    EXPECT_EQ(calendar->Date(), EncodeDate(2024, 1, 18));
    ClickAt(calendar, calendar->GetNextButtonRect().center());
    EXPECT_EQ(calendar->Month(), 2) << "the title button turns the month and the popup stays";
    EXPECT_TRUE(IsDropDownFormOpen());

    // The day cell index is Offset() + day - 1, here day 20 of February.
    const QRect day = calendar->CellRect(calendar->Offset() + 20 - 1);
    ClickAt(calendar, day.center());
    EXPECT_FALSE(IsDropDownFormOpen());
    EXPECT_EQ(due->Text(), "20.02.2024");
    // The whole 10-character date is selected after the choice, and OnSelect fires once.
    EXPECT_EQ(SelLength(due), 10);
    EXPECT_EQ(selects, 1);
    EXPECT_TRUE(due->Editor()->hasFocus());

    due->SetText("not a date");
    calendar = Open<TvxCalendar>(due);
    // Text that cannot be read as a date opens the calendar at 15 March 2024, which the test
    // treats as today.
    EXPECT_EQ(calendar->Date(), EncodeDate(2024, 3, 15)) << "a bad date leaves the calendar at today";
    // Ctrl+PageUp moves a year forward, to 2025, and Return chooses that date.
    Key(due, Qt::Key_PageUp, Qt::ControlModifier);
    Key(due, Qt::Key_Return);
    EXPECT_FALSE(IsDropDownFormOpen());
    EXPECT_EQ(due->Text(), "15.03.2025");
    EXPECT_TRUE(due->Editor()->hasFocus()) << "the Enter that chose stays with the popup";
}

TEST_F(EditDropDownTest, EscAndClicksElsewhereCloseWithoutChangingAnything)
{
    TvxEdit* due = AddEdit("eDue", TInputType::itDate);
    auto* other = new QPushButton("Other", window.get());
    // A button beside the edit, with a spy to see whether a click reaches it.
    other->setGeometry(250, 10, 100, 30);
    QSignalSpy clicked(other, &QPushButton::clicked);
    Show();
    due->SetText("10.01.2024");
    Open<TvxCalendar>(due);
    Key(due, Qt::Key_Escape);
    EXPECT_FALSE(IsDropDownFormOpen());
    // Esc closes the popup and keeps the old text.
    EXPECT_EQ(due->Text(), "10.01.2024");

    auto* calendar = Open<TvxCalendar>(due);
    QTest::mouseClick(calendar, Qt::RightButton, {}, calendar->CellRect(20).center());
    QTest::mouseClick(other, Qt::MiddleButton);
    EXPECT_TRUE(IsDropDownFormOpen()) << "right and middle clicks do nothing";
    // Only a left click outside closes the popup, and the next lines show that it is swallowed and
    // leaves the text and focus as they were.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(IsDropDownFormOpen());
    EXPECT_EQ(clicked.count(), 0) << "the click that closed the popup reaches nothing";
    EXPECT_EQ(due->Text(), "10.01.2024");
    EXPECT_TRUE(due->Editor()->hasFocus());
}

TEST_F(EditDropDownTest, TimesListOpensAtTheHalfHourOfTheEditsTime)
{
    TvxEdit* at = AddEdit("eAt", TInputType::itTime);
    Show();
    struct TCase
    {
        const char* Text;
        int Row;
    } cases[] = {{"10:30", 21}, {"10:29", 20}, {"", 20}, {"no time", 20}, {"23:59", 47}, {"0:00", 0}};
    for (const TCase& c : cases) {
        at->SetText(c.Text);
        auto* list = Open<TvxListBox>(at);
        ASSERT_TRUE(list) << c.Text;
        EXPECT_EQ(list->count(), 48);
        EXPECT_EQ(list->item(1)->text(), "00:30");
        EXPECT_EQ(list->currentRow(), c.Row) << c.Text;
        // The current row is scrolled to the top, capped at 41 = 48 - 7 so that the last seven
        // rows fill the view.
        EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), std::min(c.Row, 48 - 7)) << "scrolled to the top: " << c.Text;
        // The list is as wide as its edit.
        EXPECT_EQ(list->width(), at->width());
        // Esc closes each popup before the next case opens a new one.
        Key(at, Qt::Key_Escape);
    }
    at->SetText("10:30");
    Open<TvxListBox>(at);
    Key(at, Qt::Key_Down);
    Key(at, Qt::Key_Return);
    // Down from 10:30 goes to 11:00, which Return writes into the edit.
    EXPECT_EQ(at->Text(), "11:00");
    EXPECT_FALSE(IsDropDownFormOpen());
    FlushDeletes();
    // Once pending deletions have run, the edit no longer reports a picker.
    EXPECT_EQ(at->DropDownPicker(), nullptr) << "the picker went with the popup";
}

TEST_F(EditDropDownTest, ValuesListStepsInsideAndChoosesByKeyOrClick)
{
    TvxEdit* kind = AddEdit("eKind");
    // Entries are value;caption pairs, and the edit shows the caption.
    kind->SetAllowedValues({"1;One", "2;Two", "3;Three"});
    kind->SetButtonVisible(true);
    kind->SetButtonGlyph(bgDropDown);
    Show();
    kind->SetText("none of them");
    QTest::mouseClick(kind->Button(), Qt::LeftButton);
    auto* list = qobject_cast<TvxListBox*>(kind->DropDownPicker());
    ASSERT_TRUE(list);
    EXPECT_TRUE(kind->Editor()->hasFocus()) << "the button hands the focus to the editor";
    // Text that matches no caption opens the list at row 0.
    EXPECT_EQ(list->currentRow(), 0) << "no match: the first caption";
    Key(kind, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 0) << "Up on the first item stays on it";
    Key(kind, Qt::Key_PageDown);
    // PageDown goes to the last of the three rows, and Up and Down stop at either end.
    EXPECT_EQ(list->currentRow(), 2);
    Key(kind, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 2) << "Down on the last item stays on it";
    EXPECT_EQ(kind->Text(), "none of them") << "stepping the list leaves the text";
    ClickRow(list, 1);
    // A click on a row writes its caption and closes the list.
    EXPECT_EQ(kind->Text(), "Two");
    EXPECT_FALSE(IsDropDownFormOpen());

    list = Open<TvxListBox>(kind);
    EXPECT_EQ(list->currentRow(), 1) << "the current caption is selected";
    Key(kind, Qt::Key_Return);
    EXPECT_EQ(kind->Text(), "Two");
    EXPECT_FALSE(IsDropDownFormOpen());

    bool asked = false;
    // The handler leaves defaultAction as it was passed in; the click runs the handler and no list
    // opens.
    kind->OnButtonClick = [&](TvxCustomEdit*, bool& defaultAction) { asked = true; };
    QTest::mouseClick(kind->Button(), Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(IsDropDownFormOpen()) << "the handler kept the default action";
}

TEST_F(EditDropDownTest, TypingFiltersTheValuesList)
{
    TvxEdit* pick = AddEdit("ePick");
    pick->SetAllowedValues({"Alpha", "Beta", "Bravo"});
    Show();
    Enter(pick);
    Type(pick, "b");
    ASSERT_TRUE(IsDropDownFormOpen());
    auto* list = qobject_cast<TvxListBox*>(pick->DropDownPicker());
    ASSERT_TRUE(list);
    // Typing b opens the list and keeps only Beta and Bravo, with the first match selected.
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    Type(pick, "r");
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Bravo");
    Type(pick, "x");
    EXPECT_FALSE(IsDropDownFormOpen()) << "nothing matches";
    // When nothing matches the list closes, and the typed text stays.
    EXPECT_EQ(pick->Text(), "brx");
}

TEST_F(EditDropDownTest, MonthPickerStepsYearsAndChoosesAMonth)
{
    TvxEdit* period = AddEdit("ePeriod", TInputType::itMonth);
    Show();
    period->SetText("03.2024");
    auto* months = Open<TvxMonths>(period);
    ASSERT_TRUE(months);
    EXPECT_EQ(months->width(), 206);
    // The picker is 206 wide and 14 x 22 high, and it opens at the first day of the edit's month.
    EXPECT_EQ(months->height(), 14 * 22);
    EXPECT_EQ(months->SelectedShape(), ssRectangle);
    EXPECT_EQ(months->Date(), EncodeDate(2024, 3, 1));
    Key(period, Qt::Key_PageUp);
    // PageUp steps a year forward; the previous button then steps back twice, from 2025 to 2023.
    EXPECT_EQ(months->Year(), 2025) << "Page Up: the next year";
    ClickAt(months, months->GetPrevButtonRect().center());
    ClickAt(months, months->GetPrevButtonRect().center());
    EXPECT_EQ(months->Year(), 2023) << "the left button: the previous year";
    ClickAt(months, months->GetNextButtonRect().center());
    EXPECT_EQ(months->Year(), 2024);
    EXPECT_TRUE(IsDropDownFormOpen());
    // A click on month 7 writes 07.2024 and closes the picker.
    ClickAt(months, months->MonthRect(7).center());
    EXPECT_EQ(period->Text(), "07.2024");
    EXPECT_FALSE(IsDropDownFormOpen());

    // A second edit after the month edit, used to see where the focus goes after Enter.
    auto* next = AddEdit("eNext");
    next->show();
    Open<TvxMonths>(period);
    Key(period, Qt::Key_Down);
    Key(period, Qt::Key_Return);
    // Down moves one month, July to August, and Return chooses it.
    EXPECT_EQ(period->Text(), "08.2024");
    EXPECT_TRUE(next->Editor()->hasFocus()) << "the month list's Enter also moves on";
}

TEST_F(EditDropDownTest, APopupAtTheBottomOfTheScreenOpensAboveItsPlace)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window->setGeometry(50, screen.bottom() - 60, 300, 50);
    TvxEdit* due = AddEdit("eDue", TInputType::itDate);
    Show();
    Open<TvxCalendar>(due);
    const QPoint below = due->mapToGlobal(QPoint(0, due->height()));
    // Near the screen bottom the popup opens above, its bottom on the edit's lower edge.
    EXPECT_EQ(DropDownForm()->pos(), below - QPoint(0, DropDownForm()->height()));
}

TEST_F(EditDropDownTest, FilesAndFoldersAreChosenThroughTheDialogProvider)
{
    // TScriptedDialogs gives the queued answers in order and records each question asked.
    lm::test::TScriptedDialogs dialogs;
    TvxEdit* file = AddEdit("eFile", TInputType::itFile);
    TvxEdit* folder = AddEdit("eFolder", TInputType::itFolder);
    folder->SetLabelCaption("&Output folder");
    Show();
    file->SetText("/tmp/old.txt");
    dialogs.AnswerFileName("/tmp/new.txt");
    Enter(file);
    Key(file, Qt::Key_F5);
    EXPECT_EQ(file->Text(), "/tmp/new.txt");
    // The current text is offered as the dialog's file name.
    EXPECT_EQ(dialogs.Questions().back().Options.FileName, "/tmp/old.txt");
    dialogs.AnswerCancel();
    Key(file, Qt::Key_F5);
    // After a cancelled dialog the text keeps the earlier choice.
    EXPECT_EQ(file->Text(), "/tmp/new.txt") << "a cancelled dialog leaves the text";

    folder->SetText("/tmp");
    dialogs.AnswerFolder("/var/tmp");
    Enter(folder);
    Key(folder, Qt::Key_F5);
    EXPECT_EQ(folder->Text(), "/var/tmp");
    EXPECT_EQ(dialogs.Questions().back().Kind, "folder");
    // The label caption is the dialog title, without its & marker, and the current text is the
    // initial folder.
    EXPECT_EQ(dialogs.Questions().back().Options.Title, "Output folder");
    EXPECT_EQ(dialogs.Questions().back().Options.InitialDir, "/tmp");
    // Dialogs never open the drop-down form.
    EXPECT_FALSE(IsDropDownFormOpen());
}

TEST_F(EditDropDownTest, ReadOnlyEditsOpenNoPicker)
{
    TvxEdit* due = AddEdit("eDue", TInputType::itDate);
    int lookups = 0;
    due->SetButtonVisible(true);
    due->SetReadOnly(true);
    Show();
    // A TvxEdit whose ShowLookup counts its calls and does nothing else.
    struct TShowLookup : TvxEdit
    {
        using TvxEdit::TvxEdit;
        // Must be set before the button is clicked, since ShowLookup dereferences it.
        int* Count = nullptr;
        void ShowLookup() override { ++*Count; }
    };
    auto* viewer = new TShowLookup(window.get());
    viewer->Count = &lookups;
    viewer->SetInputType(TInputType::itDate);
    viewer->SetButtonVisible(true);
    viewer->SetReadOnly(true);
    viewer->show();
    QTest::mouseClick(due->Button(), Qt::LeftButton);
    QTest::mouseClick(viewer->Button(), Qt::LeftButton);
    EXPECT_FALSE(IsDropDownFormOpen());
    // Neither read-only button opens a popup, and only the viewer's override was called, once.
    EXPECT_EQ(lookups, 1) << "the button shows the lookup instead";
}

} // namespace
