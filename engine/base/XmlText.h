#pragma once
// The bytes of an XML file as Qt's stream reader takes them. The reader
// knows the Unicode encodings and Latin-1 by itself; files that declare one
// of the Windows code pages of stored texts (or plain ASCII) are decoded
// here and handed on as UTF-8 with the declaration saying so.

#include <QByteArray>
#include <QString>

// The encoding named by the XML declaration at the start of the bytes; ""
// when there is none.
QString DeclaredXmlEncoding(const QByteArray& data);

// The bytes ready for QXmlStreamReader. Raises Exception("Unsupported
// encoding <name>") for an encoding neither the reader nor our code pages
// know.
QByteArray XmlBytesForReader(const QByteArray& data);

// A decoded text as reader bytes: UTF-8, with an encoding its declaration
// names replaced by "UTF-8" so the reader does not decode it twice.
QByteArray XmlTextForReader(const QString& text);

// Reads the whole file, a regular one of at most MaxXmlDocumentFileSize;
// false with "Cannot open file: ..." (the file's name and why) in error
// when that fails.
inline constexpr qint64 MaxXmlDocumentFileSize = qint64(512) << 20;
bool ReadXmlFile(const QString& fileName, QByteArray& data, QString& error);
