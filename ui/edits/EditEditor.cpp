// The inner editor of the data-entry edit. Qt hands a line edit one key
// event; the editor splits it into the steps the edit's rules are written
// for: KeyDown (the key), KeyPress (the character it types), the change of
// the text, KeyUp. Around each step the validator gets the text and the
// selection and gives them back, so it may change both.

#include "ui/edits/Edit.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/base/MessageBox.h"
#include "engine/base/Timers.h"
#include "engine/widgets/WindowUtils.h"
#include "platform/core/Exceptions.h"
#include "ui/controls/DropDownForm3.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace {

// Runs each key event through the edit's steps. HandleKeyPress calls KeyDown, which may zero the
// key to swallow it. Then TypedChar finds the character the key types, and KeyPress may null it or
// swap it before QLineEdit gets the key. textChanged runs TextChanged, and a key release runs the
// validator's EditChanged. Flags pass between the steps: FInKey marks text the editor or validator
// writes itself, so TextChanged neither marks it modified nor reformats it. FReformatAllowed turns
// off reformatting after Delete or Backspace, and FTyped asks for the values list to be filtered.
// FEnterText holds the text at entering, for Esc and for SetModified. When FDetached is set, plain
// QLineEdit behaviour applies throughout.
bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The character a key types, as the platform's character message carries
// it: printable characters and the control characters of Backspace, Enter,
// Esc and Ctrl+letter; null for keys that type nothing (arrows, Delete).
QChar TypedChar(const QKeyEvent* event)
{
    const QString text = event->text();
    // Text that is empty or longer than one character, such as composed input, counts as typing
    // nothing.
    if (text.size() != 1)
        return QChar();
    const QChar c = text.at(0);
    // The DEL character and the Delete key count as typing nothing, so they skip KeyPress.
    if (c.unicode() == 127 || event->key() == Qt::Key_Delete)
        return QChar();
    return c;
}

} // namespace

TEditEditor::TEditEditor(TvxCustomEdit* edit) : QLineEdit(edit), FEdit(edit)
{
    setFrame(false);
    // A default validator is bound to this editor until SetValidator replaces it.
    FValidator = std::make_unique<TValidator>(*this);
    // TextChanged runs through GuardedSlot, just as the key and focus handlers run through
    // Guarded.
    connect(this, &QLineEdit::textChanged, this, GuardedSlot([this] { TextChanged(); }));
}

TEditEditor::~TEditEditor() = default;

void TEditEditor::SetValidator(std::unique_ptr<TValidator> validator)
{
    FValidator = std::move(validator);
    FDisplayMask = FValidator->DisplayMask;
}

void TEditEditor::SetDisplayMask(const QString& mask)
{
    // An empty mask is ignored and the current one stays.
    if (mask.isEmpty())
        return;
    FDisplayMask = mask;
    FValidator->DisplayMask = mask;
}

void TEditEditor::SetEditMaxLength(int value)
{
    // A negative value becomes 0, and 0 means no limit, which QLineEdit gets as 32767.
    FMaxLength = std::max(0, value);
    setMaxLength(FMaxLength == 0 ? 32767 : FMaxLength);
}

void TEditEditor::SetCharCase(TEditOptions options)
{
    // Upper case wins when both options are set; with neither, FCharCase is 0 and the case is left
    // alone.
    FCharCase = options & eoUpperCase ? TEditOptions(eoUpperCase) : options & eoLowerCase ? TEditOptions(eoLowerCase) : 0;
    ApplyCharCase();
}

TEditOptions TEditEditor::Options() const
{
    return FEdit->Options();
}

QString TEditEditor::EditValue() const
{
    return FEdit->GetValue();
}

QStringList TEditEditor::AllowedValues() const
{
    return FEdit->AllowedValues();
}

void TEditEditor::SaveState()
{
    // The validator gets the selection start, or the cursor position when nothing is selected,
    // with a length of 0.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    FValidator->SaveState(text(), start, int(selectedText().length()));
}

