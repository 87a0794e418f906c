/*
 * Loads the records of an XML table, either by streaming a file's bytes through Qt's stream reader
 * or by walking a document tree that is already built. Both paths drive a record sink: one posts
 * each record into an in-memory dataset, the other hands each record as a row of values to a
 * handler. The stream loader first searches the table's root path, skipping every other subtree,
 * then turns each child of the root into one record, keeping a frame per open element inside it.
 * StreamFile decides whether the file reaches the reader in chunks through the guard or whole,
 * after conversion to UTF-8.
 */
#include "data/connections/xml/XmlTableLoader.h"

#include "data/connections/xml/ConnectionXML.h"
#include "data/connections/xml/XmlDom.h"
#include "data/connections/xml/XmlFieldValues.h"
#include "engine/textdata/DateMasks.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/Field.h"
#include "platform/values/FormatSettings.h"

#include "data/connections/xml/XmlInputGuard.h"
#include "engine/base/XmlText.h"
#include "engine/textdata/TxtLines.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

// Where the records of a load go, value by value.
class TXmlRecordSink
{
public:
    virtual ~TXmlRecordSink() = default;
    // Each record is opened by BeginRecord and closed by EndRecord, with any number of Fill calls
    // between; both loaders keep that order.
    virtual void BeginRecord() = 0;
    // The node's text for the field of Column; a later one replaces it.
    virtual void Fill(int column, const QString& text) = 0;
    virtual void EndRecord() = 0;
};

// Records into a table's dataset: each value through its field, which
// converts it as the dataset converts what is assigned to it.
class TXmlDatasetSink : public TXmlRecordSink
{
public:
    // Both references are held, so the values and the dataset must outlive the sink.
    TXmlDatasetSink(TXmlFieldValues& values, TvxTxtDataset& dataset) : FValues(values), FDataset(dataset) {}
    void BeginRecord() override { FDataset.Append(); }
    void Fill(int column, const QString& text) override
    {
        // A column with no field in the dataset is dropped here.
        if (column < FDataset.FieldCount())
            FDataset.Fields()[column]->SetAsVariant(FValues.NodeValue(column, text));
    }
    void EndRecord() override { FDataset.Post(); }

private:
    TXmlFieldValues& FValues;
    TvxTxtDataset& FDataset;
};

// Records as rows of the values the table's dataset would read.
class TXmlRowSink : public TXmlRecordSink
{
public:
    // The row is sized once to the column count and reused for every record.
    TXmlRowSink(TXmlFieldValues& values, const TXmlRowHandler& handler)
        : FValues(values), FHandler(handler), FRow(size_t(values.ColumnCount()))
    {
    }
    void BeginRecord() override
    {
        // Every column is reset to its empty value, so a field a record lacks does not keep the
        // previous record's value.
        for (int i = 0; i < FValues.ColumnCount(); ++i)
            FRow[size_t(i)] = FValues.EmptyValue(i);
    }
    void Fill(int column, const QString& text) override
    {
        FRow[size_t(column)] = FValues.StoredValue(column, FValues.NodeValue(column, text));
    }
    // The handler gets the row that the next BeginRecord overwrites.
    void EndRecord() override { FHandler(FRow); }

private:
    TXmlFieldValues& FValues;
    const TXmlRowHandler& FHandler;
    std::vector<Variant> FRow;
};

// Fills records from a document's nodes.
class TXmlNodeFiller
{
public:
    TXmlNodeFiller(const TXmlTable& table, TXmlFieldValues& values, TXmlRecordSink& sink)
        : FTable(table), FValues(values), FSink(sink)
    {
    }

    // The record element's own attributes are filled before anything inside it.
    void FillRecord(const TXmlDomNode& record)
    {
        if (FTable.AttributesAsFields())
            FillAttributes(record);
        WalkChildren(record);
    }

private:
    const TXmlTable& FTable;
    TXmlFieldValues& FValues;
    TXmlRecordSink& FSink;

    // Names that map to no column (ColumnOf below zero) are ignored.
    void Fill(const QString& name, const QString& text)
    {
        const int column = FValues.ColumnOf(name);
        if (column >= 0)
            FSink.Fill(column, text);
    }

