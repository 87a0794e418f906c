#include "engine/textdata/FilterParser.h"

#include "engine/textdata/AnsiText.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSet.h"
#include "platform/values/FormatSettings.h"
#include "platform/values/TextUtils.h"
#include "platform/values/VariantOps.h"

#include <QCollator>
#include <QLocale>

namespace {
const QString kUndefinedOperator = QStringLiteral("Undefined operator.");

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsNameStart(QChar c)
{
    return IsAsciiLetter(c) || c == u'_' || c == u'$' || c == u'.';
}

bool IsNamePart(QChar c)
{
    return IsNameStart(c) || IsDigit(c) || c == u'+' || c == u'-';
}

bool IsOperatorChar(QChar c)
{
    return c == u'<' || c == u'=' || c == u'>' || c == u'&';
}

int KnownOperator(const QString& run)
{
    static const struct
    {
        QLatin1String Text;
        int Op;
    } kOperators[] = {
        {QLatin1String("="), fopEqual},          {QLatin1String(">"), fopGreater},
        {QLatin1String("<"), fopLess},           {QLatin1String("<>"), fopNotEqual},
        {QLatin1String(">="), fopGreaterEqual},  {QLatin1String("<="), fopLessEqual},
        {QLatin1String("&&"), fopBitsSet},
    };
    for (const auto& known : kOperators)
        if (run == known.Text)
            return known.Op;
    return 0;
}

template <typename T>
bool CompareOrdered(const T& left, const T& right, int op)
{
    switch (op) {
    case fopEqual: return left == right;
    case fopGreater: return left > right;
    case fopLess: return left < right;
    case fopNotEqual: return left != right;
    case fopGreaterEqual: return left >= right;
    case fopLessEqual: return left <= right;
    default: throw Exception(kUndefinedOperator);
    }
}

int CompareChars(QChar a, QChar b)
{
    if (a == b)
        return 0;
    // The user locale's ordering, through one collator kept for the process.
    static const QCollator collator{QLocale()};
    const int c = collator.compare(QStringView(&a, 1), QStringView(&b, 1));
    if (c != 0)
        return c;
    return a.unicode() < b.unicode() ? -1 : 1;
}

// The ordering comparisons of the default text mode: character by
// character, "?" skips one character on both sides, "*" ends the pattern.
bool ComparePartial(const QString& text, const QString& pattern, int op)
{
    const bool greater = op == fopGreater || op == fopGreaterEqual;
    qsizetype i = 0, j = 0;
    for (;;) {
        const bool patternEnded = j >= pattern.size() || pattern[j] == u'*';
        const bool textEnded = i >= text.size();
        if (patternEnded && textEnded)
            return op == fopGreaterEqual || op == fopLessEqual;
        if (patternEnded)
            return greater;
        if (textEnded)
            return !greater;   // a proper prefix is less: "<" and "<=" hold
        if (pattern[j] != u'?') {
            const int c = CompareChars(text[i], pattern[j]);
            if (c != 0)
                return greater ? c > 0 : c < 0;
        }
        ++i;
        ++j;
    }
}

bool IsFilterableType(TFieldType type)
{
    switch (type) {
    case ftString: case ftWideString: case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
    case ftBoolean: case ftFloat: case ftCurrency: case ftDate: case ftTime: case ftDateTime:
        return true;
    default:
        return false;
    }
}

// Recursive descent over the token stream, appending postfix items.
class TFilterCompiler
{
public:
    TFilterCompiler(TDataSet* dataSet, const QString& text, std::vector<TvxFilterItem>& items)
        : FDataSet(dataSet), FParser(text), FItems(items)
    {
    }

    void Run()
    {
        FParser.NextToken();
        ParseFilter();
        if (FParser.Token() != ftkEnd)
            Unexpected();
    }

private:
    TDataSet* FDataSet;
    TvxFilterParser FParser;
    std::vector<TvxFilterItem>& FItems;
    int FDepth = 0;

