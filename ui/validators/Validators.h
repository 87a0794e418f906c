#pragma once
// The validators of the data-entry edit: one object per edit, chosen by the
// input type, that filters the keys typed, completes and reformats the text
// while the user types (numbers get their separators and decimals; dates,
// months and times their separators and missing parts), normalises it when
// the user leaves or presses Enter, checks it (0 valid, else an error number)
// and turns it into a display text and a value text.
//
// A validator knows nothing of widgets: the editor copies its text and
// selection into the validator before each step (SaveState) and takes them
// back afterwards, so every rule can be tried on plain values.
//
//     TDateValidator v(host);
//     v.SaveState("", 0, 0);
//     QChar key = u'1';
//     v.KeyPress(key);        // the editor then inserts the key ...
//     v.SaveState("1", 1, 0); // ... and reports the change
//     v.Reformat();
//
// Error numbers: 1 required, 2 integer, 3 float, 4 currency, 5 date or
// month, 6 time, 9 out of range (also for a text that does not convert
// while a limit is set), 11 no such file, 12 no such folder.

#include "platform/values/Variant.h"
#include "ui/validators/EditTypes.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>

// What a validator reads of the edit that owns it.
class IValidatorHost
{
public:
    virtual ~IValidatorHost() = default;
    virtual TEditOptions Options() const = 0;
    virtual int MaxLength() const = 0;   // 0: no limit
    virtual QString EditorText() const = 0;
    // The edit's value text (its GetValue): the validator's value text, or
    // the value part of the allowed entry the text names.
    virtual QString EditValue() const = 0;
    virtual QStringList AllowedValues() const = 0;
    // The audible signal of a refused key.
    virtual void Beep() = 0;
};

// The value and the caption of an allowed entry "value;caption" (a plain
// entry is both).
QString AllowedEntryValue(const QString& entry);
QString AllowedEntryCaption(const QString& entry);
bool AllowedEntryHasValue(const QString& entry);

// Occurrences of a character in a text.
int CountChar(QChar c, const QString& text);
// Two or more characters of which the last two are digits.
bool EndsWithTwoDigits(const QString& text);

class TValidator
{
public:
    explicit TValidator(IValidatorHost& host);
    virtual ~TValidator();
    TValidator(const TValidator&) = delete;
    TValidator& operator=(const TValidator&) = delete;

    // Class of the last character typed: 0 other, 1 digit, 2 space, 3 date
    // separator, 4 time separator.
    int KeyClass = 0;
    Qt::KeyboardModifiers Shift;
    int SelStart = 0;
    int SelLength = 0;
    QString Text;
    QString DisplayMask;
    QString MinValue;
    QString MaxValue;

    void SaveState(const QString& text, int selStart, int selLength);

    // Key is a Qt::Key; Enter normalises the text.
    virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
    // The character typed; a null character cancels it.
    virtual void KeyPress(QChar& key);
    // Every key release; no validator does anything with it.
    virtual void EditChanged(int& key, Qt::KeyboardModifiers shift) {}
    // After the text changed.
    virtual void Reformat() {}
    // On leaving the editor and on Enter.
    virtual void Normalize();
    // 0 when Text is valid, else the error number.
    virtual int Check();
    virtual int CheckRange() { return 0; }
    virtual QString GetDisplayText();
    virtual QString GetValueText();

protected:
    IValidatorHost& FHost;

    // The key filters of the edit's options (letters, digits, spaces).
    void FilterKey(QChar& key);
    // Cancels the key unless Ctrl is held, with or without the signal.
    void RejectKey(QChar& key, bool beep);
    // "-" only at the start of a text without one (or wholly selected).
    bool AcceptsMinus() const;
    bool WholeTextSelected() const { return !Text.isEmpty() && SelStart == 0 && SelLength >= Text.length(); }
};

// itString: types and leaves whatever the user types.
class TStringValidator : public TValidator
{
public:
    using TValidator::TValidator;
    void KeyPress(QChar&) override {}
    void Normalize() override {}
};

class TIntegerValidator : public TValidator
{
public:
    using TValidator::TValidator;
    void KeyPress(QChar& key) override;
    int Check() override;
    int CheckRange() override;
    QString GetValueText() override;
};

class TFloatValidator : public TValidator
{
public:
    explicit TFloatValidator(IValidatorHost& host);
    void KeyPress(QChar& key) override;
    void Reformat() override;
    void Normalize() override;
    int Check() override;
    int CheckRange() override;
    QString GetDisplayText() override;
    QString GetValueText() override;

protected:
    virtual int TypeError() const { return 3; }
};

class TCurrencyValidator : public TFloatValidator
{
public:
    using TFloatValidator::TFloatValidator;

protected:
    int TypeError() const override { return 4; }
};

// The parts of a date the user has typed so far, and writing them back with
// the next part selected.
class TDateValidator : public TValidator
{
public:
    explicit TDateValidator(IValidatorHost& host);
    int Day, Month, Year;

    void KeyPress(QChar& key) override;
    void Reformat() override;
    void Normalize() override;
    int Check() override;
    int CheckRange() override;
    QString GetDisplayText() override;

protected:
    // Text as a date; false when it reads as none.
    virtual bool ReadDate(const QString& text, TDateTime& value) const;
    virtual void StepDate(int direction);
    virtual bool AcceptsSeparator() const;
    virtual int TypeError() const { return 5; }
    virtual TDateTime FirstDayOf(TDateTime value) const;
    // The day the text shows (a month text shows none: the 1st).
    virtual int TextDay() const { return Day; }
    // Text := the date (Year, Month, Day) with the part of the mask
    // ("mm", "yyyy") selected, or the caret at the end for an empty part.
    void SetDateText(const QString& part);
    void TakeDate(TDateTime value);
    void TypedSeparator(QChar& key, QChar separator, int keyClass);
    bool ParseLimit(const QString& limit, TDateTime& value) const;
};

class TMonthValidator : public TDateValidator
{
public:
    explicit TMonthValidator(IValidatorHost& host);
    void Reformat() override;

protected:
    bool ReadDate(const QString& text, TDateTime& value) const override;
    void StepDate(int direction) override;
    bool AcceptsSeparator() const override;
    TDateTime FirstDayOf(TDateTime value) const override;
    int TextDay() const override { return 1; }
};

class TTimeValidator : public TValidator
{
public:
    explicit TTimeValidator(IValidatorHost& host);
    int Hour, Min, Sec, MSec;

    void KeyPress(QChar& key) override;
    void Reformat() override;
    void Normalize() override;
    int Check() override;
    int CheckRange() override;
    QString GetDisplayText() override;

private:
    void StepHour(int direction);
    void SetTimeText(const QString& part);
};

class TFileValidator : public TValidator
{
public:
    using TValidator::TValidator;
    int Check() override;
};

class TFolderValidator : public TValidator
{
public:
    using TValidator::TValidator;
    int Check() override;
};

// The member for an input type (itString gives TStringValidator).
std::unique_ptr<TValidator> CreateValidator(TInputType type, IValidatorHost& host);
// The display mask a new member of the type starts with.
QString DefaultDisplayMask(TInputType type);
