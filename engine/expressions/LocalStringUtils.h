#pragma once
// Local stand-ins for two routines of the general string utilities that the
// expression functions need (tolerant text-to-number and counter increment).
// They follow the same rules; replace them with the shared routines once the
// general utility unit exists, and delete this file.

#include <QString>

namespace lm::exprlocal {

// Text to number tolerant of the thousand separator: the rightmost decimal
// or thousand separator is kept as the decimal mark and every other kind of
// separator is removed; then the locale conversion, then the locale-free one
// ("." decimal). Raises Exception "Invalid number <text>." when neither
// accepts the text.
double StrToNum(const QString& s);

// Counter increment: A9 -> B0, 99 -> 100, Z -> ZA, zz -> zaa, INV- -> INW-,
// "-" -> A-; an empty text gives def.
QString IncString(const QString& s, const QString& def);

} // namespace lm::exprlocal
