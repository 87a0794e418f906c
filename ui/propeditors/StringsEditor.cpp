/*
 * Holds the string-list property editor and the dialog it opens. TStringsProperty::Edit loads the
 * first edited list into a TStringsEditorForm as plain lines, runs it modally, and on OK hands the
 * lines to each selected component, through the property's setter or by Assign into the list it
 * holds. The form wraps a TPictureTextEdit under a tool bar whose actions merge character or
 * paragraph formats into the text. SelectionChanged copies the caret's format back onto the tool
 * checks unless a load is under way (FLoading). Font name, size and colour open a drop-down host,
 * and a list picker keeps its list and callback in FPickerList and FPickerChoice.
 */
#include "ui/propeditors/StringsEditor.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/base/Translate.h"
#include "engine/widgets/ModalRunner.h"
#include "platform/classes/Strings.h"
#include "ui/controls/DropDownButton.h"
#include "ui/controls/DropDownForm3.h"
#include "ui/controls/ListBox.h"
#include "ui/propeditors/PictureTextEdit.h"
#include "ui/propeditors/PropEditorIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// ---- TStringsProperty ------------------------------------------------------------------

TPropertyAttributes TStringsProperty::GetAttributes() const
{
    // Offers the dialog button and multi-selection, and marks the value text read-only, so the
    // list itself is edited through Edit.
    return Attrs({paDialog, paMultiSelect, paReadOnly});
}

QString TStringsProperty::GetValue() const
{
    // For example, a property whose type name is TStrings shows "(TStrings)". The value never
    // lists the lines.
    return QStringLiteral("(%1)").arg(GetPropInfo()->TypeName);
}

void TStringsProperty::Edit()
{
    // Only the first selected component's list seeds the dialog. A null object or one that is not
    // a TStrings gives an empty editor.
    const auto* strings = dynamic_cast<const TStrings*>(GetObjValue());
    TStringsEditorForm form;
    // Hiding the tool bar also stops the edit taking pictures, since plain lines could not keep
    // them.
    form.SetToolBarVisible(false);
    form.SetWordWrap(false);
    // Runs after the defaults, so a subclass can override them, and before the lines are loaded.
    PrepareForm(form);
    form.SetLines(strings ? strings->ToStringList() : QStringList());
    // Cancel or closing the window leaves every component untouched, and Modified is not called.
    if (RunModal(form) != QDialog::Accepted)
        return;
    // One list built from the dialog's lines is handed to each selected component in turn.
    TStringList lines(form.Lines());
    for (int i = 0; i < PropCount(); ++i) {
        const PropInfo& prop = *GetPropInfoAt(i);
        // A property with a setter receives the list through it. Otherwise the TStrings the
        // property already holds takes the lines by Assign, and a property holding no TStrings is
        // skipped.
        if (prop.SetObject)
            prop.SetObject(*GetComponent(i), &lines);
        else if (auto* held = dynamic_cast<TStrings*>(GetObjValueAt(i)))
            held->Assign(&lines);
    }
    // Called once, after every component has been given the lines.
    Modified();
}

void TStringsProperty::PrepareForm(TStringsEditorForm&) const {}

// ---- TStringsEditorForm -----------------------------------------------------------------

namespace {

// Alignment tags of the tools: 0 left, 1 right, 2 centre.
Qt::Alignment alignmentOfTag(int tag)
{
    // The tags come from the data the constructor gives the align actions. Any other value falls
    // back to left.
    switch (tag) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

} // namespace

const QList<int>& TStringsEditorForm::FontSizes()
{
    // The point sizes the Font size picker lists, in ascending order; the list is built on the
    // first call.
    static const QList<int> sizes = {8, 9, 10, 11, 12, 14, 16, 20, 24, 36, 48, 72};
    return sizes;
}

const QList<TColor>& TStringsEditorForm::ToolColors()
{
    // Sixteen colours, which ShowColorPicker lays out four per row as a 4×4 grid of swatches in
    // this order.
    static const QList<TColor> colors = {clWhite, clBlack, clSilver, clGray,  clRed,  clMaroon, clYellow, clOlive,
                                         clLime,  clGreen, clAqua,   clTeal,  clBlue, clNavy,   clFuchsia, clPurple};
    return colors;
}

TStringsEditorForm::TStringsEditorForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // The icons must be loaded before AddTool and UpdateColorGlyph ask for them.
    InitPropEditorIcons();
    setObjectName(QStringLiteral("StringsEditorForm"));
    setWindowTitle(Translate(QStringLiteral("Edit strings")));

