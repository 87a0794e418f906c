#include "engine/scripting/NativeXml.h"

#include "platform/values/CodePage.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <unordered_set>

namespace {

QMutex& liveMutex()
{
    static QMutex m;
    return m;
}

std::unordered_set<const TObject*>& liveNodes()
{
    static std::unordered_set<const TObject*> nodes;
    return nodes;
}

bool IsBlank(const QString& s)
{
    for (const QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

// The encoding named by the XML declaration at the start of the bytes; ""
// when there is none.
QString DeclaredEncoding(const QByteArray& data)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*?encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    const QString head = QString::fromLatin1(data.left(200));
    const QRegularExpressionMatch m = declaration.match(head);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The Windows code page of an encoding name our code-page layer decodes; 0
// for any other name.
int WindowsCodePage(const QString& encoding)
{
    const QString e = encoding.toLower();
    for (const int cp : {1250, 1252})
        if (e == QStringLiteral("windows-%1").arg(cp) || e == QStringLiteral("cp%1").arg(cp)
            || e == QStringLiteral("x-cp%1").arg(cp))
            return cp;
    return 0;
}

} // namespace

// ---- TXmlNode ----------------------------------------------------------------------------

const ClassInfo& TXmlNode::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TXmlNode, TPersistent>(QStringLiteral("TXmlNode")).BuildAbstract();
    return info;
}

TXmlNode::TXmlNode(TNativeXml* document, TKind kind) : FDocument(document), FKind(kind)
{
    QMutexLocker lock(&liveMutex());
    liveNodes().insert(this);
}

TXmlNode::~TXmlNode()
{
    FNodes.clear();
    QMutexLocker lock(&liveMutex());
    liveNodes().erase(this);
}

bool TXmlNode::IsLive(const TObject* object)
{
    QMutexLocker lock(&liveMutex());
    return liveNodes().count(object) != 0;
}

QString TXmlNode::Value() const
{
    QString value = FValue;
    for (const auto& node : FNodes)
        value += node->Value();
    return value;
}

void TXmlNode::SetValue(const QString& value)
{
    FValue = value;
    std::erase_if(FNodes, [](const std::unique_ptr<TXmlNode>& n) { return n->FKind == xeCharData; });
}

TXmlNode* TXmlNode::Nodes(int index) const
{
    if (index < 0 || index >= NodeCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FNodes[size_t(index)].get();
}

TXmlNode* TXmlNode::FindNode(const QString& nodeName) const
{
    for (const auto& node : FNodes) {
        if (node->FKind == xeElement && node->FName == nodeName)
            return node.get();
        if (TXmlNode* found = node->FindNode(nodeName))
            return found;
    }
    return nullptr;
}

QString TXmlNode::AttributeByName(const QString& name) const
{
    for (const auto& [n, v] : FAttributes)
        if (n == name)
            return v;
    return QString();
}

TXmlNode* TXmlNode::AddChild(TKind kind, const QString& nameOrValue)
{
    auto node = std::make_unique<TXmlNode>(FDocument, kind);
    node->FParent = this;
    if (kind == xeElement)
        node->FName = nameOrValue;
    else
        node->FValue = nameOrValue;
    FNodes.push_back(std::move(node));
    return FNodes.back().get();
}

void TXmlNode::Clear()
{
    FNodes.clear();
    FAttributes.clear();
    FName.clear();
    FValue.clear();
}

// ---- TNativeXml --------------------------------------------------------------------------

const ClassInfo& TNativeXml::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TNativeXml, TComponent>(QStringLiteral("TNativeXml"))
            .Boolean(QStringLiteral("PreserveWhiteSpace"), &TNativeXml::PreserveWhiteSpace,
                     &TNativeXml::SetPreserveWhiteSpace, false)
            .Build();
    return info;
}

TNativeXml::TNativeXml(TComponent* owner)
    : TComponent(owner), FRoot(std::make_unique<TXmlNode>(this, TXmlNode::xeElement))
{
}

TNativeXml::~TNativeXml() = default;

void TNativeXml::Clear()
{
    FRoot->Clear();
}

void TNativeXml::LoadFromFile(const QString& fileName)
{
    Clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EXmlError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EXmlError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    try {
        ReadFromBytes(data);
    } catch (const EXmlError& e) {
        throw EXmlError(fileName + QStringLiteral(": ") + e.Message());
    }
}

void TNativeXml::ReadFromBytes(const QByteArray& data)
{
    const QString encoding = DeclaredEncoding(data);
    // Qt's reader knows the Unicode encodings and Latin-1; the Windows code
    // pages of stored texts are decoded here.
    if (!encoding.isEmpty() && !QStringDecoder(encoding.toLatin1().constData()).isValid()) {
        const int codePage = WindowsCodePage(encoding);
        if (!codePage) {
            Clear();
            throw EXmlError(QStringLiteral("Unsupported encoding %1").arg(encoding));
        }
        ReadFromString(DecodeAnsi(data, codePage));
        return;
    }
    QXmlStreamReader reader(data);
    Parse(reader);
}

void TNativeXml::ReadFromString(const QString& text)
{
    // A text in memory is already decoded: its declaration must not name
    // an encoding the reader would apply again.
    static const QRegularExpression encodingAttribute(
        QStringLiteral(R"((^\s*<\?xml[^>]*?)encoding\s*=\s*["'][^"']*["'])"));
    QString source = text;
    source.replace(encodingAttribute, QStringLiteral(R"(\1encoding="UTF-8")"));
    QXmlStreamReader reader(source.toUtf8());
    Parse(reader);
}

void TNativeXml::Parse(QXmlStreamReader& reader)
{
    Clear();
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(MaxEntityExpansion);
    TXmlNode* current = nullptr;
    int depth = 0;
    bool rootSeen = false;
    QString text;   // the character data gathered since the last tag

    const auto flushText = [&] {
        if (current && !text.isEmpty()) {
            if (FPreserveWhiteSpace)
                current->AddChild(TXmlNode::xeCharData, text);
            else if (!IsBlank(text))
                current->AddChild(TXmlNode::xeCharData, text.trimmed());
        }
        text.clear();
    };
    const auto fail = [&](const QString& message) {
        const QString where = QStringLiteral(" (line %1, column %2)").arg(reader.lineNumber()).arg(reader.columnNumber());
        Clear();
        throw EXmlError(message + where);
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            flushText();
            if (++depth > MaxDepth)
                fail(QStringLiteral("Elements are nested more than %1 deep").arg(MaxDepth));
            TXmlNode* node = nullptr;
            if (!current) {
                if (rootSeen)
                    fail(QStringLiteral("More than one root element"));
                rootSeen = true;
                node = FRoot.get();
                node->SetName(reader.qualifiedName().toString());
            } else {
                node = current->AddChild(TXmlNode::xeElement, reader.qualifiedName().toString());
            }
            for (const QXmlStreamAttribute& a : reader.attributes())
                node->AddAttribute(a.qualifiedName().toString(), a.value().toString());
            current = node;
            break;
        }
        case QXmlStreamReader::EndElement:
            flushText();
            --depth;
            current = current ? current->Parent() : nullptr;
            break;
        case QXmlStreamReader::Characters:
            if (current)
                text += reader.text();
            break;
        case QXmlStreamReader::EntityReference:
            // Declared outside the file (an external DTD): never loaded.
            fail(QStringLiteral("Entity '%1' is not declared in the file").arg(reader.name().toString()));
            break;
        default:
            // Declaration, document type, comments and processing
            // instructions carry nothing a script reads.
            break;
        }
    }
    if (reader.hasError())
        fail(reader.errorString());
    if (!rootSeen)
        fail(QStringLiteral("The document has no root element"));
}

void RegisterXmlClasses()
{
    RegisterClass(TXmlNode::StaticClassInfo());
    RegisterClass(TNativeXml::StaticClassInfo());
}