    void FillAttributes(const TXmlDomNode& node)
    {
        for (const TXmlDomNode* a = node.FirstAttribute(); a; a = a->NextSibling())
            Fill(a->NodeName(), a->NodeValue());
    }

    // Only element children count. Because a child's attributes are filled before its text, its
    // text replaces an attribute of the same name that maps to the same column. An element that is
    // not a text element is descended into only when nodes are expanded; otherwise only its
    // attributes count.
    void WalkChildren(const TXmlDomNode& node)
    {
        for (const TXmlDomNode* child = node.FirstChild(); child; child = child->NextSibling()) {
            if (child->NodeType() != ntElement)
                continue;
            if (FTable.AttributesAsFields())
                FillAttributes(*child);
            if (child->IsTextElement())
                Fill(child->NodeName(), child->Text());
            else if (FTable.ExpandNodeAsFields())
                WalkChildren(*child);
        }
    }
};

// An empty string counts as blank. Blank text is dropped both in a field's text and among the
// root's children.
bool IsBlank(QStringView s)
{
    for (const QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

// Reads a table's records from the reader's tokens, record by record,
// keeping only the element path it is in: the same records as the
// document tree gives (see the loader over a document below).
class TXmlStreamLoader
{
public:
    TXmlStreamLoader(const TXmlTable& table, TXmlFieldValues& values, TXmlRecordSink& sink, const QString& fileName,
                     qint64 fileSize)
        : FTable(table), FValues(values), FSink(sink), FFileName(fileName), FGuard(fileName, fileSize),
          FRecordName(table.RecordName()), FAttributesAsFields(table.AttributesAsFields()),
          FExpand(table.ExpandNodeAsFields())
    {
        // The root must be an absolute path: "/data/rows" gives the parts ["data", "rows"]. Any
        // other path starts in the Finished phase, so every element is skipped and Run throws
        // "Root node not found".
        if (table.Root().startsWith(u'/'))
            FParts = table.Root().mid(1).split(u'/');
        else
            FPhase = TPhase::Finished;
        // Of an element of very many attributes the reader needs only those that fill fields.
        FGuard.SetAttributeFilter([this](QByteArrayView name) {
            // The lambda uses this object's members, and the guard is itself a member, so the
            // filter never outlives them. Only names that fill a column survive, and only when
            // attributes are fields.
            return FAttributesAsFields && FValues.ColumnOf(QString::fromUtf8(name)) >= 0;
        });
    }

    // Input is pulled only when the reader reports a premature end. An empty chunk from nextChunk
    // means the input is over.
    void Run(const std::function<QByteArray()>& nextChunk)
    {
        QXmlStreamReader reader;
        reader.setNamespaceProcessing(false);
        // This is the reader's own bound on entity expansion, alongside the guard's check against
        // the declared entities.
        reader.setEntityExpansionLimit(TXmlDomDocument::MaxEntityExpansion);
        FReader = &reader;
        bool more = true;
        for (;;) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::Invalid) {
                if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && more) {
                    // The guard may hold a whole chunk back (an element not ended yet).
                    QByteArray ready;
                    // Pass may return nothing while an element is still open, so chunks are read
                    // until bytes are ready or the input ends.
                    while (ready.isEmpty()) {
                        const QByteArray chunk = nextChunk();
                        // At the end of input, whatever the guard still holds is flushed, and the
                        // loop stops even if that is empty.
                        ready = chunk.isEmpty() ? FGuard.Flush() : FGuard.Pass(chunk);
                        if (chunk.isEmpty())
                            break;
                    }
                    if (!ready.isEmpty()) {
                        reader.addData(ready);
                        continue;
                    }
                    // A later premature end is not retried. If it comes after the root element has
                    // closed, the load ends normally; otherwise it falls through to Fail.
                    more = false;
                    // Only comments or instructions may follow the root.
                    if (FRootElementClosed)
                        break;
                }
                // Any other error, or input ending inside the root, throws with the reader's
                // message and position.
                Fail(reader.errorString());
            }
            if (token == QXmlStreamReader::EndDocument)
                break;
            Handle(token);
        }
        if (!FSawElement)
            Fail(QStringLiteral("The document has no root element"));
        // A missing root throws a plain Exception, not EXmlDomError.
        if (!FRootFound)
            throw Exception(QStringLiteral("Root node %1 not found in %2.").arg(FTable.Root(), FFileName));
    }

