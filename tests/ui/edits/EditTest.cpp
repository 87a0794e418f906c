/*
 * Drives TvxEdit controls through the keyboard, mouse and API of EditWindowTest's window to pin
 * down their behaviour: number and date completion while typing, Esc restoring, case and password
 * options, validation with its caption colours and message boxes, formulas, allowed-value lists
 * and pickers, check boxes and links, settings in an ini file, layout of the parts and focus
 * colouring. Each test adds its edits with AddEdit and calls Show before any focus or key work,
 * then uses Enter so the edit records the text it had on entering. Message boxes go through
 * TScriptedMessages, so their texts and answers are checked without a real dialog, and refused
 * keys show up in the fixture's beep counter.
 */
#include "tests/ui/edits/EditTestSupport.h"

#include "engine/base/IniFile.h"
#include "engine/base/Timers.h"
#include "platform/core/Exceptions.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/ScriptedWindows.h"
#include "ui/controls/AlignLayout.h"

#include <QTemporaryDir>

namespace {

using lm::test::EditWindowTest;
using lm::test::MessageOf;
using lm::test::TScriptedMessages;

// Empty subclass that groups the tests of this file under their own fixture name while they use
// EditWindowTest's window, locale and beep counter.
class EditTest : public EditWindowTest
{
};

TEST_F(EditTest, TypingCompletesNumbersAndDatesWithRealKeys)
{
    TvxEdit* amount = AddEdit("eAmount", TInputType::itFloat);
    TvxEdit* due = AddEdit("eDue", TInputType::itDate);
    TvxEdit* at = AddEdit("eAt", TInputType::itTime);
    Show();

    Enter(amount);
    // With the pinned locale's dot grouping and comma decimals, 1234 becomes 1.234,00 at once; the
    // five characters 1.234 come before the caret, so its index is 5.
    Type(amount, "1234");
    EXPECT_EQ(amount->Text(), "1.234,00");
    EXPECT_EQ(SelStart(amount), 5) << "the caret stays after the 4";
    // Typing the decimal separator jumps over the existing comma: index 6 is just past it, and the
    // two zero decimals are selected so the next digit replaces them.
    Type(amount, ",");
    EXPECT_EQ(SelStart(amount), 6);
    EXPECT_EQ(SelLength(amount), 2) << "the decimals are selected";
    // The selected decimals are replaced by the single 5; the second decimal is only filled in
    // when the edit is left.
    Type(amount, "5");
    EXPECT_EQ(amount->Text(), "1.234,5");
    // Tab both moves the focus to the next edit and reformats the left one to two decimals.
    Key(amount, Qt::Key_Tab);
    EXPECT_EQ(amount->Text(), "1.234,50") << "leaving fills the decimals";
    EXPECT_TRUE(due->Editor()->hasFocus());
    EXPECT_DOUBLE_EQ(amount->AsFloat(), 1234.5);

    // Typing a day completes the rest of the date from the pinned today and selects everything
    // after the day, so the month can be typed over; after the month only the year stays selected.
    Type(due, "12");
    EXPECT_EQ(due->Text(), "12.03.2024");
    EXPECT_EQ(due->Editor()->selectedText(), "03.2024");
    Type(due, "05");
    EXPECT_EQ(due->Editor()->selectedText(), "2024");
    // Plus steps the date one day forward, here across a year end.
    due->SetText("31.12.2024");
    Type(due, "+");
    EXPECT_EQ(due->Text(), "01.01.2025");
    // A letter is refused in a date edit: the beep hook counts it and the text stays as it was.
    Type(due, "a");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(due->Text(), "01.01.2025");

    Enter(at);
    at->SetText("23:30");
    // In a time edit plus leaves the text unchanged and does not beep either, since the count is
    // still 1 after the Delete below.
    Type(at, "+");
    EXPECT_EQ(at->Text(), "23:30");
    Key(at, Qt::Key_Delete);
    EXPECT_EQ(beeps, 1) << "Delete types nothing for the validator to refuse";
}

TEST_F(EditTest, EscBringsBackTheTextOfEnteringAndCaseAndPasswordOptionsApply)
{
    TvxEdit* name = AddEdit("eName");
    TvxEdit* code = AddEdit("eCode");
    name->SetText("Before");
    Show();
    // Entering records the current text, which Esc later brings back.
    Enter(name);
    Type(name, "xyz");
    EXPECT_TRUE(name->Modified());
    // Esc restores the recorded text and selects all six characters of it.
    Key(name, Qt::Key_Escape);
    EXPECT_EQ(name->Text(), "Before");
    EXPECT_EQ(SelStart(name), 0);
    EXPECT_EQ(SelLength(name), 6);

    // eoUpperCase applies both to typed keys and to text set from code.
    code->SetOptions(eoUpperCase);
    Enter(code);
    Type(code, "ab1");
    EXPECT_EQ(code->Text(), "AB1");
    code->SetText("lower");
    EXPECT_EQ(code->Text(), "LOWER");
    // Switching to lower case reformats the current text at once, and eoPassword switches the line
    // edit's echo mode.
    code->SetOptions(eoLowerCase | eoPassword);
    EXPECT_EQ(code->Text(), "lower");
    EXPECT_EQ(code->Editor()->echoMode(), QLineEdit::Password);
}

TEST_F(EditTest, RequiredEditShowsItsErrorInTheCaptionAndInABox)
{
    TScriptedMessages boxes;
    TvxEdit* due = AddEdit("eDue", TInputType::itDate);
    TvxEdit* other = AddEdit("eOther");
    // The ampersand marks a mnemonic; the caption's tooltip shows the text without it.
    due->SetLabelCaption("&Due");
    due->SetOptions(eoRequired);
    Show();
    Enter(other);
    EXPECT_EQ(due->CaptionLabel()->toolTip(), "Due");

    // Validate(true) is silent: an empty required field returns code 1, colours the caption yellow
    // on red and puts the message into its tooltip, but shows no box and leaves the focus where it
    // is.
    EXPECT_EQ(due->Validate(true), 1);
    EXPECT_EQ(due->ErrorCode(), 1);
    EXPECT_EQ(due->CaptionLabel()->Background(), ColorToQColor(clRed));
    EXPECT_EQ(due->CaptionLabel()->TextColor(), ColorToQColor(clYellow));
    EXPECT_EQ(due->CaptionLabel()->toolTip(), "Field is required");
    EXPECT_TRUE(boxes.Messages().empty()) << "silent";
    EXPECT_TRUE(other->Editor()->hasFocus());

    // Validate(false) shows the error as a box built as Error, code, in field, caption, then the
    // message, and moves the focus to the faulty edit.
    EXPECT_EQ(due->Validate(false), 1);
    ASSERT_EQ(boxes.Errors().size(), 1);
    EXPECT_EQ(boxes.Errors().first(), "Error 1 in field Due. Field is required.");
    EXPECT_TRUE(due->Editor()->hasFocus()) << "the faulty edit takes the focus";

    // A valid date returns 0, restores the white background and brings back the caption's own
    // tooltip.
    due->SetText("15.03.2024");
    EXPECT_EQ(due->Validate(false), 0);
    EXPECT_EQ(due->CaptionLabel()->Background(), ColorToQColor(clWhite));
    EXPECT_EQ(due->CaptionLabel()->toolTip(), "Due") << "the caption's own hint comes back";

    // A day the month does not have gives code 5; ClearError resets the code and colours without
    // validating again.
    due->SetText("31.02.2024");
    EXPECT_EQ(due->Validate(true), 5);
    due->ClearError();
    EXPECT_EQ(due->ErrorCode(), 0);
    EXPECT_EQ(due->CaptionLabel()->Background(), ColorToQColor(clWhite));

    // With its label hidden the field is named in the box by its object name; text that is no
    // integer in a ranged integer edit gives code 9 with both bounds in the message.
    TvxEdit* count = AddEdit("eCount", TInputType::itInteger);
    count->SetLabelVisible(false);
    count->SetMinValue("10");
    count->SetMaxValue("20");
    count->SetText("abc");
    EXPECT_EQ(count->Validate(false), 9);
    EXPECT_EQ(boxes.Errors().last(), "Error 9 in field eCount. Not between 10 and 20.");
}

TEST_F(EditTest, WarningsAreAskedUnlessSilent)
{
    TScriptedMessages boxes;
    TvxEdit* total = AddEdit("eTotal");
    total->SetLabelCaption("Total");
    // The status 999 set here leads to a Yes/No question instead of a plain error box.
    total->OnValidate = [](TvxCustomEdit*, int& status, QString& text) {
        status = 999;
        text = "Unusually large";
    };
    Show();
    // Answering Yes accepts the value, so Validate returns 0; the question adds a fixed second
    // line after the usual error text.
    boxes.Answer(mrYes);
    EXPECT_EQ(total->Validate(false), 0);
    ASSERT_EQ(boxes.Messages().size(), 1);
    EXPECT_EQ(boxes.Messages().front().Text, "Error 999 in field Total. Unusually large.\r\nVseeno nadaljujem?");
    EXPECT_EQ(boxes.Messages().front().Buttons, mbsYesNo);
    // No keeps code 999. In silent mode nothing is asked and the call returns 0, yet ErrorCode
    // still holds 999 and the box count stays at two.
    boxes.Answer(mrNo);
    EXPECT_EQ(total->Validate(false), 999);
    EXPECT_EQ(total->Validate(true), 0);
    EXPECT_EQ(total->ErrorCode(), 999);
    EXPECT_EQ(boxes.Messages().size(), 2);
}

TEST_F(EditTest, FormulasComputeInNumberEditsOnlyAndFailuresKeepTheText)
{
    TScriptedMessages boxes;
    TvxEdit* count = AddEdit("eCount", TInputType::itInteger);
    TvxEdit* price = AddEdit("ePrice", TInputType::itFloat);
    TvxEdit* note = AddEdit("eNote");
    TvxEdit* last = AddEdit("eLast");
    // NextControl makes Enter jump to eLast instead of the next edit in order.
    count->SetNextControl(last);
    Show();

    Enter(count);
    // A leading = in a number edit makes Enter evaluate the rest: 2*3 gives 6, the focus stays and
    // the one-character result is selected.
    Type(count, "=2*3");
    Key(count, Qt::Key_Return);
    EXPECT_EQ(count->Text(), "6");
    EXPECT_TRUE(count->Editor()->hasFocus()) << "the result stays for a look";
    EXPECT_EQ(SelLength(count), 1);
    // The second Enter finds no formula, so it moves on to NextControl.
    Key(count, Qt::Key_Return);
    EXPECT_TRUE(last->Editor()->hasFocus()) << "without a formula Enter moves to NextControl";

    Enter(price);
    // In a float edit the result gets two decimals: 7/2 gives 3,50.
    Type(price, "=7/2");
    Key(price, Qt::Key_Return);
    EXPECT_EQ(price->Text(), "3,50");

    Enter(count);
    count->SetText("");
    // An incomplete expression keeps the typed text and the focus, and its error is shown in one
    // box.
    Type(count, "=2*");
    Key(count, Qt::Key_Return);
    EXPECT_EQ(count->Text(), "=2*");
    EXPECT_TRUE(count->Editor()->hasFocus());
    EXPECT_EQ(boxes.Errors().size(), 1) << "the expression's message is shown";

    Enter(note);
    // In a text edit = is ordinary text and Enter only moves to NextControl.
    Type(note, "=2*3");
    Key(note, Qt::Key_Return);
    EXPECT_EQ(note->Text(), "=2*3") << "text edits keep what was typed";
    EXPECT_TRUE(last->Editor()->hasFocus());
}

TEST_F(EditTest, AllowedValuesGiveValuesLookupsAndUpDownStepping)
{
    TvxEdit* kind = AddEdit("eKind");
    // Entries of the form value;caption split into a stored value and a shown caption, and setting
    // them switches lookup timing to every change.
    kind->SetAllowedValues({"1;One", "2;Two", "3;Three"});
    EXPECT_EQ(kind->LookupTiming(), TLookupTiming(ltOnChange));
    kind->SetLookupVisible(true);
    Show();
    // Setting a caption gives its value and zero-based index: Two is value 2 at index 1.
    kind->SetText("Two");
    EXPECT_EQ(kind->GetValue(), "2");
    EXPECT_EQ(kind->ItemIndex(), 1);
    // Setting a value shows its caption in the lookup label; an unknown value leaves the label
    // empty.
    kind->SetText("2");
    EXPECT_EQ(kind->LookupCaption(), "Two") << "the lookup runs on every change";
    kind->SetText("9");
    EXPECT_EQ(kind->LookupCaption(), "");

    Enter(kind);
    kind->SetText("nothing");
    // Up from text that matches no caption is ignored, Down from it starts at the first caption,
    // and Up at the first stays there.
    Key(kind, Qt::Key_Up);
    EXPECT_EQ(kind->Text(), "nothing") << "Up from no match does nothing";
    Key(kind, Qt::Key_Down);
    EXPECT_EQ(kind->Text(), "One");
    Key(kind, Qt::Key_Up);
    EXPECT_EQ(kind->Text(), "One");
    // Three Downs from One stop at the last caption, Three, with all five characters selected.
    Key(kind, Qt::Key_Down);
    Key(kind, Qt::Key_Down);
    Key(kind, Qt::Key_Down);
    EXPECT_EQ(kind->Text(), "Three");
    EXPECT_EQ(SelLength(kind), 5);

    // Sorting orders the captions alphabetically.
    kind->SetAllowedValuesSorted(true);
    EXPECT_EQ(kind->Captions(), QStringList({"One", "Three", "Two"}));

    TvxEdit* plain = AddEdit("ePlain", TInputType::itInteger);
    // Entries without a semicolon have no value of their own, so the index is the value: Green is
    // 1, and AsInteger reads that too.
    plain->SetAllowedValues({"Red", "Green"});
    plain->SetText("Green");
    EXPECT_EQ(plain->GetValue(), "1");
    EXPECT_EQ(plain->AsInteger(), 1);
}

TEST_F(EditTest, ListPickerSearchesIncrementallyWithin500Milliseconds)
{
    // The manual clock replaces the time source, so the 500 ms search window is crossed only by
    // Advance.
    TManualClock clock(10000);
    TvxEdit* pick = AddEdit("ePick");
    pick->SetAllowedValues({"Alpha", "Beta", "Bravo"});
    pick->SetDropDownStyle(ddsDropDownList);
    int selects = 0;
    pick->OnSelect = [&](TvxCustomEdit*) { ++selects; };
    Show();
    Enter(pick);
    // b finds the first caption starting with b.
    Type(pick, "b");
    EXPECT_EQ(pick->Text(), "Beta");
    // Exactly 500 ms later the key still extends the search to br, so Bravo matches.
    clock.Advance(500);
    Type(pick, "r");
    EXPECT_EQ(pick->Text(), "Bravo");
    EXPECT_EQ(pick->Editor()->SearchText(), "br");
    // After 1000 ms the search restarts with r alone; no caption starts with r, so the item stays.
    clock.Advance(1000);
    Type(pick, "r");
    EXPECT_EQ(pick->Editor()->SearchText(), "r");
    EXPECT_EQ(pick->Text(), "Bravo") << "no caption starts with r";
    clock.Advance(1000);
    // Another pause, then a selects Alpha whole; Beta, Bravo and Alpha were the three changes of
    // item, so OnSelect ran three times.
    Type(pick, "a");
    EXPECT_EQ(pick->Text(), "Alpha");
    EXPECT_EQ(SelLength(pick), 5);
    EXPECT_EQ(selects, 3);

    // Without extended search each key searches alone, starting after the current item and
    // wrapping: from Alpha b gives Beta, then Bravo, then Beta again.
    pick->SetExtendedSearch(false);
    Type(pick, "b");
    Type(pick, "b");
    EXPECT_EQ(pick->Text(), "Bravo") << "each key alone, from after the current item";
    Type(pick, "b");
    EXPECT_EQ(pick->Text(), "Beta") << "and round from the first";
}

TEST_F(EditTest, CheckBoxLinkAndCheckedValidation)
{
    TvxEdit* from = AddEdit("eFrom");
    TvxEdit* to = AddEdit("eTo");
    TvxEdit* third = AddEdit("eThird");
    from->SetCheckVisible(true);
    int checks = 0;
    from->OnCheck = [&](TvxCustomEdit*) { ++checks; };
    Show();
    // An unchecked edit skips validation and returns 0.
    EXPECT_EQ(from->Validate(true), 0) << "an unchecked edit is not validated";
    Enter(from);
    // Ctrl+Space toggles the check without typing; once checked, the empty edit returns code 8.
    Key(from, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(from->Checked());
    EXPECT_EQ(from->Text(), "") << "Ctrl+Space types nothing";
    EXPECT_EQ(from->Validate(true), 8);
    Key(from, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(from->Checked());
    // Typing into an unchecked edit checks it; with the two toggles that makes three OnCheck
    // calls.
    Type(from, "x");
    EXPECT_TRUE(from->Checked()) << "typing checks the box";
    EXPECT_EQ(checks, 3);
    QTest::mouseClick(from->CheckBox(), Qt::LeftButton);
    EXPECT_FALSE(from->Checked());

    // SetLink makes to follow from's check state and sets from's LinkedBy back-reference; the
    // linked edit then validates like a checked one, empty giving 8 and any text 0.
    to->SetLink(from);
    EXPECT_EQ(from->LinkedBy(), to);
    EXPECT_FALSE(to->Checked());
    from->SetChecked(true);
    EXPECT_TRUE(to->Checked()) << "a linked edit follows its partner's check";
    EXPECT_EQ(to->Validate(true), 8);
    to->SetText("2");
    EXPECT_EQ(to->Validate(true), 0);

    // An edit may be linked by one other edit only and may not link itself; each refusal throws,
    // and MessageOf returns its text.
    EXPECT_EQ(MessageOf([&] { third->SetLink(from); }), "eTo already links that edit.");
    EXPECT_EQ(MessageOf([&] { from->SetLink(third); }), "This edit is already linked by eTo.");
    EXPECT_NE(MessageOf([&] { third->SetLink(third); }), "<no exception>") << "an edit cannot link itself";
    // Deleting the linking edit clears LinkedBy, which frees the partner for a new link.
    delete to;
    EXPECT_EQ(from->LinkedBy(), nullptr) << "removing the partner clears the reference";
    third->SetLink(from);
    EXPECT_EQ(from->LinkedBy(), third);
}

TEST_F(EditTest, SettingsKeepTextCheckAndListIndex)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("edits.ini"));
    TvxEdit* name = AddEdit("eName");
    name->SetCheckVisible(true);
    name->SetText("Ann");
    name->SetChecked(true);
    // Settings go into section MainSettings under the object name, and the check state gets its
    // own key with the _checked suffix.
    name->SaveSettings(ini);
    EXPECT_EQ(ini.ReadString("MainSettings", "eName", ""), "Ann");
    EXPECT_TRUE(ini.ReadBool("MainSettings", "eName_checked", false));
    name->SetText("");
    name->SetChecked(false);
    name->LoadSettings(ini);
    EXPECT_EQ(name->Text(), "Ann");
    EXPECT_TRUE(name->Checked());

    TvxEdit* pick = AddEdit("ePick");
    pick->SetAllowedValues({"Alpha", "Beta", "Gamma"});
    pick->SetDropDownStyle(ddsDropDownList);
    pick->SetText("Gamma");
    // A drop-down list stores the item index, not the caption: Gamma is 2.
    pick->SaveSettings(ini);
    EXPECT_EQ(ini.ReadInteger("MainSettings", "ePick", -1), 2);
    pick->SetText("Alpha");
    pick->LoadSettings(ini);
    EXPECT_EQ(pick->Text(), "Gamma");

    TvxEdit* plain = AddEdit("eColour");
    plain->SetAllowedValues({"Red", "Green"});
    ini.WriteString("MainSettings", "eColour", "green");
    // The stored text is matched to the allowed captions regardless of case and shown in the
    // caption's own spelling.
    plain->LoadSettings(ini);
    EXPECT_EQ(plain->Text(), "Green");

    TvxEdit* absent = AddEdit("eAbsent");
    absent->SetText("kept");
    // A key missing from the file leaves the text unchanged.
    absent->LoadSettings(ini);
    EXPECT_EQ(absent->Text(), "kept");
}

TEST_F(EditTest, EmptyNumberEditsBecomeZeroOnLeavingAndAccessorsNameTheField)
{
    TvxEdit* price = AddEdit("ePrice", TInputType::itFloat);
    TvxEdit* sum = AddEdit("eSum", TInputType::itCurrency);
    TvxEdit* note = AddEdit("eNote");
    Show();
    price->SetText("12,00");
    Enter(price);
    Key(price, Qt::Key_End);
    // Five Backspaces from the end remove all five characters of 12,00.
    for (int i = 0; i < 5; ++i)
        Key(price, Qt::Key_Backspace);
    EXPECT_EQ(price->Text(), "");
    // Leaving an emptied float edit fills in zero with two decimals; a currency edit does the
    // same, while an empty text edit stays empty.
    Enter(sum);
    EXPECT_EQ(price->Text(), "0,00") << "the user emptied it; leaving gives the formatted zero";
    Enter(note);
    EXPECT_EQ(sum->Text(), "0,00") << "zero, shown as the number edit shows numbers";
    Enter(price);
    EXPECT_EQ(note->Text(), "");

    note->SetText("abc");
    // Accessors that cannot convert throw with the method name and the field's object name in the
    // text, while AsVariant of a text edit returns the text itself.
    EXPECT_EQ(MessageOf([&] { (void)note->AsInteger(); }),
              "TvxCustomEdit.GetAsInteger: V polju eNote ni veljavna številka.");
    EXPECT_EQ(MessageOf([&] { (void)note->AsCurrency(); }),
              "TEditEditor.GetAsCurrency: V polju eNote ni veljaven znesek.");
    EXPECT_EQ(MessageOf([&] { (void)note->AsTime(); }),
              "TEditEditor.GetAsDateTime: V polju eNote ni veljaven čas.");
    EXPECT_EQ(note->AsVariant().toString(), "abc");
    // SetAsFloat formats with grouping and two decimals.
    price->SetAsFloat(1234.5);
    EXPECT_EQ(price->Text(), "1.234,50");
    EXPECT_EQ(price->AsVariant().toDouble(), 1234.5);
}

TEST_F(EditTest, PartsAreLaidOutLeftToRight)
{
    TvxEdit* edit = AddEdit("eLayout");
    Show();
    // A default edit is 169 by 20: a 2-pixel margin, the caption 50 wide from x 2 to 52, the
    // editor 115 wide up to 167, then the margin again.
    EXPECT_EQ(edit->size(), QSize(169, 20));
    EXPECT_EQ(edit->CaptionLabel()->geometry(), QRect(2, 2, 50, 16));
    EXPECT_EQ(edit->Editor()->geometry(), QRect(52, 2, 115, 16));

    // The check box takes 20 pixels on the left, shifting the caption to 22 and the editor to 72;
    // the button takes the last 20, from 147 to 167, leaving the editor 75 wide.
    edit->SetCheckVisible(true);
    edit->SetButtonVisible(true);
    EXPECT_EQ(edit->CheckBox()->geometry(), QRect(2, 2, 20, 16));
    EXPECT_EQ(edit->CaptionLabel()->x(), 22);
    EXPECT_EQ(edit->Button()->geometry(), QRect(147, 2, 20, 16));
    EXPECT_EQ(edit->Editor()->geometry(), QRect(72, 2, 75, 16));

    // The lookup label takes room from the editor, now 50 wide, and sits right after it at 72 + 50
    // = 122; longer text widens the editor and pushes the label along.
    edit->SetLookupVisible(true);
    EXPECT_EQ(edit->Editor()->width(), 50);
    EXPECT_EQ(edit->LookupLabel()->x(), 122);
    edit->SetText("abcdefghij");
    EXPECT_GT(edit->Editor()->width(), 50) << "the editor widens to its text";
    EXPECT_EQ(edit->LookupLabel()->x(), edit->Editor()->geometry().right() + 1);

    // With the caption on top the edit doubles to 40 high, the caption spans 165 and the editor
    // starts at y 22.
    edit->SetLabelPosition(lpTop);
    EXPECT_EQ(edit->height(), 40);
    EXPECT_EQ(edit->CaptionLabel()->geometry(), QRect(2, 2, 165, 20));
    EXPECT_EQ(edit->Editor()->y(), 22);
    // With the label hidden the editor follows the check box directly at 22.
    edit->SetLabelVisible(false);
    edit->SetLabelPosition(lpLeft);
    EXPECT_EQ(edit->CheckBox()->geometry(), QRect(2, 2, 20, 16));
    EXPECT_EQ(edit->Editor()->x(), 22);

    // Read-only takes the editor out of the focus chain and paints it in the button face colour.
    edit->SetReadOnly(true);
    EXPECT_EQ(edit->Editor()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(edit->Editor()->palette().color(QPalette::Base), ColorToQColor(clBtnFace));
}

TEST_F(EditTest, AFocusedEditCanBeFreedWithItsPickerOpen)
{
    TvxEdit* due = AddEdit("eDue", TInputType::itDate);
    AddEdit("eOther");
    int exits = 0;
    due->OnExit = [&](TvxCustomEdit*) { ++exits; };
    Show();
    Enter(due);
    // F5 opens the date picker as a drop-down form.
    Key(due, Qt::Key_F5);
    ASSERT_TRUE(IsDropDownFormOpen());
    // Deleting the focused edit closes the picker, and once the posted deletes are flushed no
    // OnExit call comes from it.
    delete due;
    EXPECT_FALSE(IsDropDownFormOpen());
    FlushDeletes();
    EXPECT_EQ(exits, 0) << "a freed edit reports nothing";
}

TEST_F(EditTest, FocusColourAndChangedEvent)
{
    TvxEdit* first = AddEdit("eFirst");
    TvxEdit* second = AddEdit("eSecond");
    int changed = 0;
    first->OnChanged = [&](TvxCustomEdit*) { ++changed; };
    Show();
    // A focused editor gets the info background, and leaving restores the window colour.
    Enter(first);
    EXPECT_EQ(first->Editor()->palette().color(QPalette::Base), ColorToQColor(clInfoBk));
    Enter(second);
    EXPECT_EQ(first->Editor()->palette().color(QPalette::Base), ColorToQColor(clWindow));
    EXPECT_EQ(changed, 0) << "nothing typed";
    Enter(first);
    // Focus changes without typing did not call OnChanged; after typing and Enter, which also
    // moves the focus on, it has been called once.
    Type(first, "a");
    Key(first, Qt::Key_Return);
    EXPECT_TRUE(second->Editor()->hasFocus());
    EXPECT_EQ(changed, 1);
}

} // namespace
