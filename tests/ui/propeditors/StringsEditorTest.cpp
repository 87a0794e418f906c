// The strings editor: lines in and out, and its rich-text tools on the
// document (styles, alignment tags, bullets, colour, the tools following
// the selection).

#include "tests/support/ScriptedWindows.h"
#include "tests/ui/propeditors/PropEditorTestSupport.h"
#include "ui/controls/DropDownButton.h"
#include "ui/controls/DropDownForm3.h"
#include "ui/propeditors/StringsEditor.h"

#include <QAction>
#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace lm::test;

namespace {

// Selects characters [from, to) of the text.
void selectText(QTextEdit* edit, int from, int to)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

QTextCharFormat formatAt(QTextEdit* edit, int position)
{
    QTextCursor cursor(edit->document());
    // QTextCursor::charFormat gives the format of the character before the position, so position +
    // 1 reads the character at `position`.
    cursor.setPosition(position + 1);   // the format of the character before
    return cursor.charFormat();
}

void clickTool(TStringsEditorForm& form, QAction* action)
{
    QToolButton* button = form.ToolButton(action);
    // An ASSERT inside a void helper only leaves the helper, so the calling test goes on after a
    // missing button.
    ASSERT_TRUE(button);
    // Clicks the toolbar button rather than triggering the action, so the user's path is
    // exercised.
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

TEST(StringsEditor, LinesGoInAndComeOutAsAStringListReadsThem)
{
    TStringsEditorForm form;
    form.SetLines({"first", "", "third"});
    // The empty middle line survives as an empty paragraph between the other two.
    EXPECT_EQ(form.RichEdit()->toPlainText(), "first\n\nthird");
    EXPECT_EQ(form.Lines(), QStringList({"first", "", "third"}));
    form.RichEdit()->setPlainText("a\nb\n");
    // A trailing newline adds no empty last line.
    EXPECT_EQ(form.Lines(), QStringList({"a", "b"}));
    form.RichEdit()->clear();
    // An empty document gives an empty list, not one empty string.
    EXPECT_TRUE(form.Lines().isEmpty());
    EXPECT_EQ(form.windowTitle(), "Edit strings");
    EXPECT_EQ(form.RichEdit()->lineWrapMode(), QTextEdit::NoWrap);
}

TEST(StringsEditor, TheStringsPropertyKeepsItsLinesOnCancel)
{
    TKindsComponent c;
    c.Lines->SetStringList({"keep", "these"});
    TRecordingDesigner designer;
    TScriptedModalRunner runner;
    // The handler runs when a TStringsEditorForm is shown modally. It replaces all the text with
    // "gone" and presses Escape.
    runner.Expect<TStringsEditorForm>([](TStringsEditorForm& form) {
        EXPECT_EQ(form.Lines(), QStringList({"keep", "these"}));
        form.RichEdit()->selectAll();
        QTest::keyClicks(form.RichEdit(), "gone");
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    EditorFor(&c, "Lines", &designer)->Edit();
    EXPECT_EQ(c.Lines->ToStringList(), QStringList({"keep", "these"}));
    // A cancelled edit must report no modification, and the handler must have run, leaving none
    // pending.
    EXPECT_EQ(designer.ModifiedCount, 0);
    EXPECT_EQ(runner.PendingHandlers(), 0);
}

TEST(StringsEditor, StyleToolsWorkOnTheSelectionAndFollowIt)
{
    TStringsEditorForm form;
    form.show();
    // Waits until the window is exposed so the toolbar visibility and the clicks below take
    // effect.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(form.ToolBar()->isVisible());
    form.SetLines({"plain bold text"});
    // Characters 6 to 9 are "bold".
    selectText(form.RichEdit(), 6, 10);
    clickTool(form, form.BoldAction());
    clickTool(form, form.UnderlineAction());
    EXPECT_TRUE(form.BoldAction()->isChecked());
    EXPECT_EQ(formatAt(form.RichEdit(), 7).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(form.RichEdit(), 7).fontUnderline());
    // Position 2 lies outside the selection and keeps its plain weight.
    EXPECT_NE(formatAt(form.RichEdit(), 2).fontWeight(), QFont::Bold);
    // The checks follow the caret.
    selectText(form.RichEdit(), 1, 1);
    EXPECT_FALSE(form.BoldAction()->isChecked());
    EXPECT_FALSE(form.UnderlineAction()->isChecked());
    selectText(form.RichEdit(), 8, 8);
    EXPECT_TRUE(form.BoldAction()->isChecked());
    // Toggled again, the style goes.
    selectText(form.RichEdit(), 6, 10);
    clickTool(form, form.BoldAction());
    EXPECT_NE(formatAt(form.RichEdit(), 7).fontWeight(), QFont::Bold);
    clickTool(form, form.ItalicAction());
    EXPECT_TRUE(formatAt(form.RichEdit(), 7).fontItalic());
    if (const QString folder = qEnvironmentVariable("LM_SMOKE_SHOTS"); !folder.isEmpty())
        form.grab().save(folder + "/strings-editor.png");
}

TEST(StringsEditor, AlignmentTagsAndBullets)
{
    TStringsEditorForm form;
    form.show();
    form.SetLines({"one", "two", "three"});
    // The alignment actions carry the data 0, 1 and 2.
    EXPECT_EQ(form.AlignLeftAction()->data().toInt(), 0);
    EXPECT_EQ(form.AlignRightAction()->data().toInt(), 1);
    EXPECT_EQ(form.CenterAction()->data().toInt(), 2);
    QTextDocument* doc = form.RichEdit()->document();
    // Positions: "one" is 0–2, "two" is 4–6 and "three" is 8–12, with newlines at 3 and 7. Range
    // 0–1 lies in the first paragraph.
    selectText(form.RichEdit(), 0, 1);
    clickTool(form, form.CenterAction());
    EXPECT_EQ(doc->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    selectText(form.RichEdit(), 4, 5);
    clickTool(form, form.AlignRightAction());
    EXPECT_EQ(doc->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    selectText(form.RichEdit(), 1, 1);
    // A caret in the centred first paragraph checks Center.
    EXPECT_TRUE(form.CenterAction()->isChecked());

    // The range 2–6 touches the first two paragraphs, so both join one list and the third stays
    // out.
    selectText(form.RichEdit(), 2, 6);   // the first two paragraphs
    clickTool(form, form.BulletsAction());
    ASSERT_TRUE(doc->findBlockByNumber(0).textList());
    EXPECT_EQ(doc->findBlockByNumber(0).textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(doc->findBlockByNumber(1).textList(), doc->findBlockByNumber(0).textList());
    EXPECT_FALSE(doc->findBlockByNumber(2).textList());
    // Position 9 lies in "three", which has no bullet.
    selectText(form.RichEdit(), 9, 9);
    EXPECT_FALSE(form.BulletsAction()->isChecked());
    selectText(form.RichEdit(), 5, 5);
    EXPECT_TRUE(form.BulletsAction()->isChecked());
    // Clicking Bullets again over both listed paragraphs removes the list.
    selectText(form.RichEdit(), 0, 6);
    clickTool(form, form.BulletsAction());
    EXPECT_FALSE(doc->findBlockByNumber(0).textList());
    EXPECT_FALSE(doc->findBlockByNumber(1).textList());
    // Bullets add no characters to the lines read back.
    EXPECT_EQ(form.Lines(), QStringList({"one", "two", "three"}));
}

TEST(StringsEditor, TheColourGoesToTheSelectionAndIntoTheToolsPicture)
{
    TStringsEditorForm form;
    form.show();
    form.SetLines({"red and blue"});
    selectText(form.RichEdit(), 0, 3);
    form.ApplyColor(clRed);
    EXPECT_EQ(form.CurrentColor(), clRed);
    EXPECT_EQ(formatAt(form.RichEdit(), 1).foreground().color(), QColor(Qt::red));
    const QImage glyph = form.FontColorAction()->icon().pixmap(16, 16).toImage();
    // Pixels (8, 13) and (8, 14) of the 16 × 16 icon show the current colour.
    EXPECT_EQ(glyph.pixelColor(8, 13), QColor(Qt::red));
    EXPECT_EQ(glyph.pixelColor(8, 14), QColor(Qt::red));
    selectText(form.RichEdit(), 8, 12);
    form.ApplyColor(clBlue);
    // Moving into the red text makes red current again.
    selectText(form.RichEdit(), 1, 1);
    EXPECT_EQ(form.CurrentColor(), clRed);
    EXPECT_EQ(form.FontColorAction()->icon().pixmap(16, 16).toImage().pixelColor(8, 13), QColor(Qt::red));
    selectText(form.RichEdit(), 0, 3);
    form.ApplyFontSize(20);
    form.ApplyFontName("Liberation Serif");
    EXPECT_EQ(formatAt(form.RichEdit(), 1).fontPointSize(), 20.0);
    EXPECT_EQ(formatAt(form.RichEdit(), 1).fontFamilies().toStringList(), QStringList({"Liberation Serif"}));
    // Position 5 is outside the resized range. A point size of 0 means no size is set in its char
    // format.
    EXPECT_EQ(formatAt(form.RichEdit(), 5).fontPointSize(), 0.0);
    EXPECT_EQ(TStringsEditorForm::ToolColors().size(), 16);
    // Index 4 of the tool colours is red, which the popup test below relies on.
    EXPECT_EQ(TStringsEditorForm::ToolColors()[4], clRed);
    EXPECT_EQ(TStringsEditorForm::FontSizes().size(), 12);
}

namespace {

// The editor shown and active with text selected, as a user opens a picker.
void showWithSelection(TStringsEditorForm& form, int from, int to)
{
    form.SetLines({"red and blue"});
    form.show();
    // The window is activated and the edit focused so key presses reach the edit, as they would
    // for a user.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.RichEdit()->setFocus();
    selectText(form.RichEdit(), from, to);
}

void clickRow(QListWidget* list, int row)
{
    // Clicks the centre of the row's rectangle in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

} // namespace

TEST(StringsEditor, FontColorPopupOffersSixteenSwatchesAndAClickColoursTheSelection)
{
    TStringsEditorForm form;
    showWithSelection(form, 0, 3);
    clickTool(form, form.FontColorAction());
    ASSERT_TRUE(IsDropDownFormOpen());
    TDropDownForm3* host = DropDownForm();
    QToolButton* tool = form.ToolButton(form.FontColorAction());
    // The popup opens under the tool button's bottom-left corner, in global coordinates.
    EXPECT_EQ(host->pos(), tool->mapToGlobal(QPoint(0, tool->height())));
    const QList<TvxDropDownButton*> swatches = host->Client()->findChildren<TvxDropDownButton*>();
    ASSERT_EQ(swatches.size(), 16);
    EXPECT_EQ(swatches[0]->size(), QSize(20, 20));
    // Four to a row: the fifth starts the second row under the first.
    EXPECT_EQ(swatches[4]->x(), swatches[0]->x());
    EXPECT_EQ(swatches[4]->y(), swatches[0]->y() + 20);
    // Swatches sit on a 20-pixel grid: index 3 is 60 pixels right of index 0.
    EXPECT_EQ(swatches[3]->x(), swatches[0]->x() + 60);
    EXPECT_EQ(swatches[4]->Color(), clRed);
    // The "Tag" property holds the swatch's index.
    EXPECT_EQ(swatches[4]->property("Tag").toInt(), 4);

    // Clicking the tool again while the popup is open leaves it as it is.
    form.FontColorAction()->trigger();
    EXPECT_EQ(DropDownForm(), host);

    // Clicks the middle of the 20 × 20 swatch.
    QTest::mouseClick(swatches[4], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(IsDropDownFormOpen());
    EXPECT_EQ(form.CurrentColor(), clRed);
    EXPECT_EQ(formatAt(form.RichEdit(), 1).foreground().color(), QColor(Qt::red));
    // Text outside the selection gets no foreground brush at all.
    EXPECT_FALSE(formatAt(form.RichEdit(), 5).hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(form.FontColorAction()->icon().pixmap(16, 16).toImage().pixelColor(8, 13), QColor(Qt::red));
}

TEST(StringsEditor, FontSizeListIsWorkedByKeysAndClicksWhileTheEditorKeepsTheFocus)
{
    TStringsEditorForm form;
    showWithSelection(form, 0, 3);
    clickTool(form, form.FontSizeAction());
    ASSERT_TRUE(IsDropDownFormOpen());
    QListWidget* list = form.PickerList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 12);
    EXPECT_EQ(list->item(0)->text(), "8");
    EXPECT_EQ(list->item(11)->text(), "72");
    // The list is a sixth of the form's width, but never narrower than 40.
    EXPECT_EQ(list->width(), std::max(form.width() / 6, 40));
    // The edit keeps the focus, so the key clicks below are sent to the edit and the list must act
    // on them.
    EXPECT_TRUE(form.RichEdit()->hasFocus()) << "the popup never takes the focus";

    // Up and Down move by one and stay within the list.
    list->setCurrentRow(0);
    // Up on row 0 stays on row 0.
    QTest::keyClick(form.RichEdit(), Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(form.RichEdit(), Qt::Key_Down);
    QTest::keyClick(form.RichEdit(), Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 2);
    QTest::keyClick(form.RichEdit(), Qt::Key_PageDown);
    QTest::keyClick(form.RichEdit(), Qt::Key_PageDown);
    // Two page downs from row 2 must stop at row 11, the last.
    EXPECT_EQ(list->currentRow(), 11) << "a page down stops at the last entry";
    QTest::keyClick(form.RichEdit(), Qt::Key_PageUp);
    const int page = 11 - list->currentRow();
    EXPECT_GE(page, 1);
    EXPECT_EQ(form.RichEdit()->toPlainText(), "red and blue") << "the keys the list took never reached the text";

    list->setCurrentRow(3);
    // Return takes row 3, which becomes 11 points and closes the popup.
    QTest::keyClick(form.RichEdit(), Qt::Key_Return);
    EXPECT_FALSE(IsDropDownFormOpen());
    EXPECT_EQ(formatAt(form.RichEdit(), 1).fontPointSize(), 11.0);
    EXPECT_EQ(form.RichEdit()->toPlainText(), "red and blue");

    selectText(form.RichEdit(), 8, 12);
    clickTool(form, form.FontSizeAction());
    list = form.PickerList();
    ASSERT_TRUE(list);
    clickRow(list, 5);
    EXPECT_FALSE(IsDropDownFormOpen());
    // Row 5 gives 14 points.
    EXPECT_EQ(formatAt(form.RichEdit(), 9).fontPointSize(), 14.0);
    EXPECT_TRUE(form.RichEdit()->hasFocus());
}

TEST(StringsEditor, FontNameListHoldsTheSortedFontsAndReplacesAnOpenPopup)
{
    TStringsEditorForm form;
    showWithSelection(form, 0, 3);
    clickTool(form, form.FontSizeAction());
    TDropDownForm3* sizes = DropDownForm();
    ASSERT_TRUE(sizes);
    // Triggered while the size popup is open, which must give a new popup host.
    form.FontNameAction()->trigger();
    ASSERT_TRUE(IsDropDownFormOpen());
    EXPECT_NE(DropDownForm(), sizes) << "the font list replaces the size list";
    QListWidget* list = form.PickerList();
    ASSERT_TRUE(list);
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    // The expected order is every family from QFontDatabase, sorted case-insensitively.
    QStringList sorted = QFontDatabase::families();
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, sorted);
    // The font list is half the form's width, again at least 40.
    EXPECT_EQ(list->width(), std::max(form.width() / 2, 40));
    const int serif = int(names.indexOf("Liberation Serif"));
    ASSERT_GE(serif, 0);
    // Scrolls first so that visualItemRect lies inside the viewport for the click.
    list->scrollToItem(list->item(serif));
    clickRow(list, serif);
    EXPECT_FALSE(IsDropDownFormOpen());
    EXPECT_EQ(formatAt(form.RichEdit(), 1).fontFamilies().toStringList(), QStringList({"Liberation Serif"}));

    // Esc closes the list and changes nothing.
    selectText(form.RichEdit(), 8, 12);
    clickTool(form, form.FontNameAction());
    ASSERT_TRUE(IsDropDownFormOpen());
    // Escape sent to the edit closes only the popup. The selection keeps no font family and the
    // dialog stays open.
    QTest::keyClick(form.RichEdit(), Qt::Key_Escape);
    EXPECT_FALSE(IsDropDownFormOpen());
    EXPECT_TRUE(formatAt(form.RichEdit(), 9).fontFamilies().toStringList().isEmpty());
    EXPECT_TRUE(form.isVisible()) << "the Esc that closed the list leaves the dialog open";
}
