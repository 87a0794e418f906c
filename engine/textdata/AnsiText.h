#pragma once
// Byte order of texts in the process code page: stored texts are 8-bit, and
// the filter's exact comparisons and the text dataset's sort compare them
// byte by byte, as the bytes stand in the file.

#include <QString>

#include <cstdint>

// The code-page byte of a character ('?' for one the code page lacks).
uint8_t AnsiByteOf(QChar c);
// < 0, 0 or > 0 comparing the code-page bytes of two texts.
int CompareAnsiBytes(const QString& a, const QString& b);
