#pragma once
// A small Code 128 encoder for the forms the barcode library cannot make:
// a symbol held in one subset (A, B or C) from start to stop, optionally
// with FNC1 after the start character (the GS1-128 / EAN-128 form, here
// without any check of application identifiers).

#include <QString>

#include <vector>

enum class TCode128Subset { A, B, C };

struct TCode128Result
{
    // Symbol characters: start, [FNC1], data, check, stop.
    std::vector<int> Values;
    // Element widths in modules, bar first, alternating bar and space.
    std::vector<int> Widths;
    // Why the text cannot be encoded; empty on success.
    QString Error;
};

// Encodes text in one subset. Subset A takes ASCII 0-95, B ASCII 32-127,
// C an even number of digits.
TCode128Result EncodeCode128(const QString& text, TCode128Subset subset, bool fnc1);

// The bar and space widths of one symbol character (0-106; 106 is the stop
// with its final bar).
const char* Code128Pattern(int value);
