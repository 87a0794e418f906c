#pragma once
// Reads the text syntax of component text into the parsed tree.
//
//   object Name: TClass [n]        (or inherited / inline; the name may be left out)
//     Prop = value                 (dotted names for nested persistents)
//     object Child: TChild ... end
//   end
//
// Values: integers (also $hex), floats (with the suffixes s, c and d),
// identifiers (dotted for references), quoted strings with '' or #nnn for a
// quote and #nnn / #$hh character codes, joined by + across lines, sets
// [a, b], lists ( ... ), collections < item ... end > and binary data
// { hex }. Line breaks and blanks may stand anywhere between tokens, so texts
// of other writers of this syntax read as well as our own.
//
// Errors raise EParserError "<what> on line <n>".

#include "platform/streaming/ComponentTextTree.h"

namespace lm::ctext {

// Parses one root object; only blanks may follow its end.
ObjectNode ParseComponentText(const QString& text);
// Parses root objects written one after another (a clipboard of several
// objects); an empty text gives none.
std::vector<ObjectNode> ParseComponentTexts(const QString& text);

} // namespace lm::ctext
