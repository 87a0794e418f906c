#pragma once
// Component-text storage: a component to text and back, the conversions
// between text and binary component resources, and the tolerant form reader
// used for page texts, report files, designed input forms and the clipboard.
//
// Texts as bytes (ResourceToText, TextToResource, files) are 8-bit text in
// the process code page; characters outside it are written as #nnnn, so no
// character is lost. Bytes that are valid UTF-8 with non-ASCII characters,
// or that start with a UTF-8 byte-order mark, are read as UTF-8.

#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/ComponentTextTree.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TComponent;
class TStrings;

using TReaderErrorHandler = std::function<void(const QString& message)>;

// The tolerant reader: every error is reported and the part that failed is
// skipped. With ShowErrors the message goes to the error box through the
// presenter that the engine installs (SetReaderErrorPresenter); OnError,
// when set, hears every message either way.
class TFormReader : public TComponentTextReader
{
public:
    bool ShowErrors() const { return FShowErrors; }
    void SetShowErrors(bool value) { FShowErrors = value; }
    TReaderErrorHandler OnError;

protected:
    bool Error(const QString& message) override;

private:
    bool FShowErrors = false;
};

// The error box of TFormReader with ShowErrors. Until the engine installs
// one, such messages are dropped (a headless run has no box to show).
void SetReaderErrorPresenter(TReaderErrorHandler presenter);
TReaderErrorHandler ReaderErrorPresenter();

// ---- conversions ------------------------------------------------------------------

// Binary component resource (header + "TPF0" data) to component text bytes.
// Raises EReadError "Invalid stream format" for a bad header or signature.
bool ResourceToText(const QByteArray& binary, QByteArray& text);
// Component text bytes to a binary component resource named after the
// root's class. Raises EParserError for a malformed text.
bool TextToResource(const QByteArray& text, QByteArray& binary);

// The same without the resource header ("TPF0" data only).
QString ObjectBinaryToText(const QByteArray& binary);
QByteArray ObjectTextToBinary(const QString& text);

// Decodes stored component text bytes (code page, or UTF-8 as above) and
// encodes text for storage in the code page.
QString ComponentTextFromBytes(const QByteArray& bytes);
QByteArray ComponentTextToBytes(const QString& text);

// ---- components -----------------------------------------------------------------

// The component text of a component and its children (CR LF line breaks);
// lookupRoot as for TComponentTextWriter.
QString ComponentToText(TComponent* component, TComponent* lookupRoot = nullptr);
// Reads a text into an existing component with the strict reader: the
// component's class must be the text's class or inherit from it, and the
// first error raises (EReadError, EClassNotFound, EParserError).
void ReadComponentFromText(TComponent* component, const QString& text);
// Reads a text into a root with the tolerant reader; every skipped part is
// reported to onError. A text that is no component text at all raises
// EParserError.
void ReadRootFromText(TComponent* root, const QString& text, const TReaderErrorHandler& onError);
// The same creating only the classes filter accepts: an object of another
// class is skipped with its children, like one of an unknown class.
void ReadRootFromText(TComponent* root, const QString& text, const TReaderErrorHandler& onError,
                      const TComponentTextReader::TClassFilter& filter);

// The helpers of the report unit; each returns true.
bool SaveComponentToStrings(TComponent* component, TStrings& lines);
bool LoadComponentFromStrings(TComponent* component, const TStrings& lines);
bool LoadRootFromStrings(TComponent* root, const TStrings& lines, bool showErrors);
// The same from the text whole (what lines.Text() would give, read as well).
bool LoadRootFromText(TComponent* root, const QString& text, bool showErrors);
// The same with an own error routine (the report unit's reader shows each
// message through the report error routine).
bool LoadRootFromStrings(TComponent* root, const TStrings& lines, const TReaderErrorHandler& onError);
