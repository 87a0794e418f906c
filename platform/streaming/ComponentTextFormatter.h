#pragma once
// Writes the parsed tree as component text, laid out the way the Windows
// platform lays it out so that files stay readable there and a text read and
// written again is byte-identical:
//   - two blanks of indent per level, CR LF line breaks;
//   - a string longer than 64 characters starts on a new line and breaks
//     every 64 characters with " +"; a quote, a control character or a
//     character outside the 8-bit code page is written as #nnn;
//   - floating values with 16 digits and 18 decimals, singles with the suffix s, currency
//     as the amount times 10000 with c, dates with d;
//   - the closing ) of a list and } of binary data on the line of the last
//     item, <> for an empty collection.

#include "platform/streaming/ComponentTextTree.h"

namespace lm::ctext {

// The whole text of one root object, every line ended by CR LF.
QString FormatComponentText(const ObjectNode& root);

// Value texts, also used by the tests and the object inspector.
// A floating value as the platform writes it: 16 significant digits of its
// extended precision with 18 decimals (0.333333333333333300; values below
// 0.001 keep the digits that fit in 18 decimals), or exponent form (1.5E20,
// 1E-7) below 0.0001 and from 1E16 on; INF, -INF and NAN for the special
// values.
QString FormatExtendedText(long double v);
// A single with the fewest digits that read back to the same single (0.1).
QString FormatSingleText(float v);
// A value rounded to 15 significant digits without trailing zeros (45000.5).
QString FormatGeneralText(double v);
// A string literal as it stands after "Name = " on a line of the given
// nesting level (0 = the root object's line).
QString FormatStringLiteral(const QString& s, int level);

} // namespace lm::ctext
