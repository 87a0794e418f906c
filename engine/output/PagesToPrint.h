#pragma once
// TPagesToPrint: a page selection such as "1,5,6,9-11" split into ranges.
// Blanks are ignored; a piece with "-" runs from the text before its first
// "-" to the text after it; a piece without one is a single page.

#include <QString>
#include <QStringList>

#include <vector>

class TPagesToPrint
{
public:
    explicit TPagesToPrint(const QString& text);

    int Count() const { return int(FRanges.size()); }
    // First and last page of range i; a piece that is not a number raises
    // the integer-conversion error (EConvertError) here.
    void GetRange(int index, int& first, int& last) const;
    // Each range as its text "first,last".
    const QStringList& Ranges() const { return FRanges; }

private:
    QStringList FRanges;
};

// One range of pages, first to last (a range whose last page is below its
// first holds no page).
struct TPageRange
{
    int First = 0;
    int Last = 0;
    bool Empty() const { return Last < First; }
};

// "Page <n> is not in the document: it has pages 1 to <count>." (a
// selection that names a page the document does not have).
QString PageNotInDocumentMessage(int page, int pageCount);

// Reads every range of a selection and checks it against the page count
// before any output starts: a piece that is not a number raises
// EConvertError, a page of a non-empty range outside 1..pageCount raises
// EPrinter with PageNotInDocumentMessage.
std::vector<TPageRange> CheckedPageRanges(const QString& selection, int pageCount);

// The pages an export writes for a range kind: 0 all pages, 1 the current
// page, 2 the pages of the selection (each range from first to last, in
// order). Checked as above.
std::vector<int> PagesOfRangeKind(int rangeKind, const QString& pagesText, int currentPage, int pageCount);
