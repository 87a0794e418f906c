/*
 * Implements the composite data-entry edit: Construct creates the check box, caption, editor,
 * lookup caption and button, and ApplyLayout docks them. Values are read through the editor's
 * validator: its Text is set to the current text, then it is asked for the value or display text.
 * Validate stores a numbered code in FErrorCode, which UpdateColors, GetErrorText and ShowError
 * all read; ClearError resets it. Settings go to and come from an ini section under the edit's
 * object name. TvxEdit adds a Link that joins two edits through a back pointer, FLinkedBy, which
 * both sides keep consistent.
 */
#include "ui/edits/Edit.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/base/IniFile.h"
#include "engine/base/MessageBox.h"
#include "engine/base/StrUtils.h"
#include "engine/expressions/ExprEnvironment.h"
#include "engine/expressions/RPNExpr.h"
#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"
#include "ui/controls/AlignLayout.h"
#include "ui/controls/DropDownForm3.h"

#include <QEvent>

// ---- construction and layout ------------------------------------------------------------------

TvxCustomEdit::TvxCustomEdit(QWidget* parent) : TvxCustomPanel(parent)
{
    // A virtual call made from this constructor reaches only TvxCustomEdit::CreateEditor.
    // Subclasses with their own editor therefore use the TDeferParts constructor and call
    // Construct themselves.
    Construct();
}

// Builds no parts: FEditor and the other part pointers stay nullptr until the subclass calls
// Construct, so no member that touches them may run before then.
TvxCustomEdit::TvxCustomEdit(QWidget* parent, TDeferParts) : TvxCustomPanel(parent) {}

TvxCustomEdit::~TvxCustomEdit()
{
    // The drop-down form is closed only when this edit owns it; a popup another edit has open is
    // left alone.
    if (IsDropDownFormOpen() && DropDownForm()->OwnerEdit() == this)
        CloseDropDownForm();
    // The editor outlives this part of the edit (Qt frees children last):
    // from here on it is a plain line edit.
    if (FEditor)
        FEditor->FDetached = true;
}

void TvxCustomEdit::Construct()
{
    resize(169, 20);
    SetBevelInner(bvRaised);
    SetBevelOuter(bvLowered);
    // The panel itself takes no focus; UpdateTabStop makes the editor its focus proxy instead.
    setFocusPolicy(Qt::NoFocus);

    FCheck = new TEditCheck(this);
    FCheck->resize(20, height());
    FCheck->OnChange = [this] { DoCheck(); };
    FCheck->OnClick = [this] {
        // The click focuses the editor first, unless the editor already has focus or cannot take
        // it (read-only editors get NoFocus in UpdateTabStop). Then ToggleCheck flips the state
        // through SetChecked.
        if (!FEditor->hasFocus() && FEditor->focusPolicy() != Qt::NoFocus)
            FEditor->setFocus(Qt::MouseFocusReason);
        ToggleCheck();
    };

    FLabel = new TEditLabel(this);
    FLabel->resize(FLabelWidth, height());
    FLabel->SetBorder(lbRight);
    FLabel->SetFocusControl(this);

    FEditor = CreateEditor();
    FEditor->resize(FEditWidth, height());
    // With the editor as buddy, a mnemonic in the caption (such as "&Due") moves focus to the
    // editor.
    FLabel->setBuddy(FEditor);
    // Every later rename of the composite is copied to the editor, so both carry the same name.
    connect(this, &QObject::objectNameChanged, FEditor, [this](const QString& name) { FEditor->setObjectName(name); });

    FLookup = new TEditLabel(this);
    FLookup->SetBorder(lbLeft);
    FLookup->setTextFormat(Qt::PlainText);

    FButton = new TEditButton(this);
    FButton->resize(20, height());
    connect(FButton, &QToolButton::clicked, this, GuardedSlot([this] { ButtonClick(); }));

    // The optional parts start hidden. Layout, tab stop and colours are set only after every part
    // exists, because each of them reads FEditor or the parts.
    FCheck->hide();
    FLookup->hide();
    FButton->hide();
    ApplyLayout();
    UpdateTabStop();
    UpdateColors();
}

TEditEditor* TvxCustomEdit::CreateEditor()
{
    return new TEditEditor(this);
}