private:
    enum class TPhase { Searching, InRoot, Finished };
    // There is one frame per open element inside a record, with the record's frame at the bottom.
    struct TFrame
    {
        int Column = -1;   // of the field the element's text fills
        QString Text;
        QString Pending;   // character data since the last other token
        // IsText stays true until a child element, comment or instruction appears inside the
        // element.
        bool IsText = true;
        bool IsRecord = false;
    };
    const TXmlTable& FTable;
    TXmlFieldValues& FValues;
    TXmlRecordSink& FSink;
    QString FFileName;
    TXmlInputGuard FGuard;
    QString FRecordName;
    bool FAttributesAsFields;
    bool FExpand;
    QStringList FParts;
    QXmlStreamReader* FReader = nullptr;
    TPhase FPhase = TPhase::Searching;
    int FDepth = 0;       // elements open
    int FChain = 0;       // path parts matched by open elements
    // Zero means no subtree is being skipped. While skipping, only element depth is tracked.
    int FSkipping = 0;    // elements open inside a subtree that is skipped
    bool FSawElement = false;
    bool FRootFound = false;
    bool FRootElementClosed = false;
    QString FRootText;    // character data among the root's children
    std::vector<TFrame> FFrames;

    // FReader points at Run's local reader, so Fail is only usable while Run is running.
    [[noreturn]] void Fail(const QString& message) const
    {
        throw EXmlDomError(FFileName + QStringLiteral(": ") + message
                           + QStringLiteral(" (line %1, column %2)").arg(FReader->lineNumber()).arg(FReader->columnNumber()));
    }

    // A root child that is not a record still yields a record, with no values.
    void EmptyRecord()
    {
        FSink.BeginRecord();
        FSink.EndRecord();
    }

    // Consecutive character tokens among the root's children are collected as one node. If that
    // node is not blank, it counts as one empty record.
    void FlushRootText()
    {
        if (!FRootText.isEmpty() && !IsBlank(FRootText))
            EmptyRecord();
        FRootText.clear();
    }

    // Whitespace-only runs are dropped and other runs are kept whole. For example, "x " then CDATA
    // "y" gives "x y", while "  " then CDATA "y" gives "y".
    static void FlushPending(TFrame& frame)
    {
        if (!frame.Pending.isEmpty() && !IsBlank(frame.Pending))
            frame.Text += frame.Pending;
        frame.Pending.clear();
    }

    void FillAttributes()
    {
        const QXmlStreamAttributes attributes = FReader->attributes();
        for (const QXmlStreamAttribute& a : attributes) {
            const int column = FValues.ColumnOf(a.qualifiedName());
            if (column >= 0)
                FSink.Fill(column, a.value().toString());
        }
    }

    // A node other than an element met where the path is searched: the
    // first node of the name ends the search (it has no children).
    void SearchNode(const QString& name)
    {
        // The search can end only at a direct child of the last matched element while parts
        // remain.
        if (FPhase != TPhase::Searching || FChain >= FParts.size() || FDepth != FChain)
            return;
        if (name.compare(FParts[FChain], Qt::CaseInsensitive) != 0)
            return;
        // A match on the last part marks the root as found, but since the phase becomes Finished,
        // no records load. For example, the path "/xml" matches the XML declaration.
        FRootFound = FChain + 1 == FParts.size();
        FPhase = TPhase::Finished;
    }

    void Handle(QXmlStreamReader::TokenType token)
    {
        switch (token) {
        case QXmlStreamReader::StartDocument:
            // The version is set only when the document has an XML declaration, which is then
            // searched as a node named "xml".
            if (!FReader->documentVersion().isEmpty())
                SearchNode(QStringLiteral("xml"));
            return;
        // The guard then weighs the references already scanned against the declared entity sizes
        // and raises if they exceed its limit.
        case QXmlStreamReader::DTD: FGuard.SetEntities(FReader->entityDeclarations()); return;
        case QXmlStreamReader::EntityReference:
            // Declared outside the file (an external DTD): never loaded.
            Fail(QStringLiteral("Entity '%1' is not declared in the file").arg(FReader->name().toString()));
        case QXmlStreamReader::StartElement:
            // Depth counts every element, skipped ones included, so the nesting bound holds
            // everywhere.
            if (++FDepth > TXmlDomDocument::MaxDepth)
                Fail(QStringLiteral("Elements are nested more than %1 deep").arg(TXmlDomDocument::MaxDepth));
            FSawElement = true;
            if (FSkipping > 0) {
                ++FSkipping;
                return;
            }
            StartElement();
            return;
        case QXmlStreamReader::EndElement:
            // Depth is lowered before EndElement runs, so it sees the depth after the element has
            // closed.
            --FDepth;
            if (FSkipping > 0) {
                --FSkipping;
                return;
            }
            EndElement();
            if (FDepth == 0)
                FRootElementClosed = true;
            return;
        case QXmlStreamReader::Characters:
            // Character data outside the document element is ignored.
            if (FSkipping > 0 || FDepth == 0)
                return;
            Characters();
            return;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            if (FSkipping > 0)
                return;
            // Comments are searched as "#comment" and instructions under their target name.
            OtherNode(token == QXmlStreamReader::Comment ? QStringLiteral("#comment")
                                                         : FReader->processingInstructionTarget().toString());
            return;
        default: return;
        }
    }

    void StartElement()
    {
        if (FPhase == TPhase::Searching) {
            // Only the path's elements are entered; any other subtree is passed by.
            if (FDepth - 1 == FChain && FReader->qualifiedName().compare(FParts[FChain], Qt::CaseInsensitive) == 0) {
                if (++FChain == FParts.size()) {
                    FRootFound = true;
                    FPhase = TPhase::InRoot;
                }
            } else {
                FSkipping = 1;
            }
            return;
        }
        // Once the root has closed or the search has ended, every further element is skipped.
        if (FPhase == TPhase::Finished) {
            FSkipping = 1;
            return;
        }
        if (FFrames.empty()) {
            // A child of the root: a record, or an empty one.
            FlushRootText();
            // Record names compare without regard to case. Any other child of the root gives an
            // empty record and is skipped.
            if (FReader->qualifiedName().compare(FRecordName, Qt::CaseInsensitive) != 0) {
                EmptyRecord();
                FSkipping = 1;
                return;
            }
            // The record's frame is never a text element, so text directly inside a record fills
            // nothing.
            FSink.BeginRecord();
            if (FAttributesAsFields)
                FillAttributes();
            TFrame record;
            record.IsRecord = true;
            record.IsText = false;
            FFrames.push_back(std::move(record));
            return;
        }
        TFrame& parent = FFrames.back();
        // An element with an element inside is no text element; its
        // children are walked when it is the record or nodes are expanded.
        parent.IsText = false;
        parent.Pending.clear();
        // A grandchild is skipped unless nodes are expanded, but its parent has already been
        // marked as no text element, so the parent still gives no value.
        if (!parent.IsRecord && !FExpand) {
            FSkipping = 1;
            return;
        }
        if (FAttributesAsFields)
            FillAttributes();
        TFrame child;
        // The frame is pushed even without a column (-1), so that nesting stays matched with
        // EndElement.
        child.Column = FValues.ColumnOf(FReader->qualifiedName());
        FFrames.push_back(std::move(child));
    }

    void EndElement()
    {
        if (FPhase == TPhase::Searching) {
            // The path's element closed before the rest of the path was found.
            if (FDepth < FChain)
                FPhase = TPhase::Finished;
            return;
        }
        if (FPhase != TPhase::InRoot)
            return;
        // In the InRoot phase, with no frames left, only the root itself can close, because
        // skipped children never reach this point.
        if (FFrames.empty()) {
            // The root itself.
            FlushRootText();
            FPhase = TPhase::Finished;
            return;
        }
        TFrame frame = std::move(FFrames.back());
        FFrames.pop_back();
        if (frame.IsRecord) {
            FSink.EndRecord();
            return;
        }
        // Text fills its field at the element's end, after the element's attributes, so the text
        // replaces an attribute of the same column.
        if (frame.IsText && frame.Column >= 0) {
            FlushPending(frame);
            FSink.Fill(frame.Column, frame.Text);
        }
    }

    void Characters()
    {
        if (FPhase == TPhase::Searching) {
            // Text among the path's elements is a node named "#text" (or a CDATA section).
            if (FReader->isCDATA())
                SearchNode(QStringLiteral("#cdata-section"));
            else if (!IsBlank(FReader->text()))
                SearchNode(QStringLiteral("#text"));
            return;
        }
        if (FPhase != TPhase::InRoot)
            return;
        // Plain text among the root's children waits for the next node. A CDATA section first ends
        // that text, then counts as one empty record of its own.
        if (FFrames.empty()) {
            if (FReader->isCDATA()) {
                FlushRootText();
                EmptyRecord();
            } else {
                FRootText += FReader->text();
            }
            return;
        }
        TFrame& frame = FFrames.back();
        // Only the text of a field is kept.
        if (!frame.IsText || frame.Column < 0)
            return;
        // CDATA is kept even when blank, while plain text waits in Pending until it is known not
        // to be blank.
        if (FReader->isCDATA()) {
            FlushPending(frame);
            frame.Text += FReader->text();
        } else {
            frame.Pending += FReader->text();
        }
    }

    // Among the root's children, this node counts as an empty record. Inside a field, it makes the
    // element non-text: "<name>Ann<!-- c --></name>" gives no value.
    void OtherNode(const QString& name)
    {
        if (FPhase == TPhase::Searching) {
            SearchNode(name);
            return;
        }
        if (FPhase != TPhase::InRoot)
            return;
        if (FFrames.empty()) {
            FlushRootText();
            EmptyRecord();
            return;
        }
        TFrame& frame = FFrames.back();
        frame.IsText = false;
        frame.Pending.clear();
    }
};