    [[noreturn]] void Error(const QString& message) const
    {
        throw Exception((FDataSet ? FDataSet->Name() : QString()) + message);
    }
    [[noreturn]] void Unexpected() const
    {
        Error(QStringLiteral(": Unexpected token '") + FParser.MessageToken() + QStringLiteral("'"));
    }
    bool IsWord(const char* word) const
    {
        return FParser.Token() == ftkWord && FParser.TokenText().compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void EmitLogical(int op)
    {
        TvxFilterItem item;
        item.Kind = TvxFilterItem::Logical;
        item.Operator = op;
        FItems.push_back(item);
    }
    struct DepthGuard
    {
        TFilterCompiler& c;
        explicit DepthGuard(TFilterCompiler& compiler) : c(compiler)
        {
            if (++c.FDepth > TvxDBFilter::MaxNesting)
                c.Error(QStringLiteral(": Filter nested too deeply."));
        }
        ~DepthGuard() { --c.FDepth; }
    };

    void ParseFilter()
    {
        DepthGuard guard(*this);
        ParseConjunction();
        while (FParser.Token() == ftkWord) {
            if (!IsWord("OR"))
                Unexpected();
            FParser.NextToken();
            ParseConjunction();
            EmitLogical(fopOr);
        }
    }

    void ParseConjunction()
    {
        ParsePrimary();
        while (IsWord("AND")) {
            FParser.NextToken();
            ParsePrimary();
            EmitLogical(fopAnd);
        }
    }

    void ParsePrimary()
    {
        switch (FParser.Token()) {
        case ftkWord:
            if (!IsWord("NOT"))
                Error(QStringLiteral(": NOT operator expected but '") + FParser.TokenText() + QStringLiteral(" ' found."));
            FParser.NextToken();
            ParseFilter();
            EmitLogical(fopNot);
            break;
        case ftkOpen:
            FParser.NextToken();
            ParseFilter();
            if (FParser.Token() != ftkClose)
                Error(QStringLiteral(": ) expected but '") + FParser.MessageToken() + QStringLiteral(" ' found."));
            FParser.NextToken();
            break;
        case ftkField:
            ParseComparison();
            break;
        default:
            Unexpected();
        }
    }

    TField* FindField(const QString& name) const
    {
        TField* field = FDataSet ? FDataSet->FindField(name) : nullptr;
        if (!field)
            Error(QStringLiteral(": Field '") + name + QStringLiteral("' not found."));
        return field;
    }

    void ParseComparison()
    {
        TvxFilterItem item;
        item.Left = FindField(FParser.TokenText());
        FParser.NextToken();
        if (FParser.Token() != ftkOperator)
            Error(QStringLiteral(": Compare operator expected but '") + FParser.MessageToken() + QStringLiteral("' found."));
        item.Operator = FParser.OperatorCode();
        FParser.NextToken();
        switch (FParser.Token()) {
        case ftkField:
            item.Right = FindField(FParser.TokenText());
            break;
        case ftkString:
            item.Constant = Variant(FParser.TokenText());
            break;
        case ftkNumber:
            item.Constant = Variant(StrToFloat(FParser.TokenText()));
            break;
        case ftkDate:
            item.Constant = FParser.TokenText().isEmpty() ? Variant(0)
                                                          : Variant::fromDate(StrToDateTime(FParser.TokenText()));
            break;
        case ftkBool:
            item.Constant = Variant(FParser.TokenText() == QLatin1String("TRUE"));
            break;
        case ftkNull:
            item.Operator = item.Operator == fopNotEqual ? fopIsNotNull : fopIsNull;
            break;
        default:
            Error(QStringLiteral(": NULL, FieldName, string, number, date, time or bool expected but '")
                  + FParser.MessageToken() + QStringLiteral("' found."));
        }
        if (item.Operator != fopIsNull && item.Operator != fopIsNotNull && !IsFilterableType(item.Left->DataType()))
            Error(QStringLiteral(": Field '") + item.Left->FieldName() + QStringLiteral("' of type ")
                  + FieldTypeName(item.Left->DataType()) + QStringLiteral(" can't be compared in a filter."));
        FParser.NextToken();
        FItems.push_back(std::move(item));
    }
};
} // namespace

// ==== lexer ====================================================================================

TvxFilterParser::TvxFilterParser(const QString& text) : FText(text) {}

QString TvxFilterParser::TokenSource() const
{
    if (FToken == ftkEnd)
        return QString();
    return FText.mid(FTokenStart, FPos - FTokenStart);
}

QString TvxFilterParser::MessageToken() const
{
    switch (FToken) {
    case ftkEnd: return QString();
    case ftkOther:
    case ftkOpen:
    case ftkClose:
    case ftkOperator: return TokenSource();
    default: return FTokenText;
    }
}

int TvxFilterParser::OperatorCode() const
{
    if (FTokenText.size() == 1) {
        const int code = FTokenText[0].unicode();
        if ((code >= fopEqual && code <= fopLessEqual) || code == fopBitsSet)
            return code;
    }
    return FTokenText.isEmpty() ? 0 : FTokenText[0].unicode();
}

int TvxFilterParser::NextToken()
{
    const int len = int(FText.size());
    while (FPos < len && FText[FPos].unicode() >= 1 && FText[FPos].unicode() <= 32)
        ++FPos;
    FTokenStart = FPos;
    // A NUL ends the text as the end of a zero-terminated string would.
    if (FPos >= len || FText[FPos].unicode() == 0) {
        FToken = ftkEnd;
        return FToken;
    }
    const QChar c = FText[FPos];
    if (IsOperatorChar(c)) {
        while (FPos < len && IsOperatorChar(FText[FPos]))
            ++FPos;
        const QString run = FText.mid(FTokenStart, FPos - FTokenStart);
        const int code = KnownOperator(run);
        FTokenText = code ? QString(QChar(char16_t(code))) : run;
        FToken = ftkOperator;
    } else if (c == u'(') {
        ++FPos;
        FToken = ftkOpen;
    } else if (c == u')') {
        ++FPos;
        FToken = ftkClose;
    } else if (IsNameStart(c)) {
        while (FPos < len && IsNamePart(FText[FPos]))
            ++FPos;
        const QString name = FText.mid(FTokenStart, FPos - FTokenStart);
        const QString upper = name.toUpper();
        if (upper == QLatin1String("AND") || upper == QLatin1String("OR") || upper == QLatin1String("NOT")) {
            FToken = ftkWord;
            FTokenText = name;
        } else if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            FToken = ftkBool;
            FTokenText = upper;
        } else if (upper == QLatin1String("NULL")) {
            FToken = ftkNull;
            FTokenText = upper;
        } else {
            FToken = ftkField;
            FTokenText = name;
        }
    } else if (c == u'\'' || c == u'"') {
        const int close = int(FText.indexOf(c, FPos + 1));
        if (close < 0)
            throw Exception(c == u'\'' ? QStringLiteral("String not terminated.") : QStringLiteral("Date not terminated."));
        FTokenText = FText.mid(FPos + 1, close - FPos - 1);
        FPos = close + 1;
        FToken = c == u'\'' ? ftkString : ftkDate;
    } else if (c == u'+' || c == u'-' || IsDigit(c)) {
        const QChar decimal = FormatSettings().DecimalSeparator;
        while (FPos < len && (FText[FPos] == u'+' || FText[FPos] == u'-' || IsDigit(FText[FPos]) || FText[FPos] == decimal))
            ++FPos;
        FTokenText = FText.mid(FTokenStart, FPos - FTokenStart);
        FToken = ftkNumber;
    } else {
        ++FPos;
        FToken = ftkOther;
    }
    return FToken;
}