void TEditEditor::RestoreState()
{
    const TValidator& v = *FValidator;
    // Only what the validator changed is written back. setText emits textChanged, so TextChanged
    // runs from here.
    if (text() != v.Text)
        setText(v.Text);
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = int(selectedText().length());
    if (start != v.SelStart || length != v.SelLength) {
        // The stored selection is clamped to the text. For example, with 5 characters, SelStart 7
        // and SelLength 3 give from = 5 and count = clamp(3, 0, 0) = 0, so the cursor goes to the
        // end.
        const int from = std::clamp(v.SelStart, 0, int(text().length()));
        const int count = std::clamp(v.SelLength, 0, int(text().length()) - from);
        if (count > 0)
            setSelection(from, count);
        else
            setCursorPosition(from);
    }
}

bool TEditEditor::ApplyCharCase()
{
    // FForcingCase stops the recursion. The setText below runs TextChanged, which calls back here,
    // gets false and then runs the change step once for the forced text.
    if (FCharCase == 0 || FForcingCase)
        return false;
    const QString forced = FCharCase == eoUpperCase ? text().toUpper() : text().toLower();
    // Returns true only when the text was rewritten, which tells TextChanged that the nested call
    // has already done its work.
    if (forced == text())
        return false;
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = int(selectedText().length());
    FForcingCase = true;
    setText(forced);   // the change of the forced text runs the whole change step
    FForcingCase = false;
    if (length > 0)
        setSelection(start, length);
    else
        setCursorPosition(start);
    return true;
}

// ---- keys --------------------------------------------------------------------------------

void TEditEditor::keyPressEvent(QKeyEvent* event)
{
    if (FDetached) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The event is accepted first, so it does not travel to the parent even when a step swallows
    // it.
    event->accept();
    Guarded([&] { HandleKeyPress(event); });
}

void TEditEditor::HandleKeyPress(QKeyEvent* event)
{
    int key = event->key();
    KeyDown(key, event->modifiers());
    if (key == 0)
        return;   // swallowed: its character never reaches the text

    const QChar typed = TypedChar(event);
    // Keys that type nothing go straight to QLineEdit once KeyDown has passed them, skipping
    // KeyPress.
    if (typed.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar c = typed;
    KeyPress(c, event->modifiers());
    // A character that KeyPress nulled is swallowed.
    if (c.isNull())
        return;
    if (c == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The validator typed another character in place of the one pressed.
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(c), event->isAutoRepeat(),
                      ushort(event->count()));
    QLineEdit::keyPressEvent(&changed);
    // The original event takes the acceptance of the replacement one.
    event->setAccepted(changed.isAccepted());
}

void TEditEditor::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    TvxCustomEdit& edit = *FEdit;
    // The OnKeyDown handler runs first and can cancel the key by zeroing it.
    if (edit.OnKeyDown)
        edit.OnKeyDown(&edit, key, shift);
    if (key == 0)
        return;

    bool evaluated = false;
    if (IsEnterKey(key)) {
        // Enter first tries to evaluate the text as an expression. EAbort swallows the key without
        // a message.
        try {
            evaluated = edit.EvaluateExpression();
        } catch (const EAbort&) {
            key = 0;
            return;
        } catch (const std::exception& e) {
            // A formula that does not compute: its message, and the text and
            // the focus stay for the user to mend it.
            ErrorMsg(ExceptionMessage(e));
            key = 0;
            return;
        }
    }

    SaveState();
    FValidator->KeyDown(key, shift);
    RestoreState();
    // After Delete, the next TextChanged skips reformatting; KeyPress does the same for Backspace.
    FReformatAllowed = key != Qt::Key_Delete;

    // This is decided before the change: if the linked edit showed the same text, TextChanged
    // keeps copying the new text to it.
    edit.FMirrorLinked = edit.FLinkedBy && edit.FLinkedBy->Text() == edit.Text();

    // Up and Down step through the allowed values and stop at either end, swallowing the key in
    // every case. With no item chosen (-1), Down chooses item 0.
    if (!edit.FAllowedValues.isEmpty() && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        const int index = edit.ItemIndex();
        const int count = int(edit.FAllowedValues.size());
        if (key == Qt::Key_Up && index > 0)
            edit.SelectIndex(index - 1);
        else if (key == Qt::Key_Down && index < count - 1)
            edit.SelectIndex(index + 1);
        key = 0;
        selectAll();
        return;
    }

    // Enter acts only while the editor has the focus. After an evaluation it selects the result;
    // otherwise it moves the focus on.
    if (IsEnterKey(key) && hasFocus()) {
        key = 0;
        if (evaluated)
            selectAll();   // the result stays for a look; the next Enter moves on
        else
            FocusNextControl(&edit, edit.FNextControl);
        return;
    }
    // Ctrl+Space toggles the check box only when it is visible.
    if (key == Qt::Key_Space && (shift & Qt::ControlModifier) && edit.CheckVisible()) {
        key = 0;
        edit.ToggleCheck();
        return;
    }
    if (key == Qt::Key_F5) {
        key = 0;
        edit.ButtonClick();
    }
}

