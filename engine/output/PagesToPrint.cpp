#include "engine/output/PagesToPrint.h"

#include "engine/output/PageOutput.h"
#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"

TPagesToPrint::TPagesToPrint(const QString& text)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char(' '));
    const QStringList pieces = s.split(QLatin1Char(','));
    for (int i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        // Pieces between commas are always taken; after the last comma only
        // when something follows.
        if (i == pieces.size() - 1 && piece.isEmpty())
            continue;
        const int dash = piece.indexOf(QLatin1Char('-'));
        if (dash >= 0)
            FRanges << piece.left(dash) + QLatin1Char(',') + piece.mid(dash + 1);
        else
            FRanges << piece + QLatin1Char(',') + piece;
    }
}

void TPagesToPrint::GetRange(int index, int& first, int& last) const
{
    if (index < 0 || index >= FRanges.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    const QString& r = FRanges[index];
    const int comma = r.indexOf(QLatin1Char(','));
    first = StrToInt(r.left(comma));
    last = StrToInt(r.mid(comma + 1));
}

QString PageNotInDocumentMessage(int page, int pageCount)
{
    if (pageCount < 1)
        return QStringLiteral("Page %1 is not in the document: it has no pages.").arg(page);
    if (pageCount == 1)
        return QStringLiteral("Page %1 is not in the document: it has page 1 only.").arg(page);
    return QStringLiteral("Page %1 is not in the document: it has pages 1 to %2.").arg(page).arg(pageCount);
}

std::vector<TPageRange> CheckedPageRanges(const QString& selection, int pageCount)
{
    const TPagesToPrint pages(selection);
    std::vector<TPageRange> ranges;
    for (int i = 0; i < pages.Count(); ++i) {
        TPageRange r;
        pages.GetRange(i, r.First, r.Last);
        if (!r.Empty() && (r.First < 1 || r.Last > pageCount))
            throw EPrinter(PageNotInDocumentMessage(r.First < 1 ? r.First : r.Last, pageCount));
        ranges.push_back(r);
    }
    return ranges;
}

std::vector<int> PagesOfRangeKind(int rangeKind, const QString& pagesText, int currentPage, int pageCount)
{
    std::vector<int> pages;
    switch (rangeKind) {
    case 0:
        for (int p = 1; p <= pageCount; ++p)
            pages.push_back(p);
        break;
    case 1:
        if (currentPage < 1 || currentPage > pageCount)
            throw EPrinter(PageNotInDocumentMessage(currentPage, pageCount));
        pages.push_back(currentPage);
        break;
    default:
        for (const TPageRange& r : CheckedPageRanges(pagesText, pageCount))
            for (int p = r.First; p <= r.Last; ++p)
                pages.push_back(p);
        break;
    }
    return pages;
}