// The parts in their docking order: check box, caption, editor, lookup
// caption on the left and in the middle, the button on the right.
void TvxCustomEdit::ApplyLayout()
{
    // Every part is first set back to alNone, and the SetAlign calls that follow assign docking
    // again in this order.
    const bool top = FLabelPosition == lpTop;
    for (QWidget* part : std::initializer_list<QWidget*>{FCheck, FLabel, FEditor, FLookup, FButton})
        SetAlign(part, alNone);
    SetAlign(FCheck, alLeft);
    if (top) {
        FLabel->resize(FLabel->width(), 20);
        SetAlign(FLabel, alTop);
    } else {
        // A label width of 0 means the caption sizes itself to its text. This is why
        // SetLabelCaption lays out again when FLabelWidth is 0.
        FLabel->SetAutoSize(FLabelWidth == 0);
        if (FLabelWidth != 0)
            FLabel->resize(FLabelWidth, FLabel->height());
        SetAlign(FLabel, alLeft);
    }
    // With the lookup caption shown, the editor keeps a fixed width on the left and the lookup
    // fills the rest. Otherwise the editor fills the client area itself.
    if (LookupVisible()) {
        FEditor->resize(FEditWidth, FEditor->height());
        SetAlign(FEditor, alLeft);
    } else {
        SetAlign(FEditor, alClient);
    }
    SetAlign(FLookup, alClient);
    SetAlign(FButton, alRight);
    // UpdateEditorWidth only acts in the lookup case, where the editor is docked alLeft.
    UpdateEditorWidth();
    RealignControls(this);
}

void TvxCustomEdit::SetLabelVisible(bool value)
{
    FLabel->setVisible(value);
    ApplyLayout();
}

void TvxCustomEdit::SetLabelCaption(const QString& value)
{
    FLabelCaption = value;
    FLabel->SetCaption(value);
    // OwnHint keeps the caption without ampersands. While an error is shown the tooltip holds the
    // error text, so the hint is put back only when FErrorCode is 0.
    FLabel->OwnHint = StripAmpersands(value);
    if (FErrorCode == 0)
        ShowLabelHint();
    if (FLabelWidth == 0)
        ApplyLayout();
}

void TvxCustomEdit::SetLabelWidth(int value)
{
    FLabelWidth = std::max(0, value);
    ApplyLayout();
}

void TvxCustomEdit::SetLabelPosition(TLabelPosition value)
{
    FLabelPosition = value;
    FLabel->SetBorder(value == lpTop ? lbBottom : lbRight);
    // Top position gives 40 pixels in height: a 20-pixel caption row above the 20-pixel editor
    // row.
    resize(width(), value == lpTop ? 40 : 20);
    ApplyLayout();
}

void TvxCustomEdit::SetLabelColor(TColor value)
{
    FLabelColor = value;
    UpdateColors();
}

void TvxCustomEdit::SetLookupVisible(bool value)
{
    FLookup->setVisible(value);
    ApplyLayout();
}

void TvxCustomEdit::SetLookupCaption(const QString& value)
{
    FLookup->SetCaption(value);
    FLookup->setToolTip(value);
}

void TvxCustomEdit::SetButtonVisible(bool value)
{
    FButton->setVisible(value);
    ApplyLayout();
}

void TvxCustomEdit::SetCheckVisible(bool value)
{
    FCheck->setVisible(value);
    ApplyLayout();
}

void TvxCustomEdit::SetAutoSizeEdit(bool value)
{
    FAutoSizeEdit = value;
    UpdateEditorWidth();
}

void TvxCustomEdit::SetEditWidth(int value)
{
    FEditWidth = std::max(0, value);
    ApplyLayout();
}

void TvxCustomEdit::UpdateEditorWidth()
{
    if (!FAutoSizeEdit || AlignOf(FEditor) != alLeft)
        return;
    // The width is the text plus one 'w' plus 4 pixels, and never less than FEditWidth. For
    // example, with FEditWidth 50 and a measured width of 60, wanted is 64.
    const int textWidth = FEditor->fontMetrics().horizontalAdvance(FEditor->text() + QLatin1Char('w'));
    const int wanted = std::max(FEditWidth, textWidth + 4);
    // Controls are realigned only when the width actually changes.
    if (FEditor->width() != wanted) {
        FEditor->resize(wanted, FEditor->height());
        RealignControls(this);
    }
}

