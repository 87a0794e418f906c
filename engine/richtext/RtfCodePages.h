#pragma once
// The code pages behind RTF's character sets (\fcharset, \ansicpg): the two
// code pages of stored texts go through the project's own tables, the others
// through Qt's converters.

#include <QByteArray>
#include <QString>

// The Windows code page of an RTF font character set; 0 for the default
// character set (1), which means the document's \ansicpg.
int CodePageOfRtfCharset(int charset);
// The RTF character set that names a code page (238 for 1250, 0 for 1252).
int RtfCharsetOfCodePage(int codePage);
// Bytes of a code page as text; an unknown code page reads as the current
// code page of stored texts.
QString DecodeRtfBytes(const QByteArray& bytes, int codePage);
