/*
 * Connects component text, binary component resources and the component readers and writers. Each
 * conversion parses text into an ObjectNode tree with ParseComponentText, or decodes it from
 * binary, and then formats or encodes the tree. The resource forms strip or prepend the resource
 * header around the "TPF0" data. Each reading call builds a fresh reader, configures it, then
 * calls ReadRootComponent. The ShowErrors presenter lives in one process-wide guarded slot, which
 * TFormReader::Error reads on every message.
 */
#include "platform/streaming/ComponentText.h"

#include "platform/classes/Component.h"
#include "platform/classes/Strings.h"
#include "platform/core/GuardedValue.h"
#include "platform/streaming/ComponentResource.h"
#include "platform/streaming/ComponentTextFormatter.h"
#include "platform/streaming/ComponentTextParser.h"
#include "platform/streaming/ComponentWriter.h"
#include "platform/values/CodePage.h"

using namespace lm::ctext;

namespace {

// The slot is a function-local static, so it is created on first use by either the setter or the
// getter.
TGuardedValue<TReaderErrorHandler>& presenter()
{
    static TGuardedValue<TReaderErrorHandler> p;
    return p;
}

} // namespace

// OnError hears each message first, whatever ShowErrors says. The presenter is asked only with
// ShowErrors set and only when one is installed. It always returns true, which per the class
// comment lets the reader skip the failed part.
bool TFormReader::Error(const QString& message)
{
    if (OnError)
        OnError(message);
    // The presenter is fetched for each message, so one installed after the reader was built is
    // still used.
    if (FShowErrors)
        if (const TReaderErrorHandler show = ReaderErrorPresenter())
            show(message);
    return true;
}

void SetReaderErrorPresenter(TReaderErrorHandler p)
{
    presenter().Set(std::move(p));
}

TReaderErrorHandler ReaderErrorPresenter()
{
    return presenter().Get();
}

// ---- conversions ------------------------------------------------------------------

QString ComponentTextFromBytes(const QByteArray& bytes)
{
    return DecodeText(bytes);
}

QByteArray ComponentTextToBytes(const QString& text)
{
    return EncodeAnsi(text);
}

QString ObjectBinaryToText(const QByteArray& binary)
{
    return FormatComponentText(DecodeComponentBinary(binary));
}

QByteArray ObjectTextToBinary(const QString& text)
{
    return EncodeComponentBinary(ParseComponentText(text));
}

bool ResourceToText(const QByteArray& binary, QByteArray& text)
{
    // The header is measured before anything is decoded, so a bad header raises before any text is
    // produced and only the data after it reaches DecodeComponentBinary.
    const qsizetype headerLength = ResourceHeaderLength(binary);
    text = ComponentTextToBytes(ObjectBinaryToText(binary.mid(headerLength)));
    return true;
}

bool TextToResource(const QByteArray& text, QByteArray& binary)
{
    // The text is parsed to a tree first because the resource is named after the root's class. The
    // header needs the encoded size, so it can only be built after encoding.
    const ObjectNode root = ParseComponentText(ComponentTextFromBytes(text));
    const QByteArray data = EncodeComponentBinary(root);
    binary = MakeResourceHeader(root.className, quint32(data.size())) + data;
    return true;
}

// ---- components -----------------------------------------------------------------

QString ComponentToText(TComponent* component, TComponent* lookupRoot)
{
    TComponentTextWriter writer(component, lookupRoot);
    return FormatComponentText(writer.WriteRoot());
}

void ReadComponentFromText(TComponent* component, const QString& text)
{
    const ObjectNode root = ParseComponentText(text);
    TComponentTextReader reader;
    // The strict reader with the root-class check: the first error raises instead of being
    // skipped.
    reader.SetCheckRootClass(true);
    reader.ReadRootComponent(component, root);
}

void ReadRootFromText(TComponent* root, const QString& text, const TReaderErrorHandler& onError)
{
    const ObjectNode node = ParseComponentText(text);
    TFormReader reader;
    reader.OnError = onError;
    // No class filter is set here; the overload below differs only by SetClassFilter.
    reader.ReadRootComponent(root, node);
}

void ReadRootFromText(TComponent* root, const QString& text, const TReaderErrorHandler& onError,
                      const TComponentTextReader::TClassFilter& filter)
{
    const ObjectNode node = ParseComponentText(text);
    TFormReader reader;
    reader.OnError = onError;
    reader.SetClassFilter(filter);
    reader.ReadRootComponent(root, node);
}

bool SaveComponentToStrings(TComponent* component, TStrings& lines)
{
    lines.SetText(ComponentToText(component));
    return true;
}

bool LoadComponentFromStrings(TComponent* component, const TStrings& lines)
{
    ReadComponentFromText(component, lines.Text());
    return true;
}

bool LoadRootFromStrings(TComponent* root, const TStrings& lines, bool showErrors)
{
    return LoadRootFromText(root, lines.Text(), showErrors);
}

bool LoadRootFromText(TComponent* root, const QString& text, bool showErrors)
{
    const ObjectNode node = ParseComponentText(text);
    TFormReader reader;
    // Only ShowErrors is set, so messages reach the installed presenter, or are dropped when none
    // is installed; no OnError is attached.
    reader.SetShowErrors(showErrors);
    reader.ReadRootComponent(root, node);
    return true;
}

bool LoadRootFromStrings(TComponent* root, const TStrings& lines, const TReaderErrorHandler& onError)
{
    ReadRootFromText(root, lines.Text(), onError);
    return true;
}
