#pragma once
// A validator driven as the edit drives it, without widgets: an editor of
// plain text and selection that passes every key through the validator and
// inserts what it lets through, under a pinned locale ("," decimal, "."
// thousands and dates, ":" times) and a pinned today (15 March 2024,
// 10:20:30).

#include "platform/values/FormatSettings.h"
#include "ui/validators/Validators.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace lm::test {

inline TFormatSettings EditLocale()
{
    TFormatSettings fs = TFormatSettings::Default();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    fs.DateSeparator = u'.';
    fs.TimeSeparator = u':';
    fs.ShortDateFormat = QStringLiteral("d.M.yyyy");
    fs.ShortTimeFormat = QStringLiteral("H:mm");
    fs.LongTimeFormat = QStringLiteral("H:mm:ss");
    fs.FirstDayOfWeek = 1;
    return fs;
}

inline TDateTime PinnedNow()
{
    return EncodeDateTime(2024, 3, 15, 10, 20, 30, 0);
}

// The editor side of a validator: text, selection, options, and the beeps.
class TEditorModel : public IValidatorHost
{
public:
    QString EditText;
    int SelStart = 0;
    int SelLength = 0;
    TEditOptions EditOptions = 0;
    int EditMaxLength = 0;
    QStringList Allowed;
    int Beeps = 0;
    std::unique_ptr<TValidator> Validator;

    explicit TEditorModel(TInputType type) : Validator(CreateValidator(type, *this)) {}
    // An editor whose input type was never set: the plain base validator.
    TEditorModel() : Validator(std::make_unique<TValidator>(*this)) {}

    TEditOptions Options() const override { return EditOptions; }
    int MaxLength() const override { return EditMaxLength; }
    QString EditorText() const override { return EditText; }
    QString EditValue() const override
    {
        if (!Allowed.isEmpty() && AllowedEntryHasValue(Allowed.first())) {
            for (const QString& entry : Allowed)
                if (AllowedEntryCaption(entry).toUpper() == EditText.toUpper())
                    return AllowedEntryValue(entry);
            return QString();
        }
        Validator->Text = EditText;
        return Validator->GetValueText();
    }
    QStringList AllowedValues() const override { return Allowed; }
    void Beep() override { ++Beeps; }

    void Set(const QString& text, int selStart, int selLength = 0)
    {
        EditText = text;
        SelStart = selStart;
        SelLength = selLength;
    }
    void Set(const QString& text) { Set(text, int(text.length())); }

    // One typed character: KeyDown, KeyPress, the insertion, the change.
    void Type(QChar c, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        int key = c == u'\r' ? int(Qt::Key_Return) : c == u'\b' ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
        Record();
        Validator->KeyDown(key, modifiers);
        TakeBack();
        Record();
        QChar typed = c;
        Validator->KeyPress(typed);
        TakeBack();
        if (typed.isNull())
            return;
        const bool deletion = typed == u'\b';
        if (deletion) {
            if (SelLength > 0)
                EditText.remove(SelStart, SelLength);
            else if (SelStart > 0)
                EditText.remove(--SelStart, 1);
            SelLength = 0;
        } else if (typed.unicode() >= 32) {
            EditText.replace(SelStart, SelLength, typed);
            ++SelStart;
            SelLength = 0;
        }
        if (deletion || typed.unicode() < 32)
            return;   // deletions are not completed again at once
        Record();
        Validator->Reformat();
        TakeBack();
    }
    void Type(const QString& keys)
    {
        for (QChar c : keys)
            Type(c);
    }
    void Leave()
    {
        Record();
        Validator->Normalize();
        TakeBack();
    }
    int Check()
    {
        Validator->Text = EditText;
        return Validator->Check();
    }

private:
    void Record() { Validator->SaveState(EditText, SelStart, SelLength); }
    void TakeBack()
    {
        EditText = Validator->Text;
        SelStart = Validator->SelStart;
        SelLength = Validator->SelLength;
    }
};

} // namespace lm::test