void TEditEditor::KeyPress(QChar& key, Qt::KeyboardModifiers shift)
{
    TvxCustomEdit& edit = *FEdit;
    if (edit.CanModify()) {
        // Esc puts back the text from entering. The negative length selects it all with the cursor
        // at the start; the Esc character itself is not nulled.
        if (key == QChar(27)) {
            setText(FEnterText);
            setSelection(int(text().length()), -int(text().length()));
        } else {
            FTyped = true;
            // FInKey covers only the validator's rewrite in RestoreState. The character itself
            // reaches the text later, in HandleKeyPress, with FInKey clear.
            FInKey = true;
            if (FCharCase == eoUpperCase)
                key = key.toUpper();
            else if (FCharCase == eoLowerCase)
                key = key.toLower();
            SaveState();
            FValidator->KeyPress(key);
            RestoreState();
            FReformatAllowed = key != u'\b';
            // The edit counts as modified only while its text differs from the text it had on
            // entering.
            SetModified(text() != FEnterText);
            FInKey = false;
        }
        if (edit.OnKeyPress)
            edit.OnKeyPress(&edit, key);
        // In a drop-down list, typed characters never enter the text. Printable ones search the
        // captions instead.
        if (!edit.FAllowedValues.isEmpty() && edit.FDropDownStyle == ddsDropDownList) {
            if (!key.isNull() && key.unicode() >= 32)
                IncrementalSearch(key);
            key = QChar();
            selectAll();
        }
        return;
    }
    if (edit.OnKeyPress)
        edit.OnKeyPress(&edit, key);
}

void TEditEditor::IncrementalSearch(QChar key)
{
    TvxCustomEdit& edit = *FEdit;
    const int64_t now = GetTickCount();
    // Without extended search, a single character is searched from the item after the current one,
    // wrapping round to the start.
    int start = 0;
    if (edit.FExtendedSearch) {
        // With extended search, characters typed less than 501 ms apart build up from item 0. For
        // example, b and then e 300 ms later search for "BE".
        FSearchText = now - FSearchTick < 501 ? FSearchText + key : QString(key);
    } else {
        FSearchText = QString(key);
        start = edit.ItemIndex() + 1;
    }
    FSearchTick = now;
    const QStringList captions = edit.Captions();
    const QString wanted = FSearchText.toUpper();
    auto matches = [&](int i) { return captions.at(i).toUpper().startsWith(wanted); };
    for (int i = start; i < captions.size(); ++i)
        if (matches(i)) {
            edit.SelectIndex(i);
            return;
        }
    // This second pass covers the items before the start; when nothing matches, the choice stays
    // as it was.
    for (int i = 0; i < std::min(start, int(captions.size())); ++i)
        if (matches(i)) {
            edit.SelectIndex(i);
            return;
        }
}

void TEditEditor::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    if (FDetached)
        return;
    Guarded([&] {
        int key = event->key();
        // This is the KeyUp step: the validator sees the key after QLineEdit has handled its
        // release.
        FValidator->EditChanged(key, event->modifiers());
    });
}

// ---- the change of the text ---------------------------------------------------------------

