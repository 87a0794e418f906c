#pragma once
// The data-entry edit: one control holding, left to right, an optional check
// box, a caption, the text editor, an optional lookup caption and an
// optional button. The editor passes every key through the validator of the
// edit's input type (ui/validators), so numbers, dates, months and times are
// completed while the user types and normalised when the user leaves. The
// button and F5 open the picker of the input type: calendar, month list,
// times list, allowed values, file dialog or folder picker. A text starting
// with "=" in a number edit is a formula that Enter evaluates. Validate
// answers a numbered error, colours the caption and shows the error; the
// value can be kept in an ini file (IEntryControl).
//
//     auto* due = new TvxEdit(form);
//     due->setObjectName("eDue");
//     due->SetLabelCaption("&Due");
//     due->SetInputType(TInputType::itDate);
//     due->SetButtonVisible(true);
//     due->SetButtonGlyph(bgCalendar);
//     due->SetOptions(eoRequired);
//     ...
//     if (due->Validate(false) != 0)
//         return;
//     const TDateTime when = due->AsDateTime();
//
// Events are plain callables; the sender is always the composite edit.
// Keys reach the editor in the platform's order: KeyDown (OnKeyDown, Enter,
// the validator, list stepping, F5), KeyPress with the character (the
// validator may change or cancel it; Esc brings back the text the editor
// had on entering), the change of the text (reformat, mirror, values list,
// OnChange, lookup), KeyUp.

#include "ui/controls/EntryControl.h"
#include "ui/controls/Label.h"
#include "ui/controls/Panel.h"
#include "platform/values/FormatSettings.h"
#include "ui/validators/Validators.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <memory>

class TDropDownForm3;
class TvxCustomEdit;
class TvxEdit;
struct TDropDownMessage;

// Members of TLookupTiming (a set).
enum TLookupTimingOption : uint32_t { ltOnChange = 1u << 0, ltOnExit = 1u << 1, ltOnLastChar = 1u << 2 };
using TLookupTiming = uint32_t;
enum TLookupReason { lrUnknown, lrOnChange, lrOnExit, lrOnLastChar, lrOnLoaded, lrUser };
enum TButtonGlyph { bgNone, bgLookup, bgCalendar, bgDropDown };
enum TDropDownStyle { ddsDropDown, ddsDropDownList };
enum TLabelPosition { lpLeft, lpTop };

using TEditNotifyEvent = std::function<void(TvxCustomEdit* sender)>;
using TButtonClickEvent = std::function<void(TvxCustomEdit* sender, bool& defaultAction)>;
using TLookupEvent =
    std::function<void(TvxCustomEdit* sender, TLookupReason reason, uint8_t& lookupResult, bool& defaultAction)>;
using TValidateEvent = std::function<void(TvxCustomEdit* sender, int& status, QString& errorText)>;
using TEditKeyEvent = std::function<void(TvxCustomEdit* sender, int& key, Qt::KeyboardModifiers shift)>;
using TEditKeyPressEvent = std::function<void(TvxCustomEdit* sender, QChar& key)>;

// The signal a refused key gives (the system beep); tests count it.
void SetEditBeepHook(std::function<void()> hook);   // empty: the system beep
void EditBeep();

// Caption label and lookup caption: a label that keeps its own hint aside
// while it shows an error text.
class TEditLabel : public TvxLabel
{
    Q_OBJECT

public:
    explicit TEditLabel(QWidget* parent = nullptr);
    QString OwnHint;
    // Background and text colour.
    void SetColors(TColor background, TColor text);
    QColor Background() const;
    QColor TextColor() const;
};

// The button at the right end; a picture makes it flat.
class TEditButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TEditButton(QWidget* parent = nullptr);
    void SetGlyph(TButtonGlyph glyph);
    TButtonGlyph Glyph() const { return FGlyph; }

private:
    TButtonGlyph FGlyph = bgNone;
};

// The check box at the left end, painted by itself.
class TEditCheck : public QWidget
{
    Q_OBJECT

public:
    explicit TEditCheck(QWidget* parent = nullptr);
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    bool Hot() const { return FHot; }
    std::function<void()> OnChange;
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool FChecked = false;
    bool FHot = false;
    bool FPressed = false;
};

// The inner editor: owns the validator and keeps the platform's key order.
class TEditEditor : public QLineEdit, public IValidatorHost
{
    Q_OBJECT

public:
    explicit TEditEditor(TvxCustomEdit* edit);
    ~TEditEditor() override;