    FToolBar = new QToolBar(this);
    FToolBar->setIconSize(QSize(16, 16));
    // Font name, size and colour are plain buttons that open popups. Style, alignment and bullets
    // are checkable tools that SelectionChanged keeps in step with the caret.
    FFontName = AddTool("font_name", Translate(QStringLiteral("Font name")), false);
    FFontSize = AddTool("font_size", Translate(QStringLiteral("Font size")), false);
    FToolBar->addSeparator();
    FBold = AddTool("bold", Translate(QStringLiteral("Bold")), true);
    FItalic = AddTool("italic", Translate(QStringLiteral("Italic")), true);
    FUnderline = AddTool("underline", Translate(QStringLiteral("Underline")), true);
    FBold->setShortcut(QKeySequence::Bold);
    FItalic->setShortcut(QKeySequence::Italic);
    FUnderline->setShortcut(QKeySequence::Underline);
    FToolBar->addSeparator();
    // The group makes the three alignment tools exclusive: checking one unchecks the other two.
    FAlignGroup = new QActionGroup(this);
    FAlignLeft = AddTool("align_left", Translate(QStringLiteral("Align left")), true);
    FCenter = AddTool("align_center", Translate(QStringLiteral("Center")), true);
    FAlignRight = AddTool("align_right", Translate(QStringLiteral("Align right")), true);
    // These data values are the tags alignmentOfTag reads: left 0, right 1, centre 2.
    FAlignLeft->setData(0);
    FAlignRight->setData(1);
    FCenter->setData(2);
    for (QAction* a : {FAlignLeft, FCenter, FAlignRight})
        FAlignGroup->addAction(a);
    // Matches a fresh document, whose paragraphs are left-aligned.
    FAlignLeft->setChecked(true);
    FToolBar->addSeparator();
    FBullets = AddTool("bullets", Translate(QStringLiteral("Bullets")), true);
    FToolBar->addSeparator();
    FFontColor = AddTool("font_color", Translate(QStringLiteral("Font color")), false);

    FRichEdit = new TPictureTextEdit(this);
    FRichEdit->SetTakesPictures(true);
    FRichEdit->setObjectName(QStringLiteral("RichEdit1"));
    FRichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FRichEdit->setLineWrapMode(QTextEdit::NoWrap);
    // Pasted rich text arrives as plain text, so formatting comes only from the tools.
    FRichEdit->setAcceptRichText(false);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(13);
    FRichEdit->setFont(font);

    FOk = new QPushButton(Translate(QStringLiteral("OK")), this);
    FCancel = new QPushButton(Translate(QStringLiteral("Cancel")), this);
    // Neither button becomes the default when it takes focus, so a Return key is not taken as a
    // click of a focused button.
    FOk->setAutoDefault(false);
    FCancel->setAutoDefault(false);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    auto* layout = new QVBoxLayout(this);
    // The tool bar and edit reach both side edges; only the button row is inset, by 6 pixels on
    // each side.
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(4);
    layout->addWidget(FToolBar);
    layout->addWidget(FRichEdit, 1);
    auto* buttonMargins = new QHBoxLayout;
    buttonMargins->setContentsMargins(6, 0, 6, 0);
    buttonMargins->addLayout(buttons);
    layout->addLayout(buttonMargins);
    resize(522, 305);

    connect(FBold, &QAction::triggered, this, GuardedSlot([this] { ToggleStyle(FBold); }));
    connect(FItalic, &QAction::triggered, this, GuardedSlot([this] { ToggleStyle(FItalic); }));
    connect(FUnderline, &QAction::triggered, this, GuardedSlot([this] { ToggleStyle(FUnderline); }));
    connect(FBullets, &QAction::triggered, this, GuardedSlot([this] { ToggleBullets(); }));
    for (QAction* a : {FAlignLeft, FCenter, FAlignRight})
        connect(a, &QAction::triggered, this, GuardedSlot([this, a] { Align(a); }));
    connect(FFontColor, &QAction::triggered, this, GuardedSlot([this] { ShowColorPicker(); }));
    connect(FFontName, &QAction::triggered, this, GuardedSlot([this] { ShowFontNamePicker(); }));
    connect(FFontSize, &QAction::triggered, this, GuardedSlot([this] { ShowFontSizePicker(); }));
    // Cursor moves update the bullet and alignment state even when the character format stays the
    // same. Format changes catch merges the tools make without moving the cursor.
    connect(FRichEdit, &QTextEdit::cursorPositionChanged, this, GuardedSlot([this] { SelectionChanged(); }));
    connect(FRichEdit, &QTextEdit::currentCharFormatChanged, this, GuardedSlot([this] { SelectionChanged(); }));
    // Paints the first bar. FCurrentColor starts at clBlack, and SelectionChanged repaints only
    // when the colour changes.
    UpdateColorGlyph();
    FRichEdit->setFocus();
}

