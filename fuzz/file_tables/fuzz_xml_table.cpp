// Reads arbitrary bytes as an XML table's file and loads the table whose
// root is the document element and whose records are named like its first
// child element. The read ends with a document or an EXmlDomError, the
// load with a dataset or an Exception: no crash, no hang, nothing outside
// the input is read. A table the document gives is given alike by the
// streaming reader.

#include "data/connections/xml/ConnectionXML.h"
#include "data/connections/xml/XmlDom.h"
#include "data/connections/xml/XmlInputGuard.h"
#include "data/connections/xml/XmlTableLoader.h"
#include "engine/textdata/TxtDataset.h"

#include <cstddef>
#include <cstdint>

namespace {

// A record's values as the SQL engine takes them: nothing and texts of
// blanks alike are NULL.
std::vector<Variant> AsBound(std::vector<Variant> values)
{
    for (Variant& v : values)
        if (v.isEmptyOrNull() || (v.isText() && v.toString().count(u' ') == v.toString().size()))
            v = Variant::null();
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    TXmlDomDocument document;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    try {
        document.LoadFromBytes(bytes);
    } catch (const EXmlDomError&) {
        return 0;
    }
    const TXmlDomNode* top = document.DocumentElement();
    if (!top)
        return 0;
    const QString rootPath = u'/' + top->NodeName();
    if (FindNodeByPath(document.Document(), rootPath) != top)
        __builtin_trap();   // the first node of a name is found by it
    (void)FindNodeByPath(document.Document(), QStringLiteral("no/slash"));
    (void)FindNodeByPath(document.Document(), rootPath + QStringLiteral("//x"));

    TXmlTable table;
    table.SetRoot(rootPath);
    const TXmlDomNode* first = top->FirstChild();
    while (first && first->NodeType() != ntElement)
        first = first->NextSibling();
    table.SetRecordNode(rootPath + u'/' + (first ? first->NodeName() : QStringLiteral("r")));
    table.SetAttributesAsFields(flags & 1);
    table.SetExpandNodeAsFields(flags & 2);
    if (flags & 4) {
        table.SetDateFormat(QStringLiteral("dd.mm.yyyy"));
        table.SetTimeFormat(QStringLiteral("hh:nn:ss"));
    }
    if (flags & 8) {
        table.SetThousandSeparator(u'.');
        table.SetDecimalSeparator(u',');
    }
    // Fields named like the first record's children, of every type.
    int type = (flags >> 4) % 7;
    if (first)
        for (const TXmlDomNode* c = first->FirstChild(); c; c = c->NextSibling())
            if (c->NodeType() == ntElement && table.Fields()->Count() < 32)
                table.Fields()->AddField(c->NodeName(), TTxtDataType(type++ % 7), 20);
    table.Fields()->AddField(QStringLiteral("id"), tdtInteger, 10);
    std::vector<std::vector<Variant>> records;
    try {
        std::unique_ptr<TvxTxtDataset> dataset = LoadXmlTable(table, document, QStringLiteral("fuzz.xml"), nullptr);
        dataset->ReadAllValues([&](const std::vector<Variant>& values) { records.push_back(AsBound(values)); });
    } catch (const Exception&) {
        return 0;
    }
    // Read as a stream, the same bytes give the values of the records the
    // document tree gives, of the same kinds.
    std::vector<std::vector<Variant>> streamed;
    try {
        StreamXmlBytes(table, XmlGuardedBytes(bytes, QString()), QStringLiteral("fuzz.xml"),
                       [&](const std::vector<Variant>& values) { streamed.push_back(AsBound(values)); });
    } catch (const Exception&) {
        __builtin_trap();
    }
    if (streamed != records)
        __builtin_trap();
    return 0;
}