    TvxCustomEdit* Edit() const { return FEdit; }
    TValidator& Validator() const { return *FValidator; }
    void SetValidator(std::unique_ptr<TValidator> validator);
    // The mask of the validator that was last given one that is not empty.
    const QString& DisplayMask() const { return FDisplayMask; }
    void SetDisplayMask(const QString& mask);

    bool Modified() const { return FModified; }
    virtual void SetModified(bool value) { FModified = value; }
    // The text when the editor was entered.
    const QString& EnterText() const { return FEnterText; }
    void SetEditMaxLength(int value);
    int EditMaxLength() const { return FMaxLength; }
    void SetCharCase(TEditOptions options);

    // IValidatorHost
    TEditOptions Options() const override;
    int MaxLength() const override { return FMaxLength; }
    QString EditorText() const override { return text(); }
    QString EditValue() const override;
    QStringList AllowedValues() const override;
    void Beep() override { EditBeep(); }

    // The validator's view of text and selection, and back.
    void SaveState();
    void RestoreState();

    // Incremental search of a list picker.
    const QString& SearchText() const { return FSearchText; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TvxCustomEdit;
    TvxCustomEdit* FEdit;
    std::unique_ptr<TValidator> FValidator;
    QString FDisplayMask;
    QString FEnterText;
    int FMaxLength = 0;
    bool FModified = false;
    bool FReformatAllowed = true;
    bool FTyped = false;
    bool FInKey = false;
    bool FDetached = false;   // the edit around it is being destroyed
    bool FEntered = false;   // entered and not left (window switches aside)
    bool FForcingCase = false;
    TEditOptions FCharCase = 0;
    QString FSearchText;
    int64_t FSearchTick = -100000;

    void HandleKeyPress(QKeyEvent* event);
    void KeyDown(int& key, Qt::KeyboardModifiers shift);
    void KeyPress(QChar& key, Qt::KeyboardModifiers shift);
    void IncrementalSearch(QChar key);
    void TextChanged();
    bool ApplyCharCase();
    void Entered();
    void Exited();
};

class TvxCustomEdit : public TvxCustomPanel, public IEntryControl
{
    Q_OBJECT

public:
    explicit TvxCustomEdit(QWidget* parent = nullptr);
    ~TvxCustomEdit() override;

    // ---- properties --------------------------------------------------------------------
    const QStringList& AllowedValues() const { return FAllowedValues; }
    void SetAllowedValues(const QStringList& values);
    bool AllowedValuesSorted() const { return FAllowedValuesSorted; }
    void SetAllowedValuesSorted(bool value) { FAllowedValuesSorted = value; }
    TDropDownStyle DropDownStyle() const { return FDropDownStyle; }
    void SetDropDownStyle(TDropDownStyle value) { FDropDownStyle = value; }
    bool ExtendedSearch() const { return FExtendedSearch; }
    void SetExtendedSearch(bool value) { FExtendedSearch = value; }
    bool LabelVisible() const { return !FLabel->isHidden(); }
    void SetLabelVisible(bool value);
    const QString& LabelCaption() const { return FLabelCaption; }
    void SetLabelCaption(const QString& value);
    int LabelWidth() const { return FLabelWidth; }
    void SetLabelWidth(int value);
    TLabelPosition LabelPosition() const { return FLabelPosition; }
    void SetLabelPosition(TLabelPosition value);
    TColor LabelColor() const { return FLabelColor; }
    void SetLabelColor(TColor value);
    TButtonGlyph ButtonGlyph() const { return FButton->Glyph(); }
    void SetButtonGlyph(TButtonGlyph value) { FButton->SetGlyph(value); }
    bool LookupVisible() const { return !FLookup->isHidden(); }
    void SetLookupVisible(bool value);
    QString LookupCaption() const { return FLookup->text(); }
    void SetLookupCaption(const QString& value);
    TLookupTiming LookupTiming() const { return FLookupTiming; }
    void SetLookupTiming(TLookupTiming value) { FLookupTiming = value; }
    bool ButtonVisible() const { return !FButton->isHidden(); }
    void SetButtonVisible(bool value);
    bool AutoSizeEdit() const { return FAutoSizeEdit; }
    void SetAutoSizeEdit(bool value);
    int EditWidth() const { return FEditWidth; }
    void SetEditWidth(int value);
    Qt::Alignment Alignment() const { return FEditor->alignment(); }
    void SetAlignment(Qt::Alignment value) { FEditor->setAlignment(value | Qt::AlignVCenter); }
    // Replaces the validator: DisplayMask, MinValue and MaxValue start anew.
    TInputType InputType() const { return FInputType; }
    void SetInputType(TInputType value);
    int MaxLength() const { return FEditor->EditMaxLength(); }
    void SetMaxLength(int value) { FEditor->SetEditMaxLength(value); }
    QString Text() const { return FEditor->text(); }
    void SetText(const QString& value);
    TEditOptions Options() const { return FOptions; }
    virtual void SetOptions(TEditOptions value);
    // An empty mask is ignored.
    QString DisplayMask() const { return FEditor->DisplayMask(); }
    void SetDisplayMask(const QString& value);
    bool ReadOnly() const { return FEditor->isReadOnly(); }
    virtual void SetReadOnly(bool value);
    QWidget* NextControl() const { return FNextControl; }
    void SetNextControl(QWidget* control) { FNextControl = control; }
    QString MinValue() const { return FEditor->Validator().MinValue; }
    void SetMinValue(const QString& value) { FEditor->Validator().MinValue = value; }
    QString MaxValue() const { return FEditor->Validator().MaxValue; }
    void SetMaxValue(const QString& value) { FEditor->Validator().MaxValue = value; }
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);