TStringsEditorForm::~TStringsEditorForm() = default;

QAction* TStringsEditorForm::AddTool(const char* icon, const QString& text, bool checkable)
{
    // Each call appends the action to the end of the tool bar, so the order of the calls sets the
    // order of the tools.
    QAction* action = FToolBar->addAction(PropEditorIcon(icon), text);
    action->setCheckable(checkable);
    return action;
}

QToolButton* TStringsEditorForm::ToolButton(QAction* action) const
{
    // Null when the action has no widget on the tool bar, or when its widget is not a tool button.
    // Callers check for this before using it.
    return qobject_cast<QToolButton*>(FToolBar->widgetForAction(action));
}

void TStringsEditorForm::SetToolBarVisible(bool value)
{
    FToolBar->setVisible(value);
    // Pictures belong to rich text; plain lines could not keep them.
    FRichEdit->SetTakesPictures(value);
}

void TStringsEditorForm::SetWordWrap(bool value)
{
    // WidgetWidth wraps at the edit's visible edge. NoWrap keeps each paragraph on one row and
    // relies on the horizontal scroll bar.
    FRichEdit->setLineWrapMode(value ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TStringsEditorForm::WrapAt(int width, const QFont& font)
{
    FRichEdit->setFont(font);
    // Wraps at the given pixel width whatever the edit's own width. A width of 0 or below becomes
    // 1.
    FRichEdit->setLineWrapMode(QTextEdit::FixedPixelWidth);
    FRichEdit->setLineWrapColumnOrWidth(std::max(1, width));
}

QStringList TStringsEditorForm::Lines() const
{
    // As a string list reads a text: a line break at the very end ends the
    // last line and starts no new one.
    TStringList lines;
    // Each paragraph becomes one line and formatting is dropped. For example, "a\nb\n" gives the
    // two lines "a" and "b".
    lines.SetText(FRichEdit->toPlainText());
    return lines.ToStringList();
}

bool TStringsEditorForm::HasFormatting() const
{
    const QTextDocument* document = FRichEdit->document();
    // Walks the paragraphs in order and stops at the first one with any formatting.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A paragraph in any list counts as bulleted.
        if (block.textList())
            return true;
        const QTextBlockFormat paragraph = block.blockFormat();
        // Only the horizontal part counts. Left and leading mean the default, so only an
        // explicitly set right, centre or justify counts as formatting.
        const Qt::Alignment alignment = paragraph.alignment() & Qt::AlignHorizontal_Mask;
        if (paragraph.hasProperty(QTextFormat::BlockAlignment) && alignment != Qt::AlignLeft &&
            alignment != Qt::AlignLeading)
            return true;
        // Each fragment is a run of text in one character format; a picture is a fragment in image
        // format.
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Any weight above Normal counts as bold. A colour, background, face or size counts
            // simply because it is set, even if it equals the edit's default.
            if (f.isImageFormat() || f.fontWeight() > QFont::Normal || f.fontItalic() || f.fontUnderline() || f.fontStrikeOut() ||
                f.hasProperty(QTextFormat::ForegroundBrush) || f.hasProperty(QTextFormat::BackgroundBrush) ||
                f.hasProperty(QTextFormat::FontFamilies) || f.hasProperty(QTextFormat::FontPointSize) ||
                f.hasProperty(QTextFormat::FontPixelSize))
                return true;
        }
    }
    // For example, a document just loaded by SetLines holds only plain paragraphs, so this returns
    // false until a tool changes something.
    return false;
}

void TStringsEditorForm::SetLines(const QStringList& lines)
{
    // Keeps SelectionChanged from resetting the tools while setPlainText fires cursor and format
    // signals.
    BeginLoading();
    // The lines are joined with single line breaks, so each entry becomes one paragraph. An empty
    // list gives an empty document.
    FRichEdit->setPlainText(lines.join(u'\n'));
    // With the caret at the start, showEvent sees that the text was not moved and scrolls back to
    // the top.
    FRichEdit->moveCursor(QTextCursor::Start);
    EndLoading();
}

void TStringsEditorForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The text shows from its start: the first layout, made while the edit
    // was still small, may have scrolled to keep the caret in view.
    if (FRichEdit->textCursor().atStart()) {
        // Runs only while the caret is still at the start; a caret moved before showing keeps its
        // view.
        FRichEdit->verticalScrollBar()->setValue(0);
        FRichEdit->horizontalScrollBar()->setValue(0);
    }
}

void TStringsEditorForm::EndLoading()
{
    // An extra EndLoading stops at zero instead of going negative, so a later BeginLoading still
    // suppresses the tools.
    if (FLoading > 0)
        --FLoading;
}

void TStringsEditorForm::ToggleStyle(QAction* action)
{
    // A format with just one property set, so merging it leaves the selection's other attributes
    // as they are.
    QTextCharFormat format;
    // Qt toggles a checkable action before it emits triggered, so the checked state is already the
    // wanted one.
    const bool on = action->isChecked();
    if (action == FBold)
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    else if (action == FItalic)
        format.setFontItalic(on);
    else
        format.setFontUnderline(on);
    FRichEdit->mergeCurrentCharFormat(format);
}

void TStringsEditorForm::ToggleBullets()
{
    QTextCursor cursor = FRichEdit->textCursor();
    // Brackets the list change so it becomes a single undo step.
    cursor.beginEditBlock();
    if (FBullets->isChecked()) {
        // Inside an existing list only its style changes, to discs. Elsewhere a new disc list is
        // created from the cursor.
        if (QTextList* list = cursor.currentList()) {
            QTextListFormat format = list->format();
            format.setStyle(QTextListFormat::ListDisc);
            list->setFormat(format);
        } else {
            cursor.createList(QTextListFormat::ListDisc);
        }
    } else {
        // Every paragraph of the selection leaves its list.
        QTextBlock block = FRichEdit->document()->findBlock(cursor.selectionStart());
        const QTextBlock end = FRichEdit->document()->findBlock(cursor.selectionEnd());
        for (;; block = block.next()) {
            if (QTextList* list = block.textList()) {
                // The paragraph leaves its list, and its indent is then set to 0.
                list->remove(block);
                QTextCursor c(block);
                QTextBlockFormat format = c.blockFormat();
                format.setIndent(0);
                c.setBlockFormat(format);
            }
            // Tests for the end paragraph after handling it, so it is always included. The
            // validity test stops the loop at the end of the document.
            if (block == end || !block.isValid())
                break;
        }
    }
    cursor.endEditBlock();
}

void TStringsEditorForm::Align(QAction* action)
{
    // For example, the Center action carries 2, which gives AlignHCenter for the current
    // paragraph.
    FRichEdit->setAlignment(alignmentOfTag(action->data().toInt()));
}

void TStringsEditorForm::SelectionChanged()
{
    // Skipped while loading, so the tools are not reset for each signal setPlainText fires.
    if (FLoading > 0)
        return;
    const QTextCharFormat format = FRichEdit->currentCharFormat();
    // Weight Bold or heavier checks the tool. For example, DemiBold (600) does not, and Black
    // (900) does.
    FBold->setChecked(format.fontWeight() >= QFont::Bold);
    FItalic->setChecked(format.fontItalic());
    FUnderline->setChecked(format.fontUnderline());
    FBullets->setChecked(FRichEdit->textCursor().currentList() != nullptr);
    const Qt::Alignment alignment = FRichEdit->alignment() & Qt::AlignHorizontal_Mask;
    // Checking one tool unchecks the others through the exclusive group. Justified text sets
    // neither bit tested here, so it shows as left.
    if (alignment & Qt::AlignHCenter)
        FCenter->setChecked(true);
    else if (alignment & Qt::AlignRight)
        FAlignRight->setChecked(true);
    else
        FAlignLeft->setChecked(true);
    // Text without an explicit colour counts as black, the same as FCurrentColor's starting value.
    const QColor color = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                            : ColorToQColor(clBlack);
    // Converted to TColor so the comparison uses red, green and blue only, and alpha is ignored.
    const TColor current = RGBToColor(color.red(), color.green(), color.blue());
    if (current != FCurrentColor) {
        FCurrentColor = current;
        UpdateColorGlyph();
    }
}

