#pragma once
// Writes a QTextDocument as RTF in the form the Windows rich edit control
// writes: a font table (every font in the character set of the code page of
// stored texts), a colour table, each paragraph with \pard and its format,
// character format changes as control words, characters outside ASCII as
// \'hh in that code page or \uN, and pictures as PNG or JPEG data.
// ReadRichText of the result gives the same document back.

#include <QString>

class QTextDocument;

// dpi: the resolution the document is laid out for (see RichTextFormat.h).
QString WriteRichText(const QTextDocument& document, int dpi = 96);
