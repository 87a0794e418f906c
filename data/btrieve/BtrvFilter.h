#pragma once
// TExtendedFilter: the engine-side filter of a TBTRVTable. It reads a flat
// filter text (comparisons of a field with a constant joined by AND and
// OR, combined left to right by the engine), builds the engine's extended
// get buffer from it, derives such a text from the table's general filter
// where that filter is simple enough, gives start values for a filtered
// first move and tells when a filtered scan along the current index can
// stop early.
//
// The general filter is still tested on the client: the extended filter
// only narrows what the engine returns, so it must never refuse a record
// the general filter accepts. Where a value or a comparison cannot be
// stated exactly for the engine (a rounded constant, a cut string, an
// order the engine compares differently), the term is widened or left out.

#include "platform/values/Variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TBTRVTable;
class TBTRVField;
class TvxDBFilter;
class TField;

// One term: field, comparison (1 "=", 2 ">", 3 "<", 4 "<>", 5 ">=", 6 "<="),
// constant and connector to the next term (0 last, 1 AND, 2 OR).
struct TBTRVExpression
{
    QString FieldName;
    uint8_t Operator = 0;
    Variant Value;
    uint8_t Connector = 0;
};

class TExtendedFilter
{
public:
    explicit TExtendedFilter(TBTRVTable* table);

    void SetText(const QString& text);
    const QString& Text() const { return FText; }
    // Drops terms and buffer; parses a non-empty text and builds the buffer.
    void Compile();
    const std::vector<TBTRVExpression>& Terms() const { return FTerms; }
    // The engine buffer (compiled first when there are no terms).
    const QByteArray& Buffer();
    int BufferLength();
    void SetRecordsPerCall(int n);
    int RecordsPerCall() const { return FRecordsPerCall; }
    bool CaseInsensitive() const { return FCaseInsensitive; }
    bool NoPartialCompare() const { return FNoPartialCompare; }
    void SetOptions(bool caseInsensitive, bool noPartialCompare);
    bool HasOr() const;
    bool Empty() const { return FText.trimmed().isEmpty(); }

    // Sets the text from the general filter (empty when it cannot be said).
    void AnalyzeFilter(TvxDBFilter& filter);
    // Start values of the leading fields of an index (";"-separated).
    QString GetStartValues(const QString& indexFieldNames);
    // The same as values: one per leading field that has one.
    std::vector<Variant> StartValues(const QString& indexFieldNames);
    // Whether a record rejected by the general filter shows that no later
    // record along the index can pass (forward) or no earlier one (backward).
    bool CannotFollowForward(const QString& indexFieldNames);
    bool CannotFollowBackward(const QString& indexFieldNames);

private:
    TBTRVTable* FTable;
    QString FText;
    std::vector<TBTRVExpression> FTerms;
    QByteArray FBuffer;
    bool FCaseInsensitive = false;
    bool FNoPartialCompare = false;
    int FRecordsPerCall = 1;

    void Parse();
    void BuildBuffer();
    void AppendTerm(const TBTRVExpression& term, const TBTRVField& field, QByteArray& out, int& count);
    bool CannotFollow(const QString& indexFieldNames, bool forward);
    // Whether the client's comparison of this field follows the order of
    // the index segment it leads.
    bool ClientOrderIsIndexOrder(const TBTRVField& field, bool segmentCaseInsensitive) const;
};
