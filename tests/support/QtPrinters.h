#pragma once
// How GoogleTest shows Qt texts in its failure messages: quoted, as UTF-8.
// (Found by argument-dependent lookup, so it lives in the global namespace.)

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