void TStringsEditorForm::UpdateColorGlyph()
{
    // The tool's picture with a bar of the current colour along its foot.
    QPixmap glyph = PropEditorIcon("font_color").pixmap(16, 16);
    {
        QPainter painter(&glyph);
        // A 15×2 bar on rows 13 and 14 of the 16×16 picture, starting one pixel in from the left.
        painter.fillRect(QRect(1, 13, 15, 2), ColorToQColor(FCurrentColor));
    }
    // The tool button shows the new picture once the icon is replaced.
    FFontColor->setIcon(QIcon(glyph));
}

void TStringsEditorForm::ApplyColor(TColor color)
{
    // Set first, so CurrentColor and the glyph show the picked colour without waiting for
    // SelectionChanged.
    FCurrentColor = color;
    QTextCharFormat format;
    format.setForeground(ColorToQColor(color));
    FRichEdit->mergeCurrentCharFormat(format);
    UpdateColorGlyph();
}

void TStringsEditorForm::ApplyFontName(const QString& name)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{name});
    FRichEdit->mergeCurrentCharFormat(format);
    // Focus returns to the text after a pick from the popup, so typing can carry on.
    FRichEdit->setFocus();
}

void TStringsEditorForm::ApplyFontSize(int points)
{
    QTextCharFormat format;
    // Set in points, the same unit as FontSizes.
    format.setFontPointSize(points);
    FRichEdit->mergeCurrentCharFormat(format);
    FRichEdit->setFocus();
}

// ---- the pickers in the popup host ---------------------------------------------------------

namespace {

// Rows the font name and size lists show before they scroll.
constexpr int kPickerRows = 10;
// Each swatch is 20 pixels square, so a row is 80 pixels wide.
constexpr int kColorButtonsPerRow = 4;

int pickerRowHeight(const QListWidget& list)
{
    // Falls back to the font height plus 2 when the list is empty or its first row gives no size
    // hint.
    const int height = list.count() > 0 ? list.sizeHintForRow(0) : 0;
    return height > 0 ? height : list.fontMetrics().height() + 2;
}

} // namespace

void TStringsEditorForm::ShowColorPicker()
{
    // A second click on the tool while a popup is open leaves it alone.
    if (IsDropDownFormOpen())
        return;
    QToolButton* button = ToolButton(FFontColor);
    TDropDownForm3* host = CreateDropDownForm();
    host->SetOwnerEdit(FRichEdit);
    const QList<TColor>& colors = ToolColors();
    for (int i = 0; i < colors.size(); ++i) {
        auto* swatch = new TvxDropDownButton(host->Client());
        swatch->setObjectName(QStringLiteral("ColorButton%1").arg(i));
        // For example, index 5 goes in column 1 and row 1, at x 20 and y 20.
        swatch->setGeometry((i % kColorButtonsPerRow) * 20, (i / kColorButtonsPerRow) * 20, 20, 20);
        swatch->SetColor(colors[i]);
        swatch->setProperty("Tag", i);
        // Copied out so each slot keeps its own colour.
        const TColor color = colors[i];
        connect(swatch, &TvxDropDownButton::clicked, this, GuardedSlot([this, color] {
                    // The popup closes before the colour is applied to the text.
                    CloseDropDownForm();
                    ApplyColor(color);
                }));
    }
    // Clicks go on to the buttons; the popup stays until one is picked.
    host->OnMouseMessage = [](TDropDownForm3&, TDropDownMessage&, bool& closeIt, bool& handled) {
        closeIt = false;
        handled = false;
    };
    // Placed just below the tool's button when it has one; otherwise the host keeps its own
    // position.
    if (button)
        host->move(button->mapToGlobal(QPoint(0, button->height())));
    ShowDropDownForm();
}

void TStringsEditorForm::ShowFontNamePicker()
{
    // Every family known to the font database, sorted without regard to case.
    QStringList names = QFontDatabase::families();
    names.sort(Qt::CaseInsensitive);
    const QString current = FRichEdit->currentCharFormat().font().family();
    // The name list is half as wide as the dialog.
    ShowListPicker(FFontName, names, current, width() / 2, [this](const QString& name) { ApplyFontName(name); });
}

void TStringsEditorForm::ShowFontSizePicker()
{
    QStringList sizes;
    for (int size : FontSizes())
        sizes << QString::number(size);
    // For example, 10.5 points rounds to "11". A font sized in pixels, as the edit's own font is,
    // reports -1, which matches no entry, so the first row is selected.
    const QString current = QString::number(qRound(FRichEdit->currentCharFormat().font().pointSizeF()));
    // The size list is one sixth as wide as the dialog.
    ShowListPicker(FFontSize, sizes, current, width() / 6,
                   [this](const QString& size) { ApplyFontSize(size.toInt()); });
}