void TEditEditor::TextChanged()
{
    if (FDetached || ApplyCharCase())
        return;
    TvxCustomEdit& edit = *FEdit;
    // FLocated is cleared on every change of the text.
    edit.FLocated = false;
    // A change not written by the editor itself marks the edit modified and checks its box. It is
    // reformatted unless the last key was Delete or Backspace.
    if (!FInKey) {
        SetModified(true);
        if (edit.CheckVisible())
            edit.SetChecked(true);
        if (FReformatAllowed) {
            FInKey = true;
            SaveState();
            FValidator->Reformat();
            RestoreState();
            FInKey = false;
        }
    }
    // The linked edit follows every change while FMirrorLinked holds.
    if (edit.FMirrorLinked && edit.FLinkedBy)
        edit.FLinkedBy->SetText(text());
    edit.UpdateEditorWidth();
    // FTyped is used up by one change, so only a typed character filters the list.
    if (FTyped) {
        FTyped = false;
        if (!edit.FAllowedValues.isEmpty() && edit.FDropDownStyle == ddsDropDown)
            edit.FilterValuesList();
    }
    if (edit.OnChange)
        edit.OnChange(&edit);
    if (edit.FLookupTiming & ltOnChange)
        edit.DoLookup(lrOnChange);
    // The last-character lookup fires once the text has reached FMaxLength characters.
    if ((edit.FLookupTiming & ltOnLastChar) && text().length() >= FMaxLength)
        edit.DoLookup(lrOnLastChar);
}

// ---- entering and leaving ------------------------------------------------------------------

namespace {

// Focus that only follows the window's activation (a box shown, the user
// switching programs) is no leaving of the editor, and coming back is no
// entering; the first focus of a window that opens is.
bool IsWindowSwitch(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

void TEditEditor::focusInEvent(QFocusEvent* event)
{
    if (FDetached) {
        QLineEdit::focusInEvent(event);
        return;
    }
    // Returning from a window switch while still entered only refreshes the colours; FEnterText
    // and the modified state stay as they were.
    if (FEntered && IsWindowSwitch(event->reason())) {
        QLineEdit::focusInEvent(event);
        FEdit->UpdateColors();
        return;
    }
    // A real entering clears the modified state and saves the text for Esc and for SetModified.
    FEntered = true;
    SetModified(false);
    FEnterText = text();
    QLineEdit::focusInEvent(event);
    Guarded([&] { Entered(); });
}

void TEditEditor::Entered()
{
    FEdit->UpdateColors();
    if (FEdit->OnEnter)
        FEdit->OnEnter(FEdit);
}

void TEditEditor::focusOutEvent(QFocusEvent* event)
{
    if (FDetached) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    // A window switch leaves FEntered set, so coming back is not taken as entering.
    if (IsWindowSwitch(event->reason())) {
        QLineEdit::focusOutEvent(event);
        FEdit->UpdateColors();
        return;
    }
    FEntered = false;
    Guarded([&] {
        // Only editable text is normalized. FInKey keeps the rewrite from marking the edit
        // modified or reformatting it.
        if (!isReadOnly()) {
            FInKey = true;
            SaveState();
            FValidator->Normalize();
            RestoreState();
            FInKey = false;
        }
    });
    QLineEdit::focusOutEvent(event);
    Guarded([&] { Exited(); });
}

void TEditEditor::Exited()
{
    TvxCustomEdit& edit = *FEdit;
    if (edit.FLookupTiming & ltOnExit)
        edit.DoLookup(lrOnExit);
    edit.DoChanged();
    edit.UpdateColors();
    // When the edit may be modified and validates on exit, an empty currency or float edit gets
    // the value 0.
    if (text().isEmpty() && edit.ValidateOnExit() && edit.CanModify()) {
        if (edit.InputType() == TInputType::itCurrency)
            edit.SetAsCurrency(Currency::fromScaled(0));
        else if (edit.InputType() == TInputType::itFloat)
            edit.SetAsFloat(0);
    }
    if (edit.OnExit)
        edit.OnExit(&edit);
}
