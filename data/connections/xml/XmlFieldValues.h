#pragma once
// The values of an XML table's fields, one load at a time. A field is
// filled from a node (an attribute or a text element) in two steps:
// - NodeValue: what the loader hands the field: a date or time read by the
//   table's mask, a number read by the table's separators (without them,
//   the text with the decimal point the load's first number shows), any
//   other text as written;
// - StoredValue: what the field then holds, as the table's text dataset
//   reads it back: the field's own reading of a text (integers, numbers,
//   flags, dates, times), then the dataset's text form (texts cut to the
//   field's size and trimmed, numbers rounded to the dataset's decimals,
//   dates and times to its formats), with the errors of both.
// The table's dataset takes the node values through its fields; the SQL
// engine takes the stored values straight, with no line of text between.

#include "engine/textdata/TxtDataset.h"
#include "platform/values/FormatSettings.h"
#include "platform/values/Variant.h"

#include <QString>
#include <QStringView>

#include <unordered_map>
#include <vector>

class TXmlTable;

// How a table's dataset writes values: numbers keep their digits (the
// records live only as text there), dates and times as the dataset's own.
struct TXmlTextFormats
{
    static inline const QString Float = QStringLiteral("0.###############");
    static inline const QString Currency = QStringLiteral("0.####");
    static inline const QString Date = QStringLiteral("dd.mm.yyyy");
    static inline const QString Time = QStringLiteral("hh:nn:ss");
    static inline const QString BoolTrue = QStringLiteral("T");
    static inline const QString BoolFalse = QStringLiteral("F");
};

class TXmlFieldValues
{
public:
    explicit TXmlFieldValues(const TXmlTable& table);

    int ColumnCount() const { return int(FColumns.size()); }
    TTxtDataType Type(int column) const { return FColumns[size_t(column)].Type; }
    // The first field of that name, case ignored; -1 when there is none.
    int ColumnOf(QStringView name);

    // Raises the mask parser's errors and "'<text>' is not a valid number
    // in field <name>.".
    Variant NodeValue(int column, const QString& text);
    // Raises as assigning the value to the field would.
    Variant StoredValue(int column, const Variant& nodeValue) const;
    // What a field no node filled reads: nothing, or False for a Boolean.
    Variant EmptyValue(int column) const;

private:
    struct TColumn
    {
        QString Name;
        TTxtDataType Type;
        int Size;
    };
    struct TNameHash
    {
        using is_transparent = void;
        size_t operator()(QStringView name) const noexcept { return qHash(name, QHashSeed::globalSeed()); }
    };
    struct TNameEqual
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };

    const TXmlTable& FTable;
    std::vector<TColumn> FColumns;
    // Names met so far (they repeat in every record), up to a bound.
    std::unordered_map<QString, int, TNameHash, TNameEqual> FColumnOfName;
    // The first float or currency text of a load decides whether the
    // file writes the system's thousand separator as its decimal point.
    bool FFloatModeSet = false;
    bool FThousandAsDecimal = false;
    TFormatSettings FSystem;       // the settings of the load
    TFormatSettings FFileNumbers;  // the dataset's separators for numbers
    TFormatSettings FLiteral;      // masks written as they stand

    Variant NumberNodeValue(const TColumn& column, const QString& text);
    Variant StoredText(const TColumn& column, const QString& text) const;
    Variant StoredInteger(const TColumn& column, const QString& text) const;
    Variant StoredNumber(const TColumn& column, const Variant& value) const;
    Variant StoredFlag(const TColumn& column, const QString& text) const;
    Variant StoredDate(const TColumn& column, const Variant& value) const;
    Variant StoredTime(const TColumn& column, const Variant& value) const;
    // A written text as the dataset keeps it: Size characters at most,
    // blanks and control characters trimmed.
    static QString SlotText(const QString& text, int size);
    [[noreturn]] void DoesNotFit(const TColumn& column, const QString& text) const;
};
