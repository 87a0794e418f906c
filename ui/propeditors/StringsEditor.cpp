#include "ui/propeditors/StringsEditor.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/base/Translate.h"
#include "engine/widgets/ModalRunner.h"
#include "platform/classes/Strings.h"
#include "ui/propeditors/PropEditorIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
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
    return Attrs({paDialog, paMultiSelect, paReadOnly});
}

QString TStringsProperty::GetValue() const
{
    return QStringLiteral("(%1)").arg(GetPropInfo()->TypeName);
}

void TStringsProperty::Edit()
{
    const auto* strings = dynamic_cast<const TStrings*>(GetObjValue());
    TStringsEditorForm form;
    form.SetToolBarVisible(false);
    form.SetWordWrap(false);
    form.SetLines(strings ? strings->ToStringList() : QStringList());
    if (RunModal(form) != QDialog::Accepted)
        return;
    TStringList lines(form.Lines());
    for (int i = 0; i < PropCount(); ++i) {
        const PropInfo& prop = *GetPropInfoAt(i);
        if (prop.SetObject)
            prop.SetObject(*GetComponent(i), &lines);
        else if (auto* held = dynamic_cast<TStrings*>(GetObjValueAt(i)))
            held->Assign(&lines);
    }
    Modified();
}

// ---- TStringsEditorForm -----------------------------------------------------------------

namespace {

// Alignment tags of the tools: 0 left, 1 right, 2 centre.
Qt::Alignment alignmentOfTag(int tag)
{
    switch (tag) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

} // namespace

const QList<int>& TStringsEditorForm::FontSizes()
{
    static const QList<int> sizes = {8, 9, 10, 11, 12, 14, 16, 20, 24, 36, 48, 72};
    return sizes;
}

const QList<TColor>& TStringsEditorForm::ToolColors()
{
    static const QList<TColor> colors = {clWhite, clBlack, clSilver, clGray,  clRed,  clMaroon, clYellow, clOlive,
                                         clLime,  clGreen, clAqua,   clTeal,  clBlue, clNavy,   clFuchsia, clPurple};
    return colors;
}

TStringsEditorForm::TStringsEditorForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    InitPropEditorIcons();
    setObjectName(QStringLiteral("StringsEditorForm"));
    setWindowTitle(Translate(QStringLiteral("Edit strings")));

    FToolBar = new QToolBar(this);
    FToolBar->setIconSize(QSize(16, 16));
    FFontName = AddTool("font_name", Translate(QStringLiteral("Font name")), false);
    FFontSize = AddTool("font_size", Translate(QStringLiteral("Font size")), false);
    FToolBar->addSeparator();
    FBold = AddTool("bold", Translate(QStringLiteral("Bold")), true);
    FItalic = AddTool("italic", Translate(QStringLiteral("Italic")), true);
    FUnderline = AddTool("underline", Translate(QStringLiteral("Underline")), true);
    FToolBar->addSeparator();
    FAlignGroup = new QActionGroup(this);
    FAlignLeft = AddTool("align_left", Translate(QStringLiteral("Align left")), true);
    FCenter = AddTool("align_center", Translate(QStringLiteral("Center")), true);
    FAlignRight = AddTool("align_right", Translate(QStringLiteral("Align right")), true);
    FAlignLeft->setData(0);
    FAlignRight->setData(1);
    FCenter->setData(2);
    for (QAction* a : {FAlignLeft, FCenter, FAlignRight})
        FAlignGroup->addAction(a);
    FAlignLeft->setChecked(true);
    FToolBar->addSeparator();
    FBullets = AddTool("bullets", Translate(QStringLiteral("Bullets")), true);
    FToolBar->addSeparator();
    FFontColor = AddTool("font_color", Translate(QStringLiteral("Font color")), false);

    FRichEdit = new QTextEdit(this);
    FRichEdit->setObjectName(QStringLiteral("RichEdit1"));
    FRichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FRichEdit->setLineWrapMode(QTextEdit::NoWrap);
    FRichEdit->setAcceptRichText(false);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(13);
    FRichEdit->setFont(font);