    TButtonClickEvent OnButtonClick;
    TLookupEvent OnLookup;
    TEditNotifyEvent OnLocated;
    TValidateEvent OnValidate;
    TEditNotifyEvent OnEnter;
    TEditNotifyEvent OnExit;
    TEditNotifyEvent OnChange;
    TEditNotifyEvent OnChanged;
    TEditNotifyEvent OnSelect;
    TEditKeyEvent OnKeyDown;
    TEditKeyPressEvent OnKeyPress;
    TEditNotifyEvent OnCheck;

    // ---- parts and state ------------------------------------------------------------------
    TEditEditor* Editor() const { return FEditor; }
    TEditLabel* CaptionLabel() const { return FLabel; }
    TEditLabel* LookupLabel() const { return FLookup; }
    TEditButton* Button() const { return FButton; }
    TEditCheck* CheckBox() const { return FCheck; }
    int ErrorCode() const { return FErrorCode; }
    const QString& ErrorText() const { return FErrorText; }
    uint8_t LookupResult() const { return FLookupResult; }
    TvxEdit* LinkedBy() const { return FLinkedBy; }
    bool Modified() const { return FEditor->Modified(); }
    void SetModified(bool value) { FEditor->SetModified(value); }
    // Whether the edit shows its check box and whether it is checked
    // (TvxEdit publishes them; a plain edit has its check box hidden).
    bool CheckVisible() const { return !FCheck->isHidden(); }
    void SetCheckVisible(bool value);
    virtual bool Checked() const { return FCheck->Checked(); }
    void SetChecked(bool value) { FCheck->SetChecked(value); }
    // A partner edit whose check this edit follows (TvxEdit's Link).
    virtual bool HasLink() const { return false; }

    // ---- values -----------------------------------------------------------------------------
    // Captions of the allowed values (sorted when AllowedValuesSorted).
    QStringList Captions() const;
    int ItemIndex() const;
    void SelectIndex(int index);
    QString GetValue() const;
    int AsInteger() const;
    void SetAsInteger(int value) { SetText(IntToStr(value)); }
    double AsFloat() const;
    void SetAsFloat(double value);
    Currency AsCurrency() const;
    void SetAsCurrency(Currency value);
    TDateTime AsDateTime() const;
    TDateTime AsTime() const;
    Variant AsVariant() const;
    // Evaluates a "=" formula in a number edit; true when it did.
    bool EvaluateExpression();
    QString GetErrorText() const;
    bool ShowError();

    // ---- actions ------------------------------------------------------------------------------
    void Lookup() { DoLookup(lrUser); }
    // After the edit's settings are read: the lookup of lrOnLoaded.
    void Loaded();
    void DoLookup(TLookupReason reason);
    void ButtonClick();
    void OpenDropDown();

    // IEntryControl
    int Validate(bool silent) override;
    void SaveSettings(TIniFile& ini) override;
    void LoadSettings(TIniFile& ini) override;
    void ClearError() override;

