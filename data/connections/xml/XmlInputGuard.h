#pragma once
// A look at the bytes of an XML file before Qt's stream reader parses them,
// for the two inputs the reader itself handles without bound:
// - an element with very many attributes (the reader compares each
//   attribute's name with all before it, so time grows with the square);
// - internal entities referenced many times (each reference is expanded in
//   full, and all the text of one element is gathered before it is handed
//   on, so a small file can ask for gigabytes).
// The bytes are scanned as they are handed on, chunk by chunk; the scan
// counts attributes per tag and entity references by name, and once the
// document type has been read the references are weighed against the sizes
// of the entities it declares. Files in UTF-16 or UTF-32 are handed on as
// UTF-8 (the scan reads ASCII-compatible bytes).

#include "data/connections/xml/XmlDom.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QXmlStreamReader>

#include <functional>
#include <vector>

class TXmlInputGuard
{
public:
    // At most this many attributes in one element.
    static constexpr int MaxAttributes = 10000;
    // Entity references may expand to at most this many characters in
    // all, or to four times the file's size when that is more.
    static constexpr qint64 MinExpansionLimit = 4000000;

    // FileName names the file in messages; FileSize sets the limit.
    TXmlInputGuard(const QString& fileName, qint64 fileSize);

    // Scans the next bytes (raises EXmlDomError for too many attributes).
    void Scan(QByteArrayView bytes);

    // Elements of more attributes than this are handed on reduced by Pass.
    static constexpr int ReducedAbove = 64;
    // Whether the reader must see an attribute of a reduced element (its
    // name as written).
    using TAttributeFilter = std::function<bool(QByteArrayView name)>;
    void SetAttributeFilter(TAttributeFilter keep) { FKeep = std::move(keep); }
    // Scans the next bytes and returns those to hand the reader. An element
    // of more than ReducedAbove attributes has its names checked here, in
    // time linear in their number (each a name, none twice), and reaches
    // the reader with only the attributes the filter keeps and one more
    // that joins the values of the others, so the reader still checks
    // them. An element not ended yet is held back until its end comes.
    QByteArray Pass(QByteArrayView bytes);
    // What is held back, once the file has no more bytes.
    QByteArray Flush();
    // Attribute names compared for the elements handed on so far, here and
    // by the reader (which compares each name with all before it in its
    // element).
    qint64 NameComparisons() const { return FNameComparisons; }
    // The entities the document type declares (the reader's list); raises
    // EXmlDomError when the references scanned so far expand beyond the
    // limit.
    void SetEntities(const QXmlStreamEntityDeclarations& declarations);
    // Raises EXmlDomError when the references scanned so far expand beyond
    // the limit.
    void CheckExpansion() const;

    // The whole of a file's bytes checked at once: the attributes, then the
    // document type read by a reader of its own and the references weighed.
    static void CheckBytes(const QByteArray& bytes, const QString& fileName);

private:
    enum class TState { Text, Markup, Tag, TagQuote, Comment, CData, Instruction, Declaration, Reference };
    QString FFileName;
    qint64 FLimit;
    TState FState = TState::Text;
    QByteArray FMarkup;       // the start of a markup, until its kind is known
    QByteArray FWindow;       // the last bytes of a comment, CDATA or instruction
    char FQuote = 0;
    int FBrackets = 0;        // of a document type's internal subset
    int FAttributes = 0;
    TState FAfterReference = TState::Text;
    QByteArray FName;         // of the reference being read
    QHash<QByteArray, qint64> FReferences;
    QHash<QByteArray, qint64> FSizes;   // expanded size of each declared entity
    TAttributeFilter FKeep;
    QByteArray FHeld;         // bytes passed to Scan and not yet handed on
    qsizetype FHeldBase = 0;  // where the bytes Scan sees begin in FHeld
    qsizetype FMarkupStart = 0;   // of the last markup, in FHeld
    struct TElement
    {
        qsizetype Begin, End;   // in FHeld
        int Attributes;
    };
    std::vector<TElement> FToReduce;
    qint64 FNameComparisons = 0;

    void EndReference();
    void EndTag(qsizetype end);
    QByteArray Reduced(QByteArrayView tag, int attributes);
    QString Named(const QString& message) const;
};

// The bytes of an XML file as Qt's reader takes them, checked by the guard:
// UTF-16 and UTF-32 files, and files in a code page the reader lacks,
// become UTF-8 (the declaration then says so).
QByteArray XmlGuardedBytes(const QByteArray& bytes, const QString& fileName);

// True for the start of a file in UTF-16 or UTF-32.
bool IsWideXml(const QByteArray& head);
