// Reads arbitrary bytes as the XML file of a report script, then walks the
// document as a script would (names, values, lookups by name). Whatever the
// bytes are, the read ends with a document or an EXmlError: no crash, no
// hang, no file or address outside the input is read.

#include "engine/scripting/NativeXml.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

void Walk(const TXmlNode* node, int& budget)
{
    if (--budget < 0)
        return;
    (void)node->Name();
    (void)node->AttributeByName(QStringLiteral("id"));
    for (int i = 0; i < node->NodeCount(); ++i)
        Walk(node->Nodes(i), budget);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TNativeXml doc;
    doc.SetPreserveWhiteSpace(data[0] & 1);
    try {
        doc.ReadFromBytes(QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    } catch (const EXmlError&) {
        if (doc.Root()->NodeCount() != 0)
            __builtin_trap();   // a failed read leaves an empty document
        return 0;
    }
    int budget = 10000;
    Walk(doc.Root(), budget);
    (void)doc.Root()->Value();
    if (doc.Root()->NodeCount() > 0) {
        const QString first = doc.Root()->Nodes(0)->Name();
        if (!first.isEmpty() && !doc.Root()->FindNode(first))
            __builtin_trap();   // a child element is found by its name
    }
    return 0;
}
