// Rich texts of many table rows and many paragraphs printed over pages as
// the rich-text objects print them: a table of two cells a row (1,000 to
// 20,000 rows) and one whose rows differ and share merged cells, paragraphs of a line (5,000 to 20,000) and of a number
// alone, and one row of 100 and of 200 cells, wider than the page. Prints
// the time of each run and the pages made. With an argument only the cases
// whose name contains it run.

#include "bench/objects/RichTextPages.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

QString Rtf(const QString& body)
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0\\fs20 ")
           + body + QStringLiteral("}");
}

QString TableRows(int rows)
{
    QString body;
    for (int r = 1; r <= rows; ++r)
        body += QStringLiteral("\\trowd\\trgaph108\\clbrdrb\\brdrs\\brdrw10 \\cellx2880\\clbrdrb\\brdrs\\brdrw10 "
                               "\\cellx5760 \\pard\\intbl Row %1\\cell Amount %2\\cell\\row\r\n")
                    .arg(r)
                    .arg(r * 7);
    return Rtf(body + QStringLiteral("\\pard End\\par"));
}

// A table whose rows differ: every fourth row one cell over the width, the
// first cell of every seventh row merged down over the two rows below it.
QString MergedTableRows(int rows)
{
    QString body;
    for (int r = 1; r <= rows; ++r) {
        if (r % 4 == 0) {
            body += QStringLiteral("\\trowd\\trgaph108\\clbrdrb\\brdrs\\brdrw10 \\cellx5760 "
                                   "\\pard\\intbl Across row %1\\cell\\row\r\n")
                        .arg(r);
            continue;
        }
        const QString merge = r % 7 == 1                   ? QStringLiteral("\\clvmgf")
                              : r % 7 == 2 || r % 7 == 3 ? QStringLiteral("\\clvmrg")
                                                         : QString();
        body += QStringLiteral("\\trowd\\trgaph108%1\\clbrdrb\\brdrs\\brdrw10 \\cellx1440\\clbrdrb\\brdrs\\brdrw10 "
                               "\\cellx2880\\clbrdrb\\brdrs\\brdrw10 \\cellx5760 "
                               "\\pard\\intbl Row %2\\cell Name %2\\cell Amount %3\\cell\\row\r\n")
                    .arg(merge)
                    .arg(r)
                    .arg(r * 7);
    }
    return Rtf(body + QStringLiteral("\\pard End\\par"));
}

// Paragraphs of a line of words, or of a number alone.
QString Paragraphs(int count, bool numbers)
{
    QString body;
    for (int p = 1; p <= count; ++p)
        body += numbers ? QStringLiteral("\\pard %1\\par\r\n").arg(p)
                        : QStringLiteral("\\pard Paragraph %1 of the text\\par\r\n").arg(p);
    return Rtf(body);
}

QString WideRow(int cells)
{
    QString body = QStringLiteral("\\trowd\\trgaph108");
    for (int c = 1; c <= cells; ++c)
        body += QStringLiteral("\\clbrdrb\\brdrs\\cellx%1").arg(c * 1000);
    body += QStringLiteral("\\pard\\intbl ");
    for (int c = 1; c <= cells; ++c)
        body += QStringLiteral("Cell %1\\cell ").arg(c);
    return Rtf(body + QStringLiteral("\\row\\pard After\\par"));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    struct TCase
    {
        QString Name;
        QString Text;
    };
    std::vector<TCase> cases;
    for (int rows : {1000, 2000, 4000, 20000})
        cases.push_back({QStringLiteral("table %1 rows").arg(rows), TableRows(rows)});
    for (int rows : {1000, 4000, 20000})
        cases.push_back({QStringLiteral("merged table %1 rows").arg(rows), MergedTableRows(rows)});
    for (int count : {5000, 10000, 20000})
        cases.push_back({QStringLiteral("paragraphs %1").arg(count), Paragraphs(count, false)});
    for (int count : {5000, 10000, 20000})
        cases.push_back({QStringLiteral("numbers %1").arg(count), Paragraphs(count, true)});
    for (int cells : {100, 200})
        cases.push_back({QStringLiteral("row of %1 cells").arg(cells), WideRow(cells)});
    std::printf("%-22s %10s %9s %7s\n", "text", "chars", "seconds", "pages");
    for (const TCase& c : cases) {
        if (!only.isEmpty() && !c.Name.contains(only))
            continue;
        const lm::bench::TRichRun run = lm::bench::PrintRichOverPages(c.Text);
        std::printf("%-22s %10lld %9.2f %7d\n", qPrintable(c.Name), static_cast<long long>(c.Text.size()), run.Seconds,
                    run.Pages);
        std::fflush(stdout);
    }
    return 0;
}