    FOk = new QPushButton(Translate(QStringLiteral("OK")), this);
    FCancel = new QPushButton(Translate(QStringLiteral("Cancel")), this);
    FOk->setAutoDefault(false);
    FCancel->setAutoDefault(false);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    auto* layout = new QVBoxLayout(this);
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
    connect(FRichEdit, &QTextEdit::cursorPositionChanged, this, GuardedSlot([this] { SelectionChanged(); }));
    connect(FRichEdit, &QTextEdit::currentCharFormatChanged, this, GuardedSlot([this] { SelectionChanged(); }));
    UpdateColorGlyph();
    FRichEdit->setFocus();
}

TStringsEditorForm::~TStringsEditorForm() = default;

QAction* TStringsEditorForm::AddTool(const char* icon, const QString& text, bool checkable)
{
    QAction* action = FToolBar->addAction(PropEditorIcon(icon), text);
    action->setCheckable(checkable);
    return action;
}

QToolButton* TStringsEditorForm::ToolButton(QAction* action) const
{
    return qobject_cast<QToolButton*>(FToolBar->widgetForAction(action));
}

void TStringsEditorForm::SetToolBarVisible(bool value)
{
    FToolBar->setVisible(value);
}

void TStringsEditorForm::SetWordWrap(bool value)
{
    FRichEdit->setLineWrapMode(value ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

QStringList TStringsEditorForm::Lines() const
{
    // As a string list reads a text: a line break at the very end ends the
    // last line and starts no new one.
    TStringList lines;
    lines.SetText(FRichEdit->toPlainText());
    return lines.ToStringList();
}

void TStringsEditorForm::SetLines(const QStringList& lines)
{
    BeginLoading();
    FRichEdit->setPlainText(lines.join(u'\n'));
    EndLoading();
}

void TStringsEditorForm::EndLoading()
{
    if (FLoading > 0)
        --FLoading;
}

void TStringsEditorForm::ToggleStyle(QAction* action)
{
    QTextCharFormat format;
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
    cursor.beginEditBlock();
    if (FBullets->isChecked()) {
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
                list->remove(block);
                QTextCursor c(block);
                QTextBlockFormat format = c.blockFormat();
                format.setIndent(0);
                c.setBlockFormat(format);
            }
            if (block == end || !block.isValid())
                break;
        }
    }
    cursor.endEditBlock();
}

void TStringsEditorForm::Align(QAction* action)
{
    FRichEdit->setAlignment(alignmentOfTag(action->data().toInt()));
}

void TStringsEditorForm::SelectionChanged()
{
    if (FLoading > 0)
        return;
    const QTextCharFormat format = FRichEdit->currentCharFormat();
    FBold->setChecked(format.fontWeight() >= QFont::Bold);
    FItalic->setChecked(format.fontItalic());
    FUnderline->setChecked(format.fontUnderline());
    FBullets->setChecked(FRichEdit->textCursor().currentList() != nullptr);
    const Qt::Alignment alignment = FRichEdit->alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter)
        FCenter->setChecked(true);
    else if (alignment & Qt::AlignRight)
        FAlignRight->setChecked(true);
    else
        FAlignLeft->setChecked(true);
    const QColor color = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                            : ColorToQColor(clBlack);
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
        painter.fillRect(QRect(1, 13, 15, 2), ColorToQColor(FCurrentColor));
    }
    FFontColor->setIcon(QIcon(glyph));
}

void TStringsEditorForm::ApplyColor(TColor color)
{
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
    FRichEdit->setFocus();
}

void TStringsEditorForm::ApplyFontSize(int points)
{
    QTextCharFormat format;
    format.setFontPointSize(points);
    FRichEdit->mergeCurrentCharFormat(format);
    FRichEdit->setFocus();
}

void TStringsEditorForm::ShowColorPicker()
{
}

void TStringsEditorForm::ShowFontNamePicker()
{
}

void TStringsEditorForm::ShowFontSizePicker()
{
}