// ==== stack =======================================================================================

void TvxBooleanStack::Init(int capacity)
{
    FItems.assign(size_t(std::max(capacity, 0)), false);
    FCount = 0;
}

void TvxBooleanStack::Push(bool value)
{
    if (FCount >= int(FItems.size()))
        throw EListError(QStringLiteral("Filter stack overflow."));
    FItems[size_t(FCount++)] = value;
}

bool TvxBooleanStack::Pop()
{
    if (FCount <= 0)
        throw EListError(QStringLiteral("Filter stack underflow."));
    return FItems[size_t(--FCount)];
}

// ==== text comparison ==============================================================================

bool FilterWildcardMatch(const QString& text, const QString& pattern)
{
    // "*" alone matches everything; any other pattern needs some text.
    if (text.isEmpty())
        return pattern.isEmpty() || pattern == QLatin1String("*");
    qsizetype t = 0, p = 0, star = -1, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || (pattern[p] != u'*' && pattern[p] == text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool FilterCompareText(QString left, QString right, int op, TFilterOptions options)
{
    if (options & foCaseInsensitive) {
        left = AnsiUpperCase(left);
        right = AnsiUpperCase(right);
    }
    if (options & foNoPartialCompare)
        return CompareOrdered(CompareAnsiBytes(left, right), 0, op);
    switch (op) {
    case fopEqual: return FilterWildcardMatch(left, right);
    case fopNotEqual: return !FilterWildcardMatch(left, right);
    case fopGreater:
    case fopLess:
    case fopGreaterEqual:
    case fopLessEqual: return ComparePartial(left, right, op);
    default: throw Exception(kUndefinedOperator);
    }
}

// ==== the filter ====================================================================================

TvxDBFilter::TvxDBFilter(TDataSet* dataSet) : FDataSet(dataSet) {}

void TvxDBFilter::SetFilterText(const QString& text)
{
    FText = text;
    FItems.clear();
    FCompiled = false;
}

void TvxDBFilter::Compile()
{
    FItems.clear();
    FCompiled = false;
    if (FText.isEmpty())
        return;
    std::vector<TvxFilterItem> items;
    TFilterCompiler(FDataSet, FText, items).Run();
    FItems = std::move(items);
    FCompiled = true;
}

bool TvxDBFilter::AcceptRecord()
{
    if (FText.isEmpty())
        return true;
    if (!FCompiled)
        Compile();
    FStack.Init(int(FItems.size()));
    for (const TvxFilterItem& item : FItems) {
        if (item.Kind == TvxFilterItem::Logical) {
            switch (item.Operator) {
            case fopAnd: {
                const bool b = FStack.Pop();
                const bool a = FStack.Pop();
                FStack.Push(a && b);
                break;
            }
            case fopOr: {
                const bool b = FStack.Pop();
                const bool a = FStack.Pop();
                FStack.Push(a || b);
                break;
            }
            default:
                FStack.Push(!FStack.Pop());
                break;
            }
        } else {
            FStack.Push(Compare(item));
        }
    }
    const bool result = FStack.Pop();
    if (FStack.Count() != 0)
        throw EListError(QStringLiteral("Filter stack overflow."));
    return result;
}

bool TvxDBFilter::Compare(const TvxFilterItem& item) const
{
    const TField* left = item.Left;
    if (left->IsNull())
        return item.Operator == fopIsNull;
    if (item.Operator == fopIsNull)
        return false;
    if (item.Operator == fopIsNotNull)
        return true;
    const TField* right = item.Right;
    if (right && right->IsNull())
        return false;
    const int op = item.Operator;
    switch (left->DataType()) {
    case ftString:
    case ftWideString:
        return FilterCompareText(left->AsString(), right ? right->AsString() : VarToStr(item.Constant), op, FOptions);
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: {
        const int64_t l = left->AsLargeInt();
        const int64_t r = right ? right->AsLargeInt() : item.Constant.toInt64();
        if (op == fopBitsSet)
            return (l & r) == r;
        return CompareOrdered(l, r, op);
    }
    case ftBoolean: {
        const int l = left->AsBoolean() ? 1 : 0;
        const int r = (right ? right->AsBoolean() : item.Constant.toBool()) ? 1 : 0;
        return CompareOrdered(l, r, op);
    }
    case ftFloat:
        return CompareOrdered(left->AsFloat(), right ? right->AsFloat() : item.Constant.toDouble(), op);
    case ftCurrency: {
        const int64_t l = left->AsCurrency().scaled;
        const int64_t r = (right ? right->AsCurrency() : item.Constant.toCurrency()).scaled;
        return CompareOrdered(l, r, op);
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        const double l = left->AsDateTime();
        const double r = right ? right->AsDateTime() : item.Constant.toDateTime();
        // An empty date (0) is never less than anything.
        if (l == 0 && (op == fopLess || op == fopLessEqual))
            return false;
        return CompareOrdered(l, r, op);
    }
    default:
        // Compile refuses other types; a field whose type changed since is an error too.
        throw Exception(FDataSet->Name() + QStringLiteral(": Field '") + left->FieldName()
                        + QStringLiteral("' of type ") + FieldTypeName(left->DataType())
                        + QStringLiteral(" can't be compared in a filter."));
    }
}
