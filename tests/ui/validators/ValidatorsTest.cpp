/*
 * Drives the validator of each input type through TEditorModel, an editor without widgets, and
 * checks what typing, leaving, Check and the display and value texts give. The fixture pins the
 * locale and today, so dates and numbers come out the same on every machine. The typing table is
 * fed to Type one key at a time. Type calls KeyDown, KeyPress and, for inserted keys, Reformat,
 * copying the validator's text and selection back after each call. Check results are compared as
 * fault numbers, with the limits set directly on the validator. A last test without the fixture
 * covers the parsing of allowed entries and two small counting helpers.
 */
#include "tests/ui/validators/ValidatorTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lm::test::TEditorModel;

namespace {

// Both scopes are members, so the pinned locale and now exist before the test body runs and last
// to its end.
class ValidatorsTest : public testing::Test
{
protected:
    FormatSettingsScope locale{lm::test::EditLocale()};
    FixedNowScope now{lm::test::PinnedNow()};
};

// Start text and selection, keys typed (then "leave" when Leave is set) ->
// text, selection and beeps.
struct TTypingCase
{
    const char* Name;
    TInputType Type;
    const char* Start;
    // SelStart and SelLength are the caret and selection before the first key. Keys are typed one
    // character at a time, so an empty Keys types nothing and only Leave acts.
    int SelStart;
    int SelLength;
    const char* Keys;
    bool Leave;
    // Text, ExpectSelStart and ExpectSelLength are read after all keys and the optional Leave.
    // Beeps is the total over the whole Keys string, for example 2 for "a-" on an integer.
    const char* Text;
    int ExpectSelStart;
    int ExpectSelLength;
    // The expected beep count for the whole row; 0 means every key was taken.
    int Beeps;
};

// Worked example, the row typing "1205" into a date: after "12" the day is completed from today to
// "12.03.2024", with the month and year selected (caret 3, length 7). The next two digits replace
// that selection, and once the month is in, the remembered year 2024 is selected (6, 4).
const TTypingCase kTypingCases[] = {
    // Numbers: separators while typing, the decimal separator jumps to the decimals.
    {"float digits get thousands and decimals", TInputType::itFloat, "", 0, 0, "1234", false, "1.234,00", 5, 0, 0},
    {"float decimal separator selects the decimals", TInputType::itFloat, "1.234,00", 5, 0, ",", false, "1.234,00", 6, 2, 0},
    {"float one typed decimal stays", TInputType::itFloat, "1.234,00", 6, 2, "5", false, "1.234,5", 7, 0, 0},
    {"float leaving fills the decimals", TInputType::itFloat, "1.234,5", 7, 0, "", true, "1.234,50", 7, 0, 0},
    {"float separator into empty text", TInputType::itFloat, "", 0, 0, ",", false, "0,00", 2, 2, 0},
    {"float separator over a whole selection", TInputType::itFloat, "12,00", 0, 5, ",", false, "0,00", 2, 2, 0},
    {"float letters beep", TInputType::itFloat, "12,00", 2, 0, "a", false, "12,00", 2, 0, 1},
    {"float minus only at the start", TInputType::itFloat, "12,00", 2, 0, "-", false, "12,00", 2, 0, 1},
    {"float negative number", TInputType::itFloat, "", 0, 0, "-5", false, "-5,00", 2, 0, 0},
    {"float formula typed as is", TInputType::itFloat, "", 0, 0, "=2*3", false, "=2*3", 4, 0, 0},
    {"currency as float", TInputType::itCurrency, "", 0, 0, "12345", true, "12.345,00", 6, 0, 0},
    {"integer digits and a leading minus", TInputType::itInteger, "", 0, 0, "-12", false, "-12", 3, 0, 0},
    {"integer letters and inner minus beep", TInputType::itInteger, "12", 2, 0, "a-", false, "12", 2, 0, 2},
    {"integer minus over the whole text", TInputType::itInteger, "-12", 0, 3, "-", false, "-", 1, 0, 0},
    // Dates: completion with the remembered month and year (today: 15.03.2024).
    {"date two digits complete the day", TInputType::itDate, "", 0, 0, "12", false, "12.03.2024", 3, 7, 0},
    {"date then the month selects the year", TInputType::itDate, "", 0, 0, "1205", false, "12.05.2024", 6, 4, 0},
    {"date the year typed over", TInputType::itDate, "", 0, 0, "12051999", false, "12.05.1999", 10, 0, 0},
    {"date separator completes a one-digit day", TInputType::itDate, "", 0, 0, "5.", false, "05.03.2024", 3, 7, 0},
    {"date comma and slash are separators", TInputType::itDate, "", 0, 0, "5/7,", false, "05.07.2024", 6, 4, 0},
    {"date separator at the start beeps", TInputType::itDate, "", 0, 0, ".", false, "", 0, 0, 1},
    {"date separator after a separator beeps", TInputType::itDate, "5.", 2, 0, ".", false, "5.", 2, 0, 1},
    {"date third separator beeps", TInputType::itDate, "1.2.2024", 8, 0, ".", false, "1.2.2024", 8, 0, 1},
    {"date space is today", TInputType::itDate, "", 0, 0, " ", false, "15.03.2024", 3, 7, 0},
    {"date plus steps over the year", TInputType::itDate, "31.12.2024", 2, 0, "+", false, "01.01.2025", 2, 0, 0},
    {"date minus on a broken date is yesterday", TInputType::itDate, "xx", 1, 0, "-", false, "14.03.2024", 1, 0, 0},
    {"date letters beep", TInputType::itDate, "", 0, 0, "a", false, "", 0, 0, 1},
    {"date leaving writes the mask", TInputType::itDate, "1.2.2024", 8, 0, "", true, "01.02.2024", 8, 0, 0},
    {"date leaving keeps a broken date", TInputType::itDate, "31.02.", 6, 0, "", true, "31.02.", 6, 0, 0},
    // Months.
    {"month two digits and the remembered year", TInputType::itMonth, "", 0, 0, "03", false, "03.2024", 3, 4, 0},
    {"month a new year gets no separator", TInputType::itMonth, "03.2024", 3, 4, "20", false, "03.20", 5, 0, 0},
    {"month only one separator", TInputType::itMonth, "03.2024", 7, 0, ".", false, "03.2024", 7, 0, 1},
    {"month separator completes the month", TInputType::itMonth, "", 0, 0, "7.", false, "07.2024", 3, 4, 0},
    {"month plus over the year", TInputType::itMonth, "12.2024", 0, 0, "+", false, "01.2025", 0, 0, 0},
    {"month minus back over the year", TInputType::itMonth, "01.2024", 0, 0, "-", false, "12.2023", 0, 0, 0},
    {"month space is this month", TInputType::itMonth, "", 0, 0, " ", false, "03.2024", 3, 4, 0},
    // Times (now: 10:20:30; the mask has no seconds).
    {"time plus an hour", TInputType::itTime, "10:30", 0, 0, "+", false, "11:30", 0, 0, 0},
    {"time plus past midnight stays", TInputType::itTime, "23:30", 5, 0, "+", false, "23:30", 5, 0, 0},
    {"time minus to midnight stays", TInputType::itTime, "01:00", 5, 0, "-", false, "01:00", 5, 0, 0},
    {"time two digits complete the hour", TInputType::itTime, "", 0, 0, "10", false, "10:20", 3, 2, 0},
    {"time minutes put the caret at the end", TInputType::itTime, "10:20", 3, 2, "30", false, "10:30", 5, 0, 0},
    {"time separator keys give the time separator", TInputType::itTime, "", 0, 0, "9.", false, "09:20", 3, 2, 0},
    {"time colon itself beeps", TInputType::itTime, "9", 1, 0, ":", false, "9", 1, 0, 1},
    {"time space is now", TInputType::itTime, "", 0, 0, " ", false, "10:20", 3, 2, 0},
    {"time leaving writes the mask", TInputType::itTime, "9:5", 3, 0, "", true, "09:05", 3, 0, 0},
};

TEST_F(ValidatorsTest, TypingCompletesAndFiltersByInputType)
{
    // Each row gets a new editor, so beeps and remembered month or year never carry over from one
    // row to the next. A failing row is named by c.Name.
    for (const TTypingCase& c : kTypingCases) {
        TEditorModel editor(c.Type);
        editor.Set(c.Start, c.SelStart, c.SelLength);
        editor.Type(QString::fromUtf8(c.Keys));
        // Leave runs Normalize, as happens when focus leaves the edit. Rows that test typing alone
        // skip it.
        if (c.Leave)
            editor.Leave();
        EXPECT_EQ(editor.EditText, QString::fromUtf8(c.Text)) << c.Name;
        EXPECT_EQ(editor.SelStart, c.ExpectSelStart) << c.Name;
        EXPECT_EQ(editor.SelLength, c.ExpectSelLength) << c.Name;
        EXPECT_EQ(editor.Beeps, c.Beeps) << c.Name;
    }
}

// Two separate cases: a refused key with Ctrl held, and Return on a date that is not yet in mask
// form.
TEST_F(ValidatorsTest, CtrlKeepsRefusedKeysAndEnterNormalises)
{
    TEditorModel editor(TInputType::itInteger);
    editor.Set("12");
    // On an integer edit 'c' beeps; with Ctrl held the validator passes it on, so Beeps stays 0.
    editor.Type(u'c', Qt::ControlModifier);
    EXPECT_EQ(editor.Beeps, 0) << "a refused key with Ctrl held passes on (the editor's shortcuts)";

    TEditorModel date(TInputType::itDate);
    date.Set("1.2.2024");
    int key = Qt::Key_Return;
    // Return is sent to KeyDown alone, not through Type, so the result is read from the
    // validator's Text. SaveState first gives it the text and a caret at the end (8, 0).
    date.Validator->SaveState(date.EditText, 8, 0);
    date.Validator->KeyDown(key, Qt::NoModifier);
    EXPECT_EQ(date.Validator->Text, "01.02.2024");
}

// The option filters and the fill act only in the base validator that the default TEditorModel
// constructor makes; an itString validator ignores them.
TEST_F(ValidatorsTest, OptionFiltersAndFillBelongToTheBaseValidatorOnly)
{
    struct TCase
    {
        TEditOptions Options;
        const char* Keys;
        const char* Text;
    } cases[] = {
        {eoNumbersOnly, "a1 2", "12"},
        {eoAlphaOnly, "aŠ1-č ", "aŠč"},
        {eoAlphaNumOnly, "a-1_.!? Ž", "a-1_.Ž"},
        {eoNoSpaces, "a b", "ab"},
    };
    // Each option is tried on both editors. The plain one drops the refused keys without beeping,
    // while the itString one keeps every key typed.
    for (const TCase& c : cases) {
        TEditorModel plain;
        plain.EditOptions = c.Options;
        plain.Type(QString::fromUtf8(c.Keys));
        EXPECT_EQ(plain.EditText, QString::fromUtf8(c.Text)) << c.Keys;
        EXPECT_EQ(plain.Beeps, 0) << "filtered keys are dropped quietly";

        TEditorModel text(TInputType::itString);
        text.EditOptions = c.Options;
        text.Type(QString::fromUtf8(c.Keys));
        EXPECT_EQ(text.EditText, QString::fromUtf8(c.Keys)) << "an itString edit filters nothing";
    }

    // The fill acts on Leave and pads on the left up to MaxLength: "42" with a MaxLength of 5 gets
    // three fill characters in front.
    TEditorModel zeros;
    zeros.EditOptions = eoFillZero;
    zeros.EditMaxLength = 5;
    zeros.Set("42");
    zeros.Leave();
    EXPECT_EQ(zeros.EditText, "00042");
    zeros.EditOptions = eoFillSpace;
    zeros.Set("42");
    zeros.Leave();
    EXPECT_EQ(zeros.EditText, "   42");
    // With MaxLength 0 there is no width to fill to, so the text stays as it is.
    zeros.EditMaxLength = 0;
    zeros.Set("42");
    zeros.Leave();
    EXPECT_EQ(zeros.EditText, "42") << "no MaxLength, no fill";

    // The same fill options on an itString edit change nothing.
    TEditorModel text(TInputType::itString);
    text.EditOptions = eoFillZero;
    text.EditMaxLength = 5;
    text.Set("42");
    text.Leave();
    EXPECT_EQ(text.EditText, "42");
}

TEST_F(ValidatorsTest, CheckGivesTheNumberOfTheFirstFault)
{
    // The table shows the codes: 1 for a required empty text, 2 to 6 for a text the type cannot
    // read (integer 2, float 3, currency 4, date and month 5, time 6), 9 outside the limits, 11
    // and 12 for a missing file or folder, 0 for no fault.
    struct TCase
    {
        TInputType Type;
        TEditOptions Options;
        const char* Min;
        const char* Max;
        const char* Text;
        int Code;
    } cases[] = {
        {TInputType::itString, eoRequired, "", "", "", 1},
        {TInputType::itString, 0, "", "", "", 0},
        {TInputType::itInteger, eoRequired, "10", "", "", 1},
        {TInputType::itInteger, 0, "", "", "abc", 2},
        {TInputType::itInteger, 0, "10", "", "abc", 9},   // no conversion while a limit is set
        {TInputType::itInteger, 0, "10", "20", "9", 9},
        {TInputType::itInteger, 0, "10", "20", "21", 9},
        {TInputType::itInteger, 0, "10", "20", "15", 0},
        {TInputType::itInteger, 0, "", "", "", 0},
        {TInputType::itFloat, 0, "", "", "1.234,5", 0},
        {TInputType::itFloat, 0, "", "", "1,2,3", 3},
        {TInputType::itFloat, 0, "0", "1000", "1.234,5", 9},
        {TInputType::itFloat, 0, "0", "2000", "1.234,5", 0},
        {TInputType::itCurrency, 0, "", "", "x", 4},
        {TInputType::itDate, 0, "", "", "31.02.2024", 5},
        {TInputType::itDate, 0, "1.3.2024", "31.3.2024", "15.03.2024", 0},
        {TInputType::itDate, 0, "1.3.2024", "31.3.2024", "01.04.2024", 9},
        {TInputType::itDate, 0, "1.3.2024", "", "29.02.2024", 9},
        {TInputType::itMonth, 0, "", "", "13.2024", 5},
        {TInputType::itMonth, 0, "15.3.2024", "", "03.2024", 9},   // the month counts from its 1st
        {TInputType::itMonth, 0, "1.3.2024", "", "03.2024", 0},
        {TInputType::itTime, 0, "", "", "25:00", 6},
        {TInputType::itTime, 0, "8:00", "16:00", "16:30", 9},
        {TInputType::itTime, 0, "8:00", "16:00", "12:00", 0},
        {TInputType::itFile, 0, "", "", "", 0},
        {TInputType::itFile, 0, "", "", "/no/such/file.txt", 11},
        {TInputType::itFolder, 0, "", "", "/no/such/folder", 12},
    };
    // A new editor for each case. MinValue and MaxValue take text in the pinned locale's formats,
    // and an empty text means no limit on that side.
    for (const TCase& c : cases) {
        TEditorModel editor(c.Type);
        editor.EditOptions = c.Options;
        editor.Validator->MinValue = c.Min;
        editor.Validator->MaxValue = c.Max;
        editor.EditText = QString::fromUtf8(c.Text);
        EXPECT_EQ(editor.Check(), c.Code) << int(c.Type) << " " << c.Text << " [" << c.Min << ", " << c.Max << "]";
    }

    // Files and folders are checked on disk, so a real file and folder are made in a temporary
    // folder that is removed with dir.
    QTemporaryDir dir;
    QFile file(dir.filePath("present.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TEditorModel fileEdit(TInputType::itFile);
    fileEdit.EditText = file.fileName();
    EXPECT_EQ(fileEdit.Check(), 0);
    fileEdit.EditText = dir.path();
    // The same path passes as a folder below, so itFile must refuse folders on its own.
    EXPECT_EQ(fileEdit.Check(), 11) << "a folder is no file";
    TEditorModel folderEdit(TInputType::itFolder);
    folderEdit.EditText = dir.path();
    EXPECT_EQ(folderEdit.Check(), 0);
}

TEST_F(ValidatorsTest, DisplayAndValueTexts)
{
    TEditorModel number(TInputType::itFloat);
    // The value text drops the thousands separator but keeps the locale's decimal comma; the
    // display text puts the separator back and fills two decimals.
    number.Validator->Text = "1.234,5";
    EXPECT_EQ(number.Validator->GetValueText(), "1234,5");
    EXPECT_EQ(number.Validator->GetDisplayText(), "1.234,50");
    number.Validator->Text = "=2*3";
    EXPECT_EQ(number.Validator->GetDisplayText(), "") << "an unevaluated formula shows nothing";
    number.Validator->Text = "x";
    // A text that is neither a number nor a formula makes GetDisplayText throw instead of
    // returning empty.
    EXPECT_ANY_THROW(number.Validator->GetDisplayText());

    TEditorModel index(TInputType::itInteger);
    // With plain entries the value is the zero-based position of the matching caption, found
    // without regard to case: "beta" gives 1, and no match gives -1.
    index.Allowed = {"Alpha", "Beta"};
    index.Validator->Text = "beta";
    EXPECT_EQ(index.Validator->GetValueText(), "1") << "plain entries: the position";
    index.Validator->Text = "Gamma";
    EXPECT_EQ(index.Validator->GetValueText(), "-1");
    // Once the first entry carries a value ("1;One"), the typed text itself is the value, even one
    // that is not listed.
    index.Allowed = {"1;One"};
    index.Validator->Text = "7";
    EXPECT_EQ(index.Validator->GetValueText(), "7");

    TEditorModel month(TInputType::itMonth);
    month.Validator->Text = "3.2024";
    EXPECT_EQ(month.Validator->GetDisplayText(), "03.2024");
    EXPECT_EQ(DefaultDisplayMask(TInputType::itTime), "hh:nn");
    EXPECT_EQ(InputTypeInfo().NameOf(int(TInputType::itFolder)), "itFolder");
    // NameOf maps the number of a type or option to its name; option 11 is eoNoGridDropDown.
    EXPECT_EQ(EditOptionInfo().NameOf(11), "eoNoGridDropDown");
}

TEST(ValidatorHelpersTest, EntriesAndCounting)
{
    // An entry splits at its first ';' only: the value is what comes before it and the caption is
    // the rest, with later ';' kept. Without a ';' both are the whole entry.
    EXPECT_EQ(AllowedEntryValue("1;One;Uno"), "1");
    EXPECT_EQ(AllowedEntryCaption("1;One;Uno"), "One;Uno");
    EXPECT_EQ(AllowedEntryValue("Plain"), "Plain");
    EXPECT_EQ(AllowedEntryCaption("Plain"), "Plain");
    // CountChar counts each occurrence: the two dots in "1.2.3".
    EXPECT_EQ(CountChar(u'.', "1.2.3"), 2);
    // Both of the last two characters must be digits, so a lone "2" and "1a" fail.
    EXPECT_TRUE(EndsWithTwoDigits("a12"));
    EXPECT_FALSE(EndsWithTwoDigits("2"));
    EXPECT_FALSE(EndsWithTwoDigits("1a"));
}

} // namespace
