#pragma once
// The process-wide 8-bit code page of stored texts: report files, text
// datasets, the batch log and coded passwords are bytes in this code page.
// Windows-1250 by default; Windows-1252 selectable through the environment
// variable LUMARI_CODEPAGE or the "CodePage" ini key the programs read.

#include <QByteArray>
#include <QString>

int CurrentCodePage();                 // 1250 or 1252
void SetCurrentCodePage(int codePage); // anything but 1252 selects 1250
void InitCodePageFromEnvironment();

// Bytes of the code page (0 = the current one) to text and back. Characters
// the code page lacks become `replacement` when encoding.
QString DecodeAnsi(const QByteArray& bytes, int codePage = 0);
QByteArray EncodeAnsi(const QString& text, int codePage = 0, char replacement = '?');
bool IsAnsiEncodable(QChar c, int codePage = 0);

// True for bytes with a UTF-8 byte-order mark, or valid UTF-8 that holds
// non-ASCII characters.
bool LooksLikeUtf8(const QByteArray& bytes);
// Decodes a stored text file: UTF-8 when LooksLikeUtf8, else the code page.
QString DecodeText(const QByteArray& bytes);
