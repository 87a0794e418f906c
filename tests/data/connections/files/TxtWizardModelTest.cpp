// What the text import wizard guesses and builds from a file's lines: the
// format, the breaks of fixed-width lines, the columns and their names.

#include "data/connections/txt/TxtWizardModel.h"

#include "tests/data/connections/files/FileFolder.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace txt_wizard_model {

// Widths of the model's columns in their order, so a test can compare a whole layout with one
// vector.
std::vector<int> Sizes(const TTxtWizardModel& model)
{
    std::vector<int> sizes;
    for (const TTxtColumn& c : model.Columns())
        sizes.push_back(c.Size);
    return sizes;
}

// Reads each column's stored Name, not ColumnName(), so no CSV unquoting is applied to these
// names.
QStringList Names(const TTxtWizardModel& model)
{
    QStringList names;
    for (const TTxtColumn& c : model.Columns())
        names << c.Name;
    return names;
}

// DetectFormat returns 2 with Delimiter() set for delimited lines, 1 for fixed-width lines and 0
// when it makes no guess; each case below pins one of these outcomes.
TEST(TxtWizardModel, DetectFormatGuessesDelimitersBeforeFixedWidth)
{
    struct Case
    {
        QStringList Lines;
        int Result;
        QChar Delimiter;
    };
    // Read together, the cases show that no lines give 0, that one line with two commas gives 0
    // while one with three gives 2, that equal-length lines of 8 give 1 but lines of 7 and 8 give
    // 0, and that when both ',' and ';' appear the ';' wins if there is one comma or the comma
    // count differs from line to line.
    const Case cases[] = {
        {{}, 0, QChar()},
        {{"a;b;c;d", "e;f;g;h"}, 2, u';'},
        {{"a,b,c"}, 0, QChar()},                        // two commas are not enough alone
        {{"a,b,c,d"}, 2, u','},
        {{"a\tb\tc", "d\te\tf"}, 2, u'\t'},
        {{"a|b|c", "d|e|f"}, 2, u'|'},
        {{"a,b;c;d", "e,f;g;h"}, 2, u';'},              // one comma is not enough
        {{"a,b,c;d;e", "f,g;h;i"}, 2, u';'},            // commas differ between the lines
        {{"abc  def", "xyz  uvw"}, 1, QChar()},         // same length, no delimiter
        {{"abc def", "xyz uvwx"}, 0, QChar()},          // different lengths: no guess
        {{"abc def"}, 0, QChar()},
    };
    for (const Case& c : cases) {
        TTxtWizardModel model;
        model.SetLines(c.Lines);
        // Each failure message carries the case's lines joined by '/' so the failing row can be
        // found.
        EXPECT_EQ(model.DetectFormat(), c.Result) << c.Lines.join(u'/').toStdString();
        // Delimiter() is compared only when a delimited format was detected; the QChar() entries
        // of the other cases are never checked.
        if (c.Result == 2) {
            EXPECT_EQ(model.Delimiter(), c.Delimiter) << c.Lines.join(u'/').toStdString();
        }
    }
}

// DetectColumnBreaks marks the positions where a column starts, and BuildColumnsFromBreaks turns
// them into sizes that run from one break to the next and from the last break to the line width.
TEST(TxtWizardModel, ColumnBreaksOfFixedWidthLines)
{
    struct Case
    {
        QStringList Lines;
        std::vector<int> Breaks;
        std::vector<int> Sizes;
    };
    // For "abc  def" over "xyz  uvw", positions 3 and 4 are blank in both lines, so the break
    // falls at 5, the first character after the shared blanks; the columns are then 5 and 8 - 5 =
    // 3 wide.
    const Case cases[] = {
        {{"abc  def", "xyz  uvw"}, {5}, {5, 3}},
        // Where only one line is blank the run ends without a break.
        {{"ab cd ef", "abc d ef"}, {6}, {6, 2}},
        {{"a b  c  ", "a b  c  "}, {2, 5}, {2, 3, 3}},
        // One line (or lines of other lengths): a word after two blanks.
        {{"name   city  x y"}, {7, 13}, {7, 6, 3}},
        {{"id  name", "1  Ann"}, {4}, {4, 4}},
        {{"single"}, {}, {6}},
    };
    for (const Case& c : cases) {
        TTxtWizardModel model;
        model.SetLines(c.Lines);
        model.SetMode(twmBreaks);
        model.DetectColumnBreaks();
        std::vector<int> breaks;
        // Breaks() holds one flag per character position; this loop turns the set flags into the
        // list of positions to compare.
        for (size_t p = 0; p < model.Breaks().size(); ++p)
            if (model.Breaks()[p])
                breaks.push_back(int(p));
        EXPECT_EQ(breaks, c.Breaks) << c.Lines.join(u'/').toStdString();
        model.BuildColumnsFromBreaks();
        EXPECT_EQ(Sizes(model), c.Sizes) << c.Lines.join(u'/').toStdString();
        // After building, the first column is the active one in every case.
        EXPECT_EQ(model.ActiveColumn(), 0);
    }
}