void TvxCustomEdit::SetTabStop(bool value)
{
    FTabStop = value;
    UpdateTabStop();
}

void TvxCustomEdit::UpdateTabStop()
{
    // A read-only editor takes no focus and the panel drops its proxy, so Tab skips the edit.
    // Otherwise TabStop chooses between Tab plus click (StrongFocus) and click only.
    if (FEditor->isReadOnly()) {
        FEditor->setFocusPolicy(Qt::NoFocus);
        setFocusProxy(nullptr);
        return;
    }
    FEditor->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::ClickFocus);
    setFocusProxy(FEditor);
}

void TvxCustomEdit::changeEvent(QEvent* event)
{
    TvxCustomPanel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        Guarded([this] { UpdateColors(); });
}

// ---- properties -------------------------------------------------------------------------------

void TvxCustomEdit::SetAllowedValues(const QStringList& values)
{
    FAllowedValues = values;
    // Giving allowed values turns on ltOnChange only when no timing was set (0); a timing chosen
    // earlier is kept.
    if (!values.isEmpty() && FLookupTiming == 0)
        FLookupTiming = ltOnChange;
}

void TvxCustomEdit::SetInputType(TInputType value)
{
    FInputType = value;
    FInputTypeSet = true;
    // The old validator is replaced, together with its MinValue, MaxValue and mask. Set those only
    // after SetInputType.
    FEditor->SetValidator(CreateValidator(value, *FEditor));
}

void TvxCustomEdit::SetText(const QString& value)
{
    FEditor->setText(value);
}

void TvxCustomEdit::SetOptions(TEditOptions value)
{
    FOptions = value;
    // The eoPassword bit in the options set switches the editor to password echo.
    FEditor->setEchoMode(value & eoPassword ? QLineEdit::Password : QLineEdit::Normal);
    FEditor->SetCharCase(value);
}

void TvxCustomEdit::SetDisplayMask(const QString& value)
{
    FEditor->SetDisplayMask(value);
}

void TvxCustomEdit::SetReadOnly(bool value)
{
    FEditor->setReadOnly(value);
    UpdateTabStop();
    UpdateColors();
}

// ---- colours and hints --------------------------------------------------------------------------

TColor TvxCustomEdit::LabelBackground() const
{
    // The default is white: the program draws with visual themes.
    return FLabelColor == clDefault ? clWhite : FLabelColor;
}

void TvxCustomEdit::UpdateColors()
{
    const QColor label = ColorToQColor(LabelBackground());
    auto paint = [](QWidget* w, QPalette::ColorRole backRole, QPalette::ColorRole textRole, const QColor& back,
                    const QColor& text) {
        QPalette palette = w->palette();
        palette.setColor(backRole, back);
        palette.setColor(textRole, text);
        w->setPalette(palette);
    };
    const QColor windowText = ColorToQColor(clWindowText);
    const bool readOnly = FEditor->isReadOnly();
    // Editor background: clBtnFace when read-only, clInfoBk when editable and focused, clWindow
    // otherwise. A read-only edit never shows the red-on-yellow error caption, even while
    // FErrorCode is set.
    QColor editorBack = ColorToQColor(readOnly ? clBtnFace : clWindow);
    if (!readOnly && FEditor->hasFocus())
        editorBack = ColorToQColor(clInfoBk);
    paint(FEditor, QPalette::Base, QPalette::Text, editorBack, windowText);
    if (!readOnly && FErrorCode != 0)
        paint(FLabel, QPalette::Window, QPalette::WindowText, ColorToQColor(clRed), ColorToQColor(clYellow));
    else
        paint(FLabel, QPalette::Window, QPalette::WindowText, label, windowText);
    paint(FLookup, QPalette::Window, QPalette::WindowText, label, windowText);
    FLabel->SetColor(LabelBackground());
    FLookup->SetColor(LabelBackground());
}

void TvxCustomEdit::ShowLabelHint()
{
    FLabel->setToolTip(FLabel->OwnHint);
}