void TStringsEditorForm::ShowListPicker(QAction* tool, const QStringList& items, const QString& current, int width,
                                        std::function<void(const QString&)> choice)
{
    // A new popup replaces one that is open.
    TDropDownForm3* host = CreateDropDownForm();
    host->SetOwnerEdit(FRichEdit);
    auto* list = new TvxListBox(host->Client());
    list->setObjectName(QStringLiteral("PickerList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->addItems(items);
    // A current value not found in the list (index -1) selects row 0.
    list->setCurrentRow(std::max(0, int(items.indexOf(current))));
    // Shows 1 to 10 rows. For example, the 12 font sizes show 10 rows and scroll, and an empty
    // list still gets the height of one row.
    const int rows = std::clamp(int(items.size()), 1, kPickerRows);
    // At least 40 pixels wide. The height covers the rows plus the frame on both sides.
    list->setFixedSize(std::max(width, 40), rows * pickerRowHeight(*list) + 2 * list->frameWidth());
    list->scrollToItem(list->currentItem());
    host->SetActiveControl(list);
    // Read by the mouse, key and pick handlers. The QPointer becomes null once the list is
    // destroyed with its popup.
    FPickerList = list;
    // Replaces the callback of any earlier picker, so a pick runs only the current one.
    FPickerChoice = std::move(choice);
    host->OnMouseMessage = [this](TDropDownForm3&, TDropDownMessage& m, bool& closeIt, bool& handled) {
        ListPickerMouse(m, closeIt, handled);
    };
    host->OnKeyMessage = [this](TDropDownForm3&, TDropDownMessage& m, bool& closeIt, bool& handled) {
        ListPickerKey(m, closeIt, handled);
    };
    if (QToolButton* button = ToolButton(tool))
        host->move(button->mapToGlobal(QPoint(0, button->height())));
    ShowDropDownForm();
}

void TStringsEditorForm::PickListEntry(int row)
{
    // A row outside the list, or a list already destroyed, picks nothing.
    if (!FPickerList || row < 0 || row >= FPickerList->count())
        return;
    const QString text = FPickerList->item(row)->text();
    if (FPickerChoice)
        FPickerChoice(text);
}

void TStringsEditorForm::ListPickerMouse(TDropDownMessage& message, bool& closeIt, bool& handled)
{
    if (!FPickerList)
        return;
    // Mapped into the viewport so that itemAt finds the row under the pointer.
    const QPoint inView = message.PosIn(FPickerList->viewport());
    if (FPickerList->viewport()->rect().contains(inView)) {
        if (QListWidgetItem* item = FPickerList->itemAt(inView)) {
            FPickerList->setCurrentItem(item);
            // A click on an entry picks it, and closeIt and handled are left as the host passed
            // them.
            PickListEntry(FPickerList->row(item));
            return;
        }
    }
    // The list's scroll bar scrolls it and keeps it open.
    if (FPickerList->rect().contains(message.PosIn(FPickerList))) {
        closeIt = false;
        handled = false;
    }
}

void TStringsEditorForm::ListPickerKey(TDropDownMessage& message, bool& closeIt, bool& handled)
{
    // The popup stays open for every key except Return and Enter.
    closeIt = false;
    if (!FPickerList || FPickerList->count() == 0)
        return;
    const int last = FPickerList->count() - 1;
    const int current = FPickerList->currentRow();
    // A page is the entries that fit in the list, less one.
    const int page = std::max(1, FPickerList->viewport()->height() / pickerRowHeight(*FPickerList) - 1);
    auto moveTo = [&](int row) {
        handled = true;
        // Clamped, so a move past either end stops at the first or last entry.
        FPickerList->setCurrentRow(std::clamp(row, 0, last));
    };
    switch (message.Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        handled = true;
        closeIt = true;
        // Picks the highlighted row and asks the host to close.
        PickListEntry(current);
        break;
    case Qt::Key_Up: moveTo(current - 1); break;
    case Qt::Key_Down: moveTo(current + 1); break;
    case Qt::Key_PageUp: moveTo(current - page); break;
    case Qt::Key_PageDown: moveTo(current + page); break;
    // Other keys leave handled as the host passed it.
    default: break;
    }
}