// Chunks of a file handed to the reader.
constexpr qint64 ChunkSize = 1 << 20;

} // namespace

namespace {

// An open, empty, in-memory dataset for the table's records.
std::unique_ptr<TvxTxtDataset> NewXmlTableDataset(const TXmlTable& table, TComponent* owner)
{
    auto dataset = std::make_unique<TvxTxtDataset>(owner);
    dataset->SetIsMemory(true);
    // XML text is Unicode: the records keep every character.
    dataset->SetCodePage(65001);
    dataset->SetTxtFields(table.Fields());
    // The dataset reads the assigned text with these formats.
    dataset->SetFloatFormat(TXmlTextFormats::Float);
    dataset->SetCurrencyFormat(TXmlTextFormats::Currency);
    dataset->SetDateFormat(TXmlTextFormats::Date);
    dataset->SetTimeFormat(TXmlTextFormats::Time);
    dataset->SetBoolTrue(TXmlTextFormats::BoolTrue);
    dataset->SetBoolFalse(TXmlTextFormats::BoolFalse);
    // The dataset is opened empty, before any record is appended.
    dataset->Open();
    return dataset;
}

// The whole buffer is given as one chunk, then an empty one to mark the end. The guard's limit
// comes from the buffer's size.
void StreamBytes(const TXmlTable& table, const QByteArray& bytes, const QString& fileName, TXmlFieldValues& values,
                 TXmlRecordSink& sink)
{
    TXmlStreamLoader loader(table, values, sink, fileName, bytes.size());
    bool given = false;
    loader.Run([&] {
        if (given)
            return QByteArray();
        given = true;
        return bytes;
    });
}

void StreamFile(const TXmlTable& table, const QString& filePath, TXmlFieldValues& values, TXmlRecordSink& sink)
{
    QFile file;
    qint64 size = 0;
    {
        // Only a regular file of bounded size, opened without waiting on a pipe.
        if (!QFileInfo::exists(filePath))
            throw EXmlDomError(QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(filePath));
        try {
            // The size check's own error is rethrown as EXmlDomError, so callers meet one
            // exception type.
            size = CheckDataFile(filePath, MaxXmlFileSize);
        } catch (const ETxtLinesError& e) {
            throw EXmlDomError(e.Message());
        }
        file.setFileName(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw EXmlDomError(QStringLiteral("Cannot open file \"%1\". %2").arg(filePath, file.errorString()));
        // Peeking does not consume bytes, so streaming later starts at the first byte of the file.
        const QByteArray head = file.peek(256);
        const QString encoding = DeclaredXmlEncoding(head);
        // The bytes can go to the reader as they are when no encoding is declared or Qt has a
        // decoder for the declared one.
        const bool readerDecodes =
            encoding.isEmpty() || QStringDecoder(encoding.toLatin1().constData()).isValid();
        // In this case, the guard's limit comes from the size of the converted text rather than
        // the file's size.
        if (!readerDecodes || IsWideXml(head)) {
            // A code page or a wide encoding: the whole text as UTF-8.
            const QByteArray bytes = ReadWholeFile(file);
            QByteArray ready;
            try {
                ready = XmlGuardedBytes(bytes, filePath);
            } catch (const EXmlDomError&) {
                // Guard errors pass on unchanged, while other exceptions gain the file's path as a
                // prefix.
                throw;
            } catch (const Exception& e) {
                throw EXmlDomError(filePath + QStringLiteral(": ") + e.Message());
            }
            StreamBytes(table, ready, filePath, values, sink);
            return;
        }
    }
    TXmlStreamLoader loader(table, values, sink, filePath, size);
    loader.Run([&file] {
        QByteArray chunk = file.read(ChunkSize);
        // Each chunk is checked for a read error, so an empty chunk without one means the end of
        // the file.
        if (file.error() != QFileDevice::NoError)
            throw EXmlDomError(QStringLiteral("Cannot read file \"%1\". %2").arg(file.fileName(), file.errorString()));
        return chunk;
    });
}

} // namespace

// Records go straight to the handler as rows, with no dataset built.
void StreamXmlTable(const TXmlTable& table, const QString& filePath, const TXmlRowHandler& row)
{
    TXmlFieldValues values(table);
    TXmlRowSink sink(values, row);
    StreamFile(table, filePath, values, sink);
}

void StreamXmlBytes(const TXmlTable& table, const QByteArray& bytes, const QString& fileName, const TXmlRowHandler& row)
{
    TXmlFieldValues values(table);
    TXmlRowSink sink(values, row);
    StreamBytes(table, bytes, fileName, values, sink);
}

std::unique_ptr<TvxTxtDataset> LoadXmlTable(const TXmlTable& table, const QString& filePath, TComponent* owner)
{
    std::unique_ptr<TvxTxtDataset> dataset = NewXmlTableDataset(table, owner);
    TXmlFieldValues values(table);
    TXmlDatasetSink sink(values, *dataset);
    StreamFile(table, filePath, values, sink);
    // The returned dataset is positioned on its first record.
    dataset->First();
    return dataset;
}

std::unique_ptr<TvxTxtDataset> LoadXmlTable(const TXmlTable& table, const TXmlDomDocument& document,
                                            const QString& fileName, TComponent* owner)
{
    std::unique_ptr<TvxTxtDataset> dataset = NewXmlTableDataset(table, owner);
    // A path that finds no node throws the same message as the stream loader.
    const TXmlDomNode* root = FindNodeByPath(document.Document(), table.Root());
    if (!root)
        throw Exception(QStringLiteral("Root node %1 not found in %2.").arg(table.Root(), fileName));
    const QString recordName = table.RecordName();
    TXmlFieldValues values(table);
    TXmlDatasetSink sink(values, *dataset);
    TXmlNodeFiller filler(table, values, sink);
    // Every child node of the root yields a record, which stays empty unless the child is an
    // element named as the record, compared without regard to case.
    for (const TXmlDomNode* child = root->FirstChild(); child; child = child->NextSibling()) {
        sink.BeginRecord();
        if (child->NodeType() == ntElement && child->NodeName().compare(recordName, Qt::CaseInsensitive) == 0)
            filler.FillRecord(*child);
        sink.EndRecord();
    }
    return dataset;
}
