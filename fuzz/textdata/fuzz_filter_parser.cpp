// Feeds arbitrary filter texts to the lexer and the filter over a small
// table with a field of every type the filter compares. Besides "no crash,
// no hang", it checks that the lexer always reaches the end of the text and
// that a filter that compiled never unbalances its stack.

#include "engine/textdata/FilterParser.h"
#include "engine/textdata/TxtDataset.h"
#include "platform/values/FormatSettings.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

TvxTxtDataset& Table()
{
    static TvxTxtDataset* table = [] {
        auto* t = new TvxTxtDataset(nullptr);
        t->SetName(QStringLiteral("Fuzz"));
        t->SetIsMemory(true);
        t->SetDelimiter(u';');
        TTxtFields* f = t->TxtFields();
        f->AddField(QStringLiteral("Name"), tdtString, 8);
        f->AddField(QStringLiteral("Amount"), tdtFloat, 10);
        f->AddField(QStringLiteral("Flags"), tdtInteger, 6);
        f->AddField(QStringLiteral("Born"), tdtDate, 10);
        f->AddField(QStringLiteral("Ok"), tdtBool, 1);
        f->AddField(QStringLiteral("Price"), tdtCurrency, 10);
        f->AddField(QStringLiteral("At"), tdtTime, 8);
        for (const char* line : {"Smith;150.5;4;01.02.1980;T;1.25;12:00:00", "Sm*;;x;;F;;",
                                 ";-3;0;30.12.1899;;0;00:00:00", "Jones;1e308;2147483647;31.12.9999;T;922337203685477;23:59:59"})
            t->AddLine(QString::fromLatin1(line));
        t->Open();
        return t;
    }();
    return *table;
}

[[noreturn]] void Broken(const char* what, const QString& filter)
{
    std::fprintf(stderr, "%s: %s\n", what, filter.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const TFilterOptions options = data[0] & 3;
    const QString filter = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // The lexer consumes at least one character per token until the end.
    TvxFilterParser lexer(filter);
    try {
        int previous = -1;
        for (int steps = 0;; ++steps) {
            if (lexer.NextToken() == ftkEnd)
                break;
            if (lexer.Position() <= previous || steps > filter.size() + 1)
                Broken("lexer does not advance", filter);
            previous = lexer.Position();
        }
    } catch (const Exception&) {
        // unterminated strings and dates
    }

    TvxTxtDataset& table = Table();
    TvxDBFilter compiled(&table);
    compiled.SetOptions(options);
    compiled.SetFilterText(filter);
    try {
        compiled.Compile();
    } catch (const EListError&) {
        Broken("stack error while compiling", filter);
    } catch (const Exception&) {
        return 0;   // a refused filter
    }
    try {
        table.SetFilterOptions(options);
        table.SetFilter(filter);
        table.SetFiltered(true);
        for (table.First(); !table.Eof(); table.Next()) {
        }
    } catch (const EListError&) {
        Broken("stack error while evaluating", filter);
    } catch (const Exception&) {
        // conversion errors and undefined operators are errors of the filter
    }
    try {
        table.SetFiltered(false);
    } catch (const Exception&) {
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    SetFormatSettings(TFormatSettings::Default());
    return 0;
}