// ---- values ----------------------------------------------------------------------------------------

QStringList TvxCustomEdit::Captions() const
{
    // Each entry yields its caption. The stable case-insensitive sort keeps captions that differ
    // only in case in their list order.
    QStringList captions;
    captions.reserve(FAllowedValues.size());
    for (const QString& entry : FAllowedValues)
        captions << AllowedEntryCaption(entry);
    if (FAllowedValuesSorted)
        std::stable_sort(captions.begin(), captions.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return captions;
}

int TvxCustomEdit::ItemIndex() const
{
    // Returns the first caption that equals the text case-insensitively, or -1. The index is into
    // Captions, which is sorted order when AllowedValuesSorted is on.
    const QStringList captions = Captions();
    for (qsizetype i = 0; i < captions.size(); ++i)
        if (captions.at(i).compare(Text(), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TvxCustomEdit::SelectIndex(int index)
{
    const QStringList captions = Captions();
    // An out-of-range index, such as -1 from ItemIndex, or an edit that cannot be modified leaves
    // the text and selection untouched and fires no OnSelect.
    if (index < 0 || index >= captions.size() || !CanModify())
        return;
    SetText(captions.at(index));
    FEditor->selectAll();
    DoSelect();
}

QString TvxCustomEdit::GetValue() const
{
    // Only the first entry decides whether entries carry separate values. Without values the
    // result is the validator's value text. With values, the caption is matched by upper-casing
    // both sides and mapped to its value, or to an empty string when nothing matches.
    if (FAllowedValues.isEmpty() || !AllowedEntryHasValue(FAllowedValues.first())) {
        TValidator& validator = FEditor->Validator();
        validator.Text = Text();
        return validator.GetValueText();
    }
    const QString caption = Text().toUpper();
    for (const QString& entry : FAllowedValues)
        if (AllowedEntryCaption(entry).toUpper() == caption)
            return AllowedEntryValue(entry);
    return QString();
}

void TvxCustomEdit::RaiseConversion(const QString& prefix, const QString& ending) const
{
    // Throws EConvertError; the message joins the prefix, the edit's object name and the ending.
    throw EConvertError(prefix + QStringLiteral(": V polju ") + objectName() + ending);
}

int TvxCustomEdit::AsInteger() const
{
    // The number conversions parse the validator's value text for the current text, not the text
    // as shown. AsDateTime and AsTime parse Text directly.
    TValidator& validator = FEditor->Validator();
    validator.Text = Text();
    int value = 0;
    if (!TryStrToInt(validator.GetValueText(), value))
        RaiseConversion(QStringLiteral("TvxCustomEdit.GetAsInteger"), QStringLiteral(" ni veljavna številka."));
    return value;
}

double TvxCustomEdit::AsFloat() const
{
    TValidator& validator = FEditor->Validator();
    validator.Text = Text();
    double value = 0;
    if (!TryStrToFloat(validator.GetValueText(), value))
        RaiseConversion(QStringLiteral("TEditEditor.GetAsFloat"), QStringLiteral(" ni veljavna številka."));
    return value;
}

Currency TvxCustomEdit::AsCurrency() const
{
    TValidator& validator = FEditor->Validator();
    validator.Text = Text();
    Currency value;
    if (!TryStrToCurr(validator.GetValueText(), value))
        RaiseConversion(QStringLiteral("TEditEditor.GetAsCurrency"), QStringLiteral(" ni veljaven znesek."));
    return value;
}

TDateTime TvxCustomEdit::AsDateTime() const
{
    TDateTime value = 0;
    if (!TryStrToDateTime(Text(), value))
        RaiseConversion(QStringLiteral("TEditEditor.GetAsDateTime"), QStringLiteral(" ni veljaven datum."));
    return value;
}

TDateTime TvxCustomEdit::AsTime() const
{
    TDateTime value = 0;
    if (!TryStrToTime(Text(), value))
        RaiseConversion(QStringLiteral("TEditEditor.GetAsDateTime"), QStringLiteral(" ni veljaven čas."));
    return value;
}

Variant TvxCustomEdit::AsVariant() const
{
    // Conversion failures propagate as EConvertError. Input types not listed here give the raw
    // text.
    switch (FInputType) {
    case TInputType::itInteger:
        return Variant(AsInteger());
    case TInputType::itFloat:
        return Variant(AsFloat());
    case TInputType::itCurrency:
        return Variant(AsCurrency());
    case TInputType::itDate:
        return Variant::fromDate(AsDateTime());
    case TInputType::itTime:
        return Variant::fromDate(AsTime());
    default:
        return Variant(Text());
    }
}

void TvxCustomEdit::SetAsFloat(double value)
{
    // The plain number is written first, because the validator reads it back through Text before
    // producing the display text.
    SetText(FloatToStr(value));
    try {
        TValidator& validator = FEditor->Validator();
        validator.Text = Text();
        SetText(validator.GetDisplayText());
    } catch (...) {
        // The validator has no display text for it: the plain number stays.
    }
}

void TvxCustomEdit::SetAsCurrency(Currency value)
{
    SetText(CurrToStr(value));
}

bool TvxCustomEdit::EvaluateExpression()
{
    const QString text = Text();
    // Only text that begins with "=", such as "=2*3", is a formula; the part after "=" is
    // compiled.
    if (text.isEmpty() || !text.startsWith(u'='))
        return false;
    // Formulas belong to number edits; elsewhere "=" is just text.
    if (FInputType != TInputType::itInteger && FInputType != TInputType::itFloat
        && FInputType != TInputType::itCurrency)
        return false;
    TvxExprEnvironment environment;
    TvxRPNExpr expression;
    expression.SetEnvironment(&environment);
    expression.SetExpression(text.mid(1));
    expression.Compile();
    // An exception from Compile or Evaluate reaches the caller with the text unchanged. Integer
    // edits store the value rounded through RoundHalfEven; other number edits use FormatFloat when
    // a display mask is set.
    const double value = expression.Evaluate().toDouble();
    if (FInputType == TInputType::itInteger)
        SetText(IntToStr(RoundHalfEven(value)));
    else
        SetText(DisplayMask().isEmpty() ? FloatToStr(value) : FormatFloat(DisplayMask(), value));
    return true;
}

// ---- events ----------------------------------------------------------------------------------------

void TvxCustomEdit::DoChanged()
{
    // OnChanged fires only while the editor is marked modified, and the flag is then cleared. A
    // second call without a new edit therefore fires nothing.
    if (!FEditor->Modified())
        return;
    if (OnChanged)
        OnChanged(this);
    FEditor->SetModified(false);
}

void TvxCustomEdit::DoSelect()
{
    if (OnSelect)
        OnSelect(this);
}

void TvxCustomEdit::DoLocated()
{
    // FLocated becomes true even when no handler is set, so OnLocated fires at most once, on the
    // first call only.
    if (!FLocated && OnLocated)
        OnLocated(this);
    FLocated = true;
}

void TvxCustomEdit::DoCheck()
{
    if (OnCheck)
        OnCheck(this);
}

void TvxCustomEdit::ToggleCheck()
{
    FCheck->SetChecked(!FCheck->Checked());
}

void TvxCustomEdit::Loaded()
{
    DoLookup(lrOnLoaded);
}

void TvxCustomEdit::DoLookup(TLookupReason reason)
{
    // The result is reset before every lookup. A handler may set it, and it may set defaultAction
    // to true so that the default lookup runs as well. A nonzero result makes Validate report code
    // 7.
    FLookupResult = 0;
    bool defaultAction = true;
    if (OnLookup) {
        defaultAction = false;
        OnLookup(this, reason, FLookupResult, defaultAction);
    }
    if (defaultAction)
        DefaultLookup(FLookupResult);
}

void TvxCustomEdit::DefaultLookup(uint8_t&)
{
    const QString text = Text();
    // Empty text clears the caption only when some lookup timing is set. Otherwise the first entry
    // whose value equals the text exactly (case-sensitive) gives the caption, and no match clears
    // it. The lookup result is never changed here.
    if (text.isEmpty()) {
        if (FLookupTiming != 0)
            SetLookupCaption(QString());
        return;
    }
    for (const QString& entry : FAllowedValues)
        if (AllowedEntryValue(entry) == text) {
            SetLookupCaption(AllowedEntryCaption(entry));
            return;
        }
    SetLookupCaption(QString());
}

void TvxCustomEdit::ButtonClick()
{
    if (!FEditor->hasFocus() && FEditor->focusPolicy() != Qt::NoFocus)
        FEditor->setFocus(Qt::MouseFocusReason);
    // When the edit cannot be modified, the button shows the lookup instead, and OnButtonClick is
    // not called.
    if (!CanModify()) {
        ShowLookup();
        return;
    }
    // Records, before the handler runs, whether the edit linking this one currently shows the same
    // text.
    FMirrorLinked = FLinkedBy && FLinkedBy->Text() == Text();
    bool defaultAction = true;
    if (OnButtonClick) {
        defaultAction = false;
        OnButtonClick(this, defaultAction);
    }
    if (defaultAction)
        ButtonAction();
}

void TvxCustomEdit::ButtonAction()
{
    OpenDropDown();
    // DropDown may or may not open the shared form for this edit; it is shown only when this edit
    // owns it.
    if (IsDropDownFormOpen() && DropDownForm()->OwnerEdit() == this)
        ShowDropDownForm();
}

void TvxCustomEdit::OpenDropDown()
{
    if (CanModify())
        DropDown();
}

void TvxCustomEdit::SelectChoice(const QString& choice)
{
    BeforeSelect();
    SetText(choice);
    FEditor->selectAll();
    DoSelect();
}

// ---- validation ------------------------------------------------------------------------------------

int TvxCustomEdit::Validate(bool silent)
{
    int result = 0;
    // The visible check box decides whether the edit is active. Without one, a linked edit follows
    // its link's check; otherwise the edit is always active. An inactive edit skips the validator
    // and lookup codes, but OnValidate still runs.
    const bool active = CheckVisible() ? FCheck->Checked() : HasLink() ? Checked() : true;
    if (active) {
        TValidator& validator = FEditor->Validator();
        validator.Text = Text();
        result = validator.Check();
        // Code 8: the validator accepted the text, but the edit is checked (its own check or the
        // linked one) and its text is empty.
        if (result == 0 && (CheckVisible() || HasLink()) && Checked() && Text().isEmpty())
            result = 8;
        if (result == 0 && FLookupResult != 0)
            result = 7;
    }
    // OnValidate is asked only when no error was found. It may set a code and FErrorText; codes
    // without their own message show FErrorText.
    if (result == 0 && OnValidate)
        OnValidate(this, result, FErrorText);
    // The code is stored before UpdateColors so that the caption turns red for an editable edit.
    FErrorCode = result;
    UpdateColors();
    if (FErrorCode != 0) {
        FLabel->setToolTip(GetErrorText());
        if (!silent) {
            try {
                if (isHidden())
                    show();
                if (FEditor->focusPolicy() != Qt::NoFocus && FEditor->isEnabled())
                    FEditor->setFocus(Qt::OtherFocusReason);
            } catch (...) {
                // Showing or focusing the edit is a courtesy; the error box follows anyway.
            }
            // ShowError returns true only when the user answers yes for code 999. The error stays
            // stored, but the caller sees 0.
            if (ShowError())
                result = 0;
        } else if (FErrorCode == 999) {
            // A silent validation lets code 999 pass without asking, while the caption still shows
            // the error.
            result = 0;
        }
    } else {
        ShowLabelHint();
    }
    return result;
}

QString TvxCustomEdit::GetErrorText() const
{
    switch (FErrorCode) {
    case 1:
        return QStringLiteral("Field is required");
    case 2:
        return QStringLiteral("Integer expected");
    case 3:
        return QStringLiteral("Float expected");
    case 4:
        return QStringLiteral("Currency expected");
    case 5:
        return QStringLiteral("Date expected");
    case 6:
        return QStringLiteral("Time expected");
    case 7:
        return QStringLiteral("Lookup error");
    case 8:
        return QStringLiteral("Checked but empty");
    case 9:
        // The limits come from the current validator, so they are empty again after SetInputType.
        return Format(QStringLiteral("Not between %s and %s"), {Variant(MinValue()), Variant(MaxValue())});
    case 10:
        return QStringLiteral("Check date again");
    case 11:
        return QStringLiteral("File doesn't exists");
    case 12:
        return QStringLiteral("Folder doesn't exists");
    default:
        return FErrorText;
    }
}

bool TvxCustomEdit::ShowError()
{
    if (FErrorCode == 0)
        return true;
    // The field is named by its caption without ampersands when the label is visible, else by its
    // object name.
    const QString field = LabelVisible() ? StripAmpersands(FLabelCaption) : objectName();
    const QString message = Format(QStringLiteral("Error %d in field %s. %s."),
                                   {Variant(FErrorCode), Variant(field), Variant(GetErrorText())});
    if (FErrorCode == 999)
        return YesNoMsg(message + QStringLiteral("\r\n") + QStringLiteral("Vseeno nadaljujem?"));
    ErrorMsg(message);
    return false;
}

void TvxCustomEdit::ClearError()
{
    FErrorCode = 0;
    UpdateColors();
}

// ---- settings ---------------------------------------------------------------------------------------

void TvxCustomEdit::SaveSettings(TIniFile& ini)
{
    const QString name = objectName();
    // A drop-down list stores only the index into Captions, with no check state. Every other style
    // stores the text and a "<name>_checked" entry.
    if (FDropDownStyle == ddsDropDownList) {
        ini.WriteInteger(kEntrySettingsSection, name, ItemIndex());
        return;
    }
    ini.WriteString(kEntrySettingsSection, name, Text());
    ini.WriteBool(kEntrySettingsSection, name + QStringLiteral("_checked"), Checked());
}

void TvxCustomEdit::LoadSettings(TIniFile& ini)
{
    const QString name = objectName();
    // Each read defaults to the current state, so a missing key changes nothing. In the third
    // branch the last case-insensitive match wins, and -1 leaves the text unchanged through
    // SelectIndex.
    if (FAllowedValues.isEmpty()) {
        SetText(ini.ReadString(kEntrySettingsSection, name, Text()));
        SetChecked(ini.ReadBool(kEntrySettingsSection, name + QStringLiteral("_checked"), Checked()));
    } else if (FDropDownStyle == ddsDropDownList) {
        SelectIndex(ini.ReadInteger(kEntrySettingsSection, name, ItemIndex()));
    } else if (!AllowedEntryHasValue(FAllowedValues.first())) {
        const QString stored = ini.ReadString(kEntrySettingsSection, name, Text());
        int position = -1;
        for (qsizetype i = 0; i < FAllowedValues.size(); ++i)
            if (FAllowedValues.at(i).compare(stored, Qt::CaseInsensitive) == 0)
                position = int(i);
        SelectIndex(position);
    } else {
        SetText(ini.ReadString(kEntrySettingsSection, name, Text()));
    }
}

// ---- TvxEdit ---------------------------------------------------------------------------------------

TvxEdit::TvxEdit(QWidget* parent) : TvxCustomEdit(parent) {}

TvxEdit::~TvxEdit()
{
    // The back pointer is cleared only while the target still points at this edit.
    if (FLink && FLink->FLinkedBy == this)
        FLink->FLinkedBy = nullptr;
}

bool TvxEdit::Checked() const
{
    // With a link, the check comes from the target's virtual Checked, so it follows that edit's
    // own link in turn.
    return FLink ? FLink->Checked() : TvxCustomEdit::Checked();
}

void TvxEdit::SetLink(TvxCustomEdit* target)
{
    // Example: after A->SetLink(B), B's FLinkedBy is A. Then C->SetLink(B) throws because B is
    // taken, and B->SetLink(D) throws because B is linked by A. Passing nullptr only releases the
    // old target.
    if (target == this)
        throw Exception(QStringLiteral("An edit cannot link itself."));
    if (target) {
        if (FLinkedBy)
            throw Exception(QStringLiteral("This edit is already linked by ") + FLinkedBy->objectName() + u'.');
        if (target->FLinkedBy && target->FLinkedBy != this)
            throw Exception(target->FLinkedBy->objectName() + QStringLiteral(" already links that edit."));
    }
    if (FLink && FLink->FLinkedBy == this)
        FLink->FLinkedBy = nullptr;
    FLink = target;
    if (target)
        target->FLinkedBy = this;
}
