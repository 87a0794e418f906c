#pragma once
// The record filter language of the datasets: comparisons of a field with a
// constant, another field or NULL, joined by AND, OR and NOT.
//
//   Amount > 100 AND Name = 'Sm*' OR NOT (Born < "1.1.1990" OR Note = NULL)
//
// TvxFilterParser is the lexer (also used by the Btrieve filter builder);
// TvxDBFilter compiles a filter text for one dataset into a postfix list and
// tests the dataset's current record against it.

#include "platform/dataset/DataSetTypes.h"
#include "platform/values/Variant.h"

#include <QString>

#include <vector>

class TDataSet;
class TField;

// Token kinds of the lexer.
enum TvxFilterToken {
    ftkOther = 0,      // any other character (one is consumed)
    ftkEnd = 1,        // end of the text
    ftkWord = 2,       // AND, OR, NOT
    ftkOperator = 3,   // a run of < = > &
    ftkOpen = 4,       // (
    ftkClose = 5,      // )
    ftkField = 6,      // a field name
    ftkString = 7,     // 'text'
    ftkNumber = 8,     // +12.5
    ftkDate = 9,       // "date"
    ftkBool = 10,      // TRUE, FALSE
    ftkNull = 11,      // NULL
};

// Operator codes of compiled comparisons. The first character's code stands
// for an operator run the lexer does not know ("==", "=>").
enum TvxFilterOperator {
    fopEqual = 1,
    fopGreater = 2,
    fopLess = 3,
    fopNotEqual = 4,
    fopGreaterEqual = 5,
    fopLessEqual = 6,
    fopAnd = 7,        // logical items
    fopOr = 8,
    fopNot = 9,
    fopBitsSet = 10,   // &&
    fopIsNull = 11,    // Field = NULL
    fopIsNotNull = 12, // Field <> NULL
};

class TvxFilterParser
{
public:
    explicit TvxFilterParser(const QString& text);

    // Reads the next token; returns its kind. Raises "String not
    // terminated." and "Date not terminated.".
    int NextToken();
    int Token() const { return FToken; }
    // The token's text: the word, name, number as written; the text between
    // the quotes of a string or date; "TRUE", "FALSE", "NULL"; a recognised
    // operator as one character whose code is the operator code (an
    // unrecognised run as written). Other characters, parentheses and the
    // end keep the previous token's text.
    const QString& TokenText() const { return FTokenText; }
    // The token as it stands in the text (for messages); empty at the end.
    QString TokenSource() const;
    // How the token appears in a message: as written for operators,
    // parentheses and other characters, nothing at the end, else its text.
    QString MessageToken() const;
    // The operator code of an operator token.
    int OperatorCode() const;
    int Position() const { return FPos; }

private:
    QString FText;
    int FPos = 0;
    int FTokenStart = 0;
    int FToken = ftkEnd;
    QString FTokenText;
};

// A bounds-checked stack of truth values for evaluating the compiled list.
class TvxBooleanStack
{
public:
    void Init(int capacity);
    void Push(bool value);
    bool Pop();
    int Count() const { return FCount; }

private:
    std::vector<bool> FItems;
    int FCount = 0;
};

// One item of a compiled filter, in postfix order.
struct TvxFilterItem
{
    enum TKind { Comparison = 1, Logical = 2 };
    TKind Kind = Comparison;
    int Operator = 0;             // TvxFilterOperator (or a character code)
    TField* Left = nullptr;       // comparisons
    Variant Constant;             // text, double, date-time, integer 0 for an empty date, Boolean
    TField* Right = nullptr;      // a field on the right side; nullptr for a constant or NULL
};

class TvxDBFilter
{
public:
    explicit TvxDBFilter(TDataSet* dataSet);

    TDataSet* DataSet() const { return FDataSet; }
    // Stores the text and drops the compiled list (compiled again at the
    // next test).
    void SetFilterText(const QString& text);
    const QString& FilterText() const { return FText; }
    TFilterOptions Options() const { return FOptions; }
    void SetOptions(TFilterOptions options) { FOptions = options; }

    // True when the dataset's current record passes (always for an empty
    // text). Compiles on first use.
    bool AcceptRecord();
    // Builds the list from the text. Errors raise Exception with a message
    // that starts with the dataset's name; the list then stays empty.
    void Compile();
    bool Compiled() const { return FCompiled; }
    const std::vector<TvxFilterItem>& Items() const { return FItems; }

    // Nesting beyond this depth is refused (it would exhaust the stack).
    static constexpr int MaxNesting = 200;

private:
    TDataSet* FDataSet;
    QString FText;
    TFilterOptions FOptions = 0;
    std::vector<TvxFilterItem> FItems;
    bool FCompiled = false;
    TvxBooleanStack FStack;

    bool Compare(const TvxFilterItem& item) const;
};

// Text comparison of the filter: the field's text against the right side's
// text (a pattern with * and ? unless foNoPartialCompare) by operator code.
bool FilterCompareText(QString left, QString right, int op, TFilterOptions options);
// Wildcard match: * any run (also none), ? one character.
bool FilterWildcardMatch(const QString& text, const QString& pattern);
