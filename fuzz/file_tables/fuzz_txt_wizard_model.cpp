// Feeds arbitrary lines to the text import wizard's model and runs what a
// user can make it do: the guesses, the breaks (also clicked ones), both
// kinds of columns and their names, rebuilt. Columns stay within the
// table's size and cover the text without a gap.

#include "data/connections/txt/TxtWizardModel.h"

#include <cstddef>
#include <cstdint>

namespace {

void CheckColumns(const TTxtWizardModel& model)
{
    const auto& columns = model.Columns();
    if (columns.size() > size_t(TTxtWizardModel::MaxColumns))
        __builtin_trap();
    for (size_t i = 0; i < columns.size(); ++i) {
        (void)model.ColumnName(int(i));
        if (columns[i].Size > 0 && model.ColumnAtPosition(model.ColumnStart(int(i))) != int(i))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    const uint8_t clicks = data[1];
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    TTxtWizardModel model;
    model.SetLines(text.split(u'\n'));
    model.SetHasHeader(flags & 1);
    const int guess = model.DetectFormat();
    if (guess < 0 || guess > 2)
        __builtin_trap();

    // Fixed width: guessed breaks, clicked ones, the columns between them.
    model.SetMode(twmBreaks);
    model.UpdateTextWidth();
    model.DetectColumnBreaks();
    for (int i = 0; i < (clicks & 15); ++i)
        model.ToggleBreak((clicks * (i + 7)) % (model.TextWidth() + 3) - 1);
    model.BuildColumnsFromBreaks();
    CheckColumns(model);
    model.SetMode(twmFixedColumns);
    model.UpdateTextWidth();

    // Delimited: the guessed or a chosen delimiter, CSV or not, rebuilt.
    model.Columns().clear();
    static const char16_t delimiters[] = {u'\t', u';', u',', u'|', u' '};
    if (guess != 2 || (flags & 2))
        model.SetDelimiter(QChar(delimiters[(flags >> 2) % 5]));
    model.SetCsvFormat(flags & 0x40);
    model.SetMode(twmDelimitedPreview);
    model.BuildDelimitedColumns();
    CheckColumns(model);
    model.SetMode(twmDelimitedColumns);
    for (int round = 0; round < 2; ++round) {
        model.BuildDelimitedColumns();
        CheckColumns(model);
    }
    model.UpdateTextWidth();
    for (const QString& line : model.Lines())
        (void)model.SplitLine(line);
    model.SetHasHeader(!(flags & 1));
    return 0;
}
