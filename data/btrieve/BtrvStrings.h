#pragma once
// Code pages of Btrieve strings. Records hold 8-bit strings; with
// csConvertOEM they are in the OEM code page that goes with the process
// code page (852 with 1250, 437 with 1252), with csConvertSVN ten letters
// are recoded between the code pages of the table's data and presentation.

#include "data/btrieve/BtrvTypes.h"

#include <QByteArray>
#include <QString>

// The OEM code page paired with the process code page: 852 or 437.
int OemCodePage();
// OEM bytes to text and back (a character the code page lacks becomes "?").
QString DecodeOem(const QByteArray& bytes, int oemCodePage = 0);
QByteArray EncodeOem(const QString& text, int oemCodePage = 0);
// The platform's character conversions: process code page to OEM and back,
// byte for byte (the length is kept).
QByteArray AnsiToOem(const QByteArray& bytes);
QByteArray OemToAnsi(const QByteArray& bytes);
// Replaces the ten letters of the Serbian and Croatian set (C, Z, S with
// caron, C with acute, D with stroke, capital and small) from one code page
// to another; every other byte stays.
QByteArray ConvertSvnLetters(const QByteArray& bytes, TCodePage from, TCodePage to);