// ToggleBreak accepts 0, 3, 6 and 7 and refuses 8, the text width, and -1; a second toggle at a
// position removes its break, and a break at 0 adds no column.
TEST(TxtWizardModel, ClickedBreaksMakeTheColumnsAndPositionZeroMakesNone)
{
    TTxtWizardModel model;
    model.SetLines({"abcdefgh"});
    struct Step
    {
        int Boundary;
        bool Accepted;
    };
    // Traced: 3 on, 0 accepted, 6 on, 8 and -1 refused, 6 again off, 7 on; the breaks left are 3
    // and 7, so the 8-character line splits into 3, 7 - 3 = 4 and 8 - 7 = 1 characters.
    const Step steps[] = {{3, true}, {0, true}, {6, true}, {8, false}, {-1, false}, {6, true}, {7, true}};
    for (const Step& s : steps)
        EXPECT_EQ(model.ToggleBreak(s.Boundary), s.Accepted) << s.Boundary;
    model.BuildColumnsFromBreaks();
    EXPECT_EQ(Sizes(model), (std::vector<int>{3, 4, 1}));
    // Without a header, columns are named Column1, Column2 and so on in order.
    EXPECT_EQ(Names(model), (QStringList{"Column1", "Column2", "Column3"}));
    // Position 3 is the first character of the second column, so it maps to index 1; position 8
    // lies past the last character and maps to -1.
    EXPECT_EQ(model.ColumnAtPosition(3), 1);
    EXPECT_EQ(model.ColumnAtPosition(8), -1);
    // UpdateTextWidth leaves the width at 8 but clears every break flag, including those at 3 and
    // 7.
    model.UpdateTextWidth();
    EXPECT_EQ(model.TextWidth(), 8);
    EXPECT_EQ(model.Breaks(), std::vector<bool>(8, false));
}

// Each case sets the delimiter, the CSV flag and the preview mode before BuildDelimitedColumns,
// and the sizes come from the widest field found at each column position across all lines.
TEST(TxtWizardModel, DelimitedColumnsAreTheWidestFieldsMeasuredFromDelimiterToDelimiter)
{
    struct Case
    {
        QStringList Lines;
        QChar Delimiter;
        bool Csv;
        std::vector<int> Sizes;
    };
    // With CSV off, the quoted ';' of the first line splits it into three fields, so the same
    // lines give three columns instead of two; with CSV on, a "" inside an unquoted field leaves
    // the following ';' a delimiter, giving widths 4 and 1.
    const Case cases[] = {
        {{"a;bb;c", "aaa;b;cc"}, u';', false, {3, 3, 3}},
        {{"a;b;", "a;b;c;d"}, u';', false, {1, 2, 2, 1}},   // a trailing delimiter ends the line's fields
        {{"abc", "", "x;y"}, u';', false, {2, 1}},          // no delimiter: width - 1; empty line: no field
        {{"\"a;b\";c", "d;e"}, u';', true, {5, 5}},         // quoted delimiters do not count
        {{"\"a;b\";c", "d;e"}, u';', false, {2, 5, 1}},
        {{"a\"\"b;c"}, u';', true, {4, 1}},                // "" outside a quote opens nothing
    };
    for (const Case& c : cases) {
        TTxtWizardModel model;
        model.SetLines(c.Lines);
        model.SetDelimiter(c.Delimiter);
        model.SetCsvFormat(c.Csv);
        model.SetMode(twmDelimitedPreview);
        model.BuildDelimitedColumns();
        EXPECT_EQ(Sizes(model), c.Sizes) << c.Lines.join(u'/').toStdString() << " csv " << c.Csv;
        // Building again gives the same columns.
        model.UpdateTextWidth();
        // The second build follows UpdateTextWidth and must yield the same sizes, so building
        // replaces the previous columns rather than adding to them.
        model.BuildDelimitedColumns();
        EXPECT_EQ(Sizes(model), c.Sizes) << c.Lines.join(u'/').toStdString();
    }
    // A line of 700 delimiters and a final 'x' has 701 fields, but the model stops at MaxColumns
    // columns.
    TTxtWizardModel wide;
    wide.SetLines({QString(u';').repeated(700) + u'x'});
    wide.SetDelimiter(u';');
    wide.BuildDelimitedColumns();
    EXPECT_EQ(int(wide.Columns().size()), TTxtWizardModel::MaxColumns);
}

