#pragma once
// Coding of the passwords and connection strings that report files carry.
//
// The coded text is Base 64 (standard alphabet, "=" padding) of the plain
// text's bytes in the process code page, scrambled with the SCOP cipher in
// a chained block mode whose last, short block is coded with a keystream
// block, under a key made from the key text's MD5 digest. Report files
// carry their stored passwords in this form.
//
// This only hides a password from casual reading of a report file: anyone
// who holds the program can decode it.

#include <QString>

// Empty in, empty out.
QString EncodeStoredString(const QString& plain);
// Empty in, empty out. Raises EConvertError "Input is not an valid MIME
// Base 64 Format." for a text that is not Base 64.
QString DecodeStoredString(const QString& coded);

// The key text of the coding; "KWBX" unless a setting changed it (report
// files are coded with that default).
QString StoredStringKey();
void SetStoredStringKey(const QString& key);
// Reads the key from the ini key "StoredStringKey" of section "Settings";
// a missing key keeps the current one.
void LoadStoredStringKey(const QString& iniFile);

// The byte-level coding, for tests and other callers that hold bytes.
QByteArray EncodeStoredBytes(const QByteArray& plain, const QByteArray& keyText);
QByteArray DecodeStoredBytes(const QByteArray& coded, const QByteArray& keyText);
