#pragma once
// Tokens of the Pascal dialect: case-insensitive identifiers, { } (* *) and
// // comments (compiler directives are comments too), 'text' with '' and
// #nn / #$nn characters, $hex numbers. Internal to platform/script.

#include <QString>

#include <cstdint>
#include <vector>

namespace lm::script {

enum class Tk : uint8_t { Eof, Ident, Int, Float, Str, Sym };

struct Token
{
    Tk K = Tk::Eof;
    QString Text;    // identifiers and symbols as written; string literals decoded
    QString Upper;   // identifiers upper case
    int64_t IVal = 0;
    double FVal = 0;
    int Pos = 0, Line = 1, Col = 1;
};

struct CompileError
{
    QString Msg;
    int Pos;
};

// Splits a whole source; raises CompileError on an unterminated string or
// comment, or an invalid character.
std::vector<Token> Tokenize(const QString& source);

} // namespace lm::script
