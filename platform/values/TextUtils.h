#pragma once
// The platform's everyday string routines on QString. Positions count from
// 1 and 0 means "not found", as in the platform. The plain routines
// (UpperCase, CompareText...) treat only A-Z specially; the Ansi ones follow
// the locale (full Unicode case mapping and collation).

#include <QChar>
#include <QString>

// One character with only a-z made upper case (A-Z lower case), as the
// plain routines fold case.
inline QChar UpCase(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
}
inline QChar LowCase(QChar c)
{
    return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
}

QString UpperCase(const QString& s);
QString LowerCase(const QString& s);
QString AnsiUpperCase(const QString& s);
QString AnsiLowerCase(const QString& s);

// Without leading and/or trailing characters of codes 0 to 32.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// 'It''s': the text in quotes with the quote doubled inside.
QString QuotedStr(const QString& s);
QString AnsiQuotedStr(const QString& s, QChar quote);
// The reverse: the text between the leading quote and its closing partner,
// doubled quotes made single; a text not starting with the quote is returned
// as it is.
QString AnsiDequotedStr(const QString& s, QChar quote);

// < 0, 0 or > 0.
int CompareStr(const QString& a, const QString& b);    // ordinal
int CompareText(const QString& a, const QString& b);   // ordinal, A-Z folded
bool SameStr(const QString& a, const QString& b);
bool SameText(const QString& a, const QString& b);
int AnsiCompareStr(const QString& a, const QString& b);    // locale collation
int AnsiCompareText(const QString& a, const QString& b);   // locale collation, case ignored
bool AnsiSameStr(const QString& a, const QString& b);
bool AnsiSameText(const QString& a, const QString& b);     // case ignored (full Unicode)

int Pos(const QString& subStr, const QString& s);                  // 1-based, 0 when absent or subStr empty
int PosEx(const QString& subStr, const QString& s, int offset = 1);
int LastDelimiter(const QString& delimiters, const QString& s);    // 1-based, 0 when none
// Copy(s, index, count): index below 1 counts as 1; empty past the end or
// for a count below 1.
QString Copy(const QString& s, int index, int count);
QString Copy(const QString& s, int index);   // to the end
void Delete(QString& s, int index, int count);
void Insert(const QString& subStr, QString& s, int index);
QString LeftStr(const QString& s, int count);
QString RightStr(const QString& s, int count);
QString MidStr(const QString& s, int start, int count);
QString StringOfChar(QChar c, int count);
QString DupeString(const QString& s, int count);
QString ReverseString(const QString& s);

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
// flags: an or of TReplaceFlag values.
QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern, int flags);

bool AnsiStartsStr(const QString& subText, const QString& text);
bool AnsiEndsStr(const QString& subText, const QString& text);
bool AnsiContainsStr(const QString& text, const QString& subText);
bool AnsiStartsText(const QString& subText, const QString& text);
bool AnsiEndsText(const QString& subText, const QString& text);
bool AnsiContainsText(const QString& text, const QString& subText);

// A letter or "_" followed by letters, digits or "_" (ASCII only).
bool IsValidIdent(const QString& s);
