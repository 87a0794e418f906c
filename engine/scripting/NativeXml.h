#pragma once
// The XML document and node classes report scripts use to read XML files
// (TNativeXml, TXmlNode). A document holds one root element; a node is an
// element (with a name and child nodes) or a piece of character data (with
// a value and no name). Files are parsed with Qt's stream reader: no
// external entity is resolved and no DTD is loaded.

#include "platform/classes/Component.h"
#include "platform/core/Exceptions.h"

#include <QString>

#include <memory>
#include <vector>

class TNativeXml;
struct TXmlNodeStore;

LM_DECLARE_EXCEPTION(EXmlError, Exception)

class TXmlNode : public TPersistent
{
    LM_CLASS(TXmlNode)
public:
    enum TKind { xeElement, xeCharData };

    // Nodes are made by their document's node store (AddChild), which frees
    // them all at once when the document is cleared or goes.
    TXmlNode(TNativeXml* document, TKind kind);
    ~TXmlNode() override;

    TKind Kind() const { return FKind; }
    TNativeXml* Document() const { return FDocument; }
    TXmlNode* Parent() const { return FParent; }

    // The element's tag; empty for character data.
    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    // The node's own value followed by the values of its child nodes in
    // order: the text of a piece of character data, all the text inside an
    // element.
    QString Value() const;
    // Sets the node's own value; an element's character data goes, its
    // child elements stay.
    void SetValue(const QString& value);
    int NodeCount() const { return int(FNodes.size()); }
    // Raises EListError for an index outside 0..NodeCount-1.
    TXmlNode* Nodes(int index) const;
    // The first node named NodeName among the descendants, depth first in
    // document order (names compare with case, as XML names do); nullptr
    // when none.
    TXmlNode* FindNode(const QString& nodeName) const;

    // Attributes of an element, in document order.
    const std::vector<std::pair<QString, QString>>& Attributes() const { return FAttributes; }
    QString AttributeByName(const QString& name) const;

    // Building.
    TXmlNode* AddChild(TKind kind, const QString& nameOrValue);
    void AddAttribute(const QString& name, const QString& value) { FAttributes.emplace_back(name, value); }

    // True while a node object at that address exists; lets callers that
    // hold node pointers from elsewhere (scripts) refuse stale ones without
    // touching them.
    static bool IsLive(const TObject* object);

private:
    TNativeXml* FDocument;
    TKind FKind;
    TXmlNode* FParent = nullptr;
    QString FName;
    QString FValue;
    std::vector<TXmlNode*> FNodes;   // in the document's node store
    std::vector<std::pair<QString, QString>> FAttributes;

    friend class TNativeXml;
    void Reset();
};

class TNativeXml : public TComponent
{
    LM_CLASS(TNativeXml)
public:
    explicit TNativeXml(TComponent* owner = nullptr);
    ~TNativeXml() override;

    // The document element; an empty element before anything is loaded.
    TXmlNode* Root() const { return FRoot; }
    // Keeps character data made only of white space, and the white space
    // around text, as it stands in the file; off by default.
    bool PreserveWhiteSpace() const { return FPreserveWhiteSpace; }
    void SetPreserveWhiteSpace(bool value) { FPreserveWhiteSpace = value; }

    // Replaces the document with the file's; the Root object stays the
    // same. Raises EXmlError when the file cannot be read or is not
    // well-formed (with line and column); the document is then empty.
    void LoadFromFile(const QString& fileName);
    void ReadFromString(const QString& text);
    void ReadFromBytes(const QByteArray& data);
    void Clear();

    // Entity references expand to at most this many characters in all.
    static constexpr int MaxEntityExpansion = 100000;
    // Deeper documents are refused: the node operations recurse.
    static constexpr int MaxDepth = 1000;

private:
    friend class TXmlNode;
    // Every node of the document, the root first.
    std::unique_ptr<TXmlNodeStore> FStore;
    TXmlNode* FRoot;
    bool FPreserveWhiteSpace = false;

    TXmlNode* NewNode(TXmlNode::TKind kind);
    void Parse(class QXmlStreamReader& reader);
};

// Registers the two classes with the class registry.
void RegisterXmlClasses();