    // ---- overridable operations ----------------------------------------------------------
    virtual TEditEditor* CreateEditor();
    virtual void DoChanged();
    virtual void DoSelect();
    virtual void DoLocated();
    virtual void UpdateColors();
    virtual void DoCheck();
    virtual void BeforeSelect() {}
    virtual void ButtonAction();
    virtual void ShowLookup() {}
    virtual void DefaultLookup(uint8_t& lookupResult);
    virtual void DropDown();
    virtual void DropDownOther() {}
    virtual void DropDownCalendar();
    virtual void DropDownMonths();
    virtual void DropDownTimes();
    virtual void DropDownValues();
    virtual void BrowseFile();
    virtual void BrowseFolder();
    virtual bool CanModify() const { return !FEditor->isReadOnly(); }
    virtual bool ValidateOnExit() const { return true; }

    // Writes a picker's choice: BeforeSelect, the text, all selected, DoSelect.
    void SelectChoice(const QString& choice);
    // The list, calendar or month picker of the open drop-down (nullptr when
    // none of this edit is open).
    QWidget* DropDownPicker() const { return FPicker; }

protected:
    // For classes that make their own editor: construct with this and call
    // Construct() at the end of their own constructor.
    struct TDeferParts
    {
    };
    TvxCustomEdit(QWidget* parent, TDeferParts);
    void Construct();

    void changeEvent(QEvent* event) override;

private:
    friend class TEditEditor;
    friend class TvxEdit;

    TEditEditor* FEditor = nullptr;
    TEditLabel* FLabel = nullptr;
    TEditLabel* FLookup = nullptr;
    TEditButton* FButton = nullptr;
    TEditCheck* FCheck = nullptr;
    QStringList FAllowedValues;
    bool FAllowedValuesSorted = false;
    TDropDownStyle FDropDownStyle = ddsDropDown;
    bool FExtendedSearch = true;
    QString FLabelCaption;
    int FLabelWidth = 50;
    TLabelPosition FLabelPosition = lpLeft;
    TColor FLabelColor = clDefault;
    TLookupTiming FLookupTiming = 0;
    bool FAutoSizeEdit = true;
    int FEditWidth = 50;
    TInputType FInputType = TInputType::itString;
    bool FInputTypeSet = false;
    TEditOptions FOptions = 0;
    QPointer<QWidget> FNextControl;
    bool FTabStop = true;
    int FErrorCode = 0;
    QString FErrorText;
    uint8_t FLookupResult = 0;
    QPointer<TvxEdit> FLinkedBy;
    bool FMirrorLinked = false;
    bool FLocated = false;
    QPointer<QWidget> FPicker;

    void UpdateEditorWidth();
    void UpdateTabStop();
    void ShowLabelHint();
    void ToggleCheck();
    TColor LabelBackground() const;
    void ApplyLayout();
    [[noreturn]] void RaiseConversion(const QString& prefix, const QString& ending) const;

    // The popup: where it goes, and its message handlers.
    using TPickerHandler = void (TvxCustomEdit::*)(TDropDownMessage&, bool&, bool&);
    TDropDownForm3* CreatePopup();
    void PlacePopup(TDropDownForm3* host);
    void AttachPicker(TDropDownForm3* host, QWidget* picker, TPickerHandler mouse, TPickerHandler key);
    void FillValuesList(const QStringList& items, const QString& current);
    void ListMouse(TDropDownMessage& message, bool& closeIt, bool& handled);
    void ListKey(TDropDownMessage& message, bool& closeIt, bool& handled);
    void CalendarMouse(TDropDownMessage& message, bool& closeIt, bool& handled);
    void CalendarKey(TDropDownMessage& message, bool& closeIt, bool& handled);
    void MonthsMouse(TDropDownMessage& message, bool& closeIt, bool& handled);
    void MonthsKey(TDropDownMessage& message, bool& closeIt, bool& handled);
    void FilterValuesList();
};

// The edit with its check box and a partner edit: Checked reads the linked
// edit's check when Link is set.
class TvxEdit : public TvxCustomEdit
{
    Q_OBJECT

public:
    explicit TvxEdit(QWidget* parent = nullptr);
    ~TvxEdit() override;

    bool Checked() const override;
    bool HasLink() const override { return !FLink.isNull(); }
    TvxCustomEdit* Link() const { return FLink; }
    // Raises when this edit or the target is linked by another edit.
    void SetLink(TvxCustomEdit* target);

protected:
    TvxEdit(QWidget* parent, TDeferParts defer) : TvxCustomEdit(parent, defer) {}

private:
    QPointer<TvxCustomEdit> FLink;
};
