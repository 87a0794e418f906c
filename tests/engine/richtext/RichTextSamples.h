#pragma once
// Rich texts the layout and the report tests both print.

#include <QString>

namespace lm::test {

// The RTF of one table row of `cells` cells of an inch, "Cell 1" to
// "Cell n", underlined (without its \row and what follows).
inline QString RowOfCells(int cells)
{
    QString row = QStringLiteral("\\trowd\\trgaph108");
    for (int c = 1; c <= cells; ++c)
        row += QStringLiteral("\\clbrdrb\\brdrs\\cellx%1").arg(c * 1440);
    row += QStringLiteral("\\pard\\intbl ");
    for (int c = 1; c <= cells; ++c)
        row += QStringLiteral("Cell %1\\cell ").arg(c);
    return row;
}

} // namespace lm::test
