#pragma once
// String helpers over texts of the process code page (one character per
// byte). Positions are 1-based, as in the platform's string routines; an
// out-of-range position gives an empty result rather than an error.

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

class TStrings;

// Position of SubStr in S, looking only at the characters after Offset; 0 when absent.
int PosFrom(const QString& subStr, const QString& s, int offset);
// Last start position p < Before (p <= Length(S) when Before is 0) where
// SubStr occurs, case-sensitive; 0 when none.
int LastPos(const QString& subStr, const QString& s, int before);
// 0 for ""; else 1 + the separators before the last character.
int CountFields(const QString& s, QChar separator);
// The Index-th (0-based) field; "" when there is no such field.
QString ExtractField(const QString& s, QChar separator, int index);
// Counter increment: A9 -> B0, 99 -> 100, Z -> ZA, zz -> zaa, INV- -> INW-;
// "" gives Default.
QString IncString(const QString& s, const QString& defaultValue);
// S[Index], or a null character outside the text.
QChar CharAt(const QString& s, int index);

// Printed width of a text in the caller's units.
using TTextMeasure = std::function<double(const QString&)>;
// Splits lines at their CR LF and wraps them at blanks (or Tabs) so that no
// line is wider than MaxWidth; a word is never cut (a word wider than the
// column stays whole on its own line) and the blank at a break is dropped.
void WrapLines(TStrings& lines, const TTextMeasure& measure, double maxWidth);
void WrapLines(QStringList& lines, const TTextMeasure& measure, double maxWidth);

// Accelerator ampersands removed: "&&Save &As" -> "&Save As".
QString StripAmpersands(const QString& s);
// S without the locale's thousand separator.
QString RemoveThousandSeparators(const QString& s);

// The keyboard's Caps Lock, for the typing corrections. Without one
// installed (headless) Caps Lock reads as off.
class ICapsLockKeyboard
{
public:
    virtual ~ICapsLockKeyboard() = default;
    virtual bool CapsLockOn() const = 0;
    virtual void SwitchCapsLockOff() = 0;
};
void SetCapsLockKeyboard(ICapsLockKeyboard* keyboard);   // not owned; nullptr: none
ICapsLockKeyboard* CapsLockKeyboard();

// "wORD" typed with Caps Lock on becomes "Word" and Caps Lock goes off.
bool FixCapsLockWord(QString& word);
// First character made upper case when it equals its lower-case form.
bool CapitalizeWord(QString& word);
// "WOrd" (3+ characters, two capitals, then lower case) becomes "Word".
bool FixTwoInitialCaps(QString& word);

QString ReplaceAt(const QString& s, int index, int count, const QString& newText);
// Every occurrence replaced, case-sensitive (an empty OldText changes nothing).
QString ReplaceString(const QString& s, const QString& oldText, const QString& newText);
// True when the first non-blank character left of Pos is "." or there is none.
bool IsSentenceStart(const QString& s, int pos);
// The word ending at Pos (from after the nearest blank at or before Pos);
// Pos moves to its first character. "" (Pos unchanged) outside the text.
QString GetWordBefore(const QString& s, int& pos);
// Reads the field starting at Pos up to the next Separator outside quotes;
// Pos moves past the separator (or past the end). With Quoted, a field that
// starts with a double quote is a quoted field: its quotes are removed and
// doubled quotes inside become one.
void ReadNextField(const QString& s, QChar separator, int& pos, QString& field, bool quoted);
// The text between the first "[" and the first "]" ("" unless both exist, "[" first).
QString NextKey(const QString& s);
// The first "[Key]" replaced by Value, case-sensitive.
QString ReplaceKey(const QString& s, const QString& key, const QString& value);