// With a header the first line moves out of Lines() into HeaderText(), and its fields become the
// column names.
TEST(TxtWizardModel, ColumnNamesComeFromTheHeaderByMode)
{
    TTxtWizardModel model;
    model.SetLines({"\"id\";\"full name\"", "1;Ann"});
    model.SetHasHeader(true);
    EXPECT_EQ(model.HeaderText(), QStringLiteral("\"id\";\"full name\""));
    EXPECT_EQ(model.Lines(), QStringList{"1;Ann"});
    model.SetDelimiter(u';');
    model.SetCsvFormat(true);
    model.SetMode(twmDelimitedPreview);
    model.BuildDelimitedColumns();
    // On the preview page the names keep the header's quote characters as written.
    EXPECT_EQ(Names(model), (QStringList{"\"id\"", "\"full name\""}));
    // Built again on the column page, a surrounding pair of quotes goes,
    // and only that: building once more keeps the names.
    model.SetMode(twmDelimitedColumns);
    for (int round = 0; round < 2; ++round) {
        model.BuildDelimitedColumns();
        EXPECT_EQ(Names(model), (QStringList{"id", "full name"}));
    }
    // ColumnName applies CSV unquoting when CSV is on: the outer quotes go and each doubled quote
    // becomes one, so "a""b" reads as a"b; with CSV off it returns the stored name as it stands.
    model.Columns()[0].Name = QStringLiteral("\"a\"\"b\"");
    EXPECT_EQ(model.ColumnName(0), QStringLiteral("a\"b"));
    model.SetCsvFormat(false);
    EXPECT_EQ(model.ColumnName(0), QStringLiteral("\"a\"\"b\""));

    // In the breaks mode the names are the header's characters between breaks: "id  name " cut at
    // 4 gives "id  " and "name ".
    TTxtWizardModel fixed;
    fixed.SetLines({"id  name ", "1   Ann  ", "2   Bob  "});
    fixed.SetHasHeader(true);
    fixed.SetMode(twmBreaks);
    fixed.UpdateTextWidth();
    fixed.DetectColumnBreaks();
    fixed.BuildColumnsFromBreaks();
    EXPECT_EQ(Names(fixed), (QStringList{"id  ", "name "}));   // the header's characters, blanks included
    // Turning the header off puts the header text back as the first line, and ColumnName then
    // falls back to the numbered default.
    fixed.SetHasHeader(false);
    EXPECT_EQ(fixed.Lines().first(), QStringLiteral("id  name "));
    EXPECT_EQ(fixed.ColumnName(1), QStringLiteral("Column2"));
}

// CRLF, LF and CR each end a line, the last line needs no ending, and TextWidth is the length of
// the longest line, here "three" with 5.
TEST(TxtWizardModel, LinesOfAFileInEveryLineEnding)
{
    lm::test::TFileFolder folder;
    folder.Write(QStringLiteral("a.txt"), "one\r\ntwo\nthree\rfour");
    TTxtWizardModel model;
    model.LoadFromFile(folder.FilePath(QStringLiteral("a.txt")));
    EXPECT_EQ(model.Lines(), (QStringList{"one", "two", "three", "four"}));
    EXPECT_EQ(model.TextWidth(), 5);
    // A missing file makes LoadFromFile throw Exception.
    EXPECT_THROW(model.LoadFromFile(folder.FilePath(QStringLiteral("none.txt"))), Exception);
}

// Each byte sequence below must load into the same lines: UTF-8 with and without its byte order
// mark, UTF-16 in either byte order, and, for bytes that are not UTF-8, the single-byte code page
// of the third case.
TEST(TxtWizardModel, ThePreviewReadsUtf8AndUtf16FilesAsTheTableWill)
{
    lm::test::TFileFolder folder;
    const QString text = QString::fromUtf8("Škofja;Київ\r\nx;y");
    const QByteArray utf8 = text.toUtf8();
    // Each UTF-16 file starts with its byte order mark, since the encoder gets the WriteBom flag.
    auto utf16 = [&](QStringConverter::Encoding encoding) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        return QByteArray(encoder(text));
    };
    const std::pair<QByteArray, QStringList> cases[] = {
        {"\xEF\xBB\xBF" + utf8, {QString::fromUtf8("Škofja;Київ"), QStringLiteral("x;y")}},
        {utf8, {QString::fromUtf8("Škofja;Київ"), QStringLiteral("x;y")}},
        {"\x8akofja;x", {QString::fromUtf8("Škofja;x")}},   // Windows-1250
        {utf16(QStringConverter::Utf16LE), {QString::fromUtf8("Škofja;Київ"), QStringLiteral("x;y")}},
        {utf16(QStringConverter::Utf16BE), {QString::fromUtf8("Škofja;Київ"), QStringLiteral("x;y")}},
    };
    // The same file name is rewritten for every case and read by a new model, so nothing from the
    // previous case carries over.
    for (const auto& [bytes, lines] : cases) {
        folder.Write(QStringLiteral("a.txt"), bytes);
        TTxtWizardModel model;
        model.LoadFromFile(folder.FilePath(QStringLiteral("a.txt")));
        EXPECT_EQ(model.Lines(), lines);
    }
}

} // namespace txt_wizard_model
