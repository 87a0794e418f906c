#pragma once
// The XML document the XML connection and its import wizard read: a tree of
// nodes that keeps every node kind (elements with their attributes, text,
// CDATA sections, comments, processing instructions), as a DOM shows it.
//
// Files are parsed with Qt's stream reader: no external entity is resolved,
// no DTD is loaded, entity expansion is bounded (each entity and all of
// them together), attributes per element and nesting are limited.
// Text made only of white space between tags is dropped; other text stays
// as written.

#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

LM_DECLARE_EXCEPTION(EXmlDomError, Exception)

enum TXmlDomNodeType { ntDocument, ntElement, ntAttribute, ntText, ntCData, ntComment, ntProcessingInstr };

class TXmlDomNode
{
public:
    TXmlDomNodeType NodeType() const { return FType; }
    // Elements and attributes: their name; text "#text", CDATA
    // "#cdata-section", comments "#comment", processing instructions their
    // target ("xml" for the declaration).
    const QString& NodeName() const { return FName; }
    // Attributes, text, CDATA and comments: their text; processing
    // instructions: their data; elements: empty.
    const QString& NodeValue() const { return FValue; }

    TXmlDomNode* ParentNode() const { return FParent; }
    TXmlDomNode* FirstChild() const { return FFirstChild; }
    TXmlDomNode* NextSibling() const { return FNext; }
    TXmlDomNode* FirstAttribute() const { return FFirstAttribute; }
    int ChildCount() const;

    // An element whose content is text only (text and CDATA); an empty
    // element counts as one with empty text.
    bool IsTextElement() const;
    // The text and CDATA children joined.
    QString Text() const;

private:
    friend class TXmlDomDocument;
    TXmlDomNodeType FType = ntElement;
    QString FName;
    QString FValue;
    TXmlDomNode* FParent = nullptr;
    TXmlDomNode* FFirstChild = nullptr;
    TXmlDomNode* FLastChild = nullptr;
    TXmlDomNode* FNext = nullptr;
    TXmlDomNode* FFirstAttribute = nullptr;
    TXmlDomNode* FLastAttribute = nullptr;
};

class TXmlDomDocument
{
public:
    TXmlDomDocument();
    TXmlDomDocument(const TXmlDomDocument&) = delete;
    TXmlDomDocument& operator=(const TXmlDomDocument&) = delete;

    // The document node; its children are the top-level nodes (the
    // declaration, comments, the document element).
    TXmlDomNode* Document() { return &FChunks.front()[0]; }
    const TXmlDomNode* Document() const { return &FChunks.front()[0]; }
    // The first element among the top-level nodes; nullptr before a load.
    TXmlDomNode* DocumentElement() const;

    // Replaces the document. Raises EXmlDomError with the file name, the
    // reader's message and where it stopped; the document is then empty.
    void LoadFromFile(const QString& fileName);
    void LoadFromBytes(const QByteArray& data);
    void Clear();

    // Entity references expand to at most this many characters in all.
    static constexpr int MaxEntityExpansion = 100000;
    // Deeper documents are refused: readers of the tree recurse.
    static constexpr int MaxDepth = 256;
    // Larger files are refused: the tree takes many times the file.
    static constexpr qint64 MaxFileSize = qint64(256) << 20;

private:
    // The nodes in chunks that never move, the document node first; chunks
    // grow up to thousands of nodes, so a large file asks for memory seldom.
    std::vector<std::unique_ptr<TXmlDomNode[]>> FChunks;
    size_t FChunkSize = 0;
    size_t FUsedInChunk = 0;

    TXmlDomNode& NewNode();

    TXmlDomNode* AddNode(TXmlDomNode* parent, TXmlDomNodeType type, const QString& name, const QString& value);
    void Parse(const QByteArray& data);
};

// The node at a path of names ("/orders/list/order"), searched from the
// child nodes of Container: for each part, the first node of the current
// list whose name equals it without regard to case; its children are the
// list for the next part. nullptr when a part is not found or the path does
// not begin with "/".
TXmlDomNode* FindNodeByPath(const TXmlDomNode* container, const QString& path);
