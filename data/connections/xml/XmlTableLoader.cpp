#include "data/connections/xml/XmlTableLoader.h"

#include "data/connections/xml/ConnectionXML.h"
#include "data/connections/xml/XmlDom.h"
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

// Fills the records of one load.
class TXmlRecordFiller
{
public:
    TXmlRecordFiller(const TXmlTable& table, TvxTxtDataset& dataset) : FTable(table), FDataset(dataset) {}

    void FillRecord(const TXmlDomNode& record)
    {
        if (FTable.AttributesAsFields())
            FillAttributes(record);
        WalkChildren(record);
    }

    void FillField(const QString& name, const QString& text)
    {
        const TNamedField& named = FindCachedField(name);
        TField* field = named.Field;
        if (!field)
            return;
        switch (named.Type) {
        case tdtDate: FillMasked(*field, text, FTable.DateFormat(), StrToDateByMask); break;
        case tdtTime: FillMasked(*field, text, FTable.TimeFormat(), StrToTimeByMask); break;
        case tdtFloat:
        case tdtCurrency: FillNumber(*field, text); break;
        default: field->SetAsString(text); break;
        }
    }

private:
    const TXmlTable& FTable;
    TvxTxtDataset& FDataset;
    // The first float or currency text of a load decides whether the
    // file writes the system's thousand separator as its decimal point.
    bool FFloatModeSet = false;
    bool FThousandAsDecimal = false;
    // Field of each node name met (names repeat in every record).
    struct TNamedField
    {
        TField* Field;
        TTxtDataType Type;
    };
    QHash<QString, TNamedField> FFieldsByName;

    const TNamedField& FindCachedField(const QString& name)
    {
        const auto it = FFieldsByName.constFind(name);
        if (it != FFieldsByName.constEnd())
            return *it;
        const TTxtField* definition = FDataset.TxtFields()->FindField(name);
        return *FFieldsByName.insert(name, {FDataset.FindField(name), definition ? definition->DataType() : tdtString});
    }

    void FillAttributes(const TXmlDomNode& node)
    {
        for (const TXmlDomNode* a = node.FirstAttribute(); a; a = a->NextSibling())
            FillField(a->NodeName(), a->NodeValue());
    }

    void WalkChildren(const TXmlDomNode& node)
    {
        for (const TXmlDomNode* child = node.FirstChild(); child; child = child->NextSibling()) {
            if (child->NodeType() != ntElement)
                continue;
            if (FTable.AttributesAsFields())
                FillAttributes(*child);
            if (child->IsTextElement())
                FillField(child->NodeName(), child->Text());
            else if (FTable.ExpandNodeAsFields())
                WalkChildren(*child);
        }
    }

    // A date or time read by the table's mask; without a mask the text as written.
    template <typename Parse>
    static void FillMasked(TField& field, const QString& text, const QString& mask, Parse parse)
    {
        if (mask.isEmpty())
            field.SetAsString(text);
        else if (text.trimmed().isEmpty())
            field.Clear();
        else
            field.SetAsVariant(Variant::fromDate(parse(text, mask)));
    }

    void FillNumber(TField& field, const QString& text)
    {
        const QChar thousand = FTable.ThousandSeparator();
        const QChar decimal = FTable.DecimalSeparator();
        if (!thousand.isNull() && !decimal.isNull()) {
            // The number as the table's separators write it.
            QString plain = text.trimmed();
            if (plain.isEmpty()) {
                field.Clear();
                return;
            }
            if (thousand != decimal)
                plain.remove(thousand);
            plain.replace(decimal, u'.');
            bool ok = false;
            const double value = QLocale::c().toDouble(plain, &ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid number in field %2.").arg(text, field.FieldName()));
            field.SetAsVariant(Variant(value));
            return;
        }
        const QChar systemDecimal = FormatSettings().DecimalSeparator;
        const QChar systemThousand = FormatSettings().ThousandSeparator;
        if (!FFloatModeSet) {
            FFloatModeSet = true;
            FThousandAsDecimal = !text.contains(systemDecimal) && text.contains(systemThousand);
        }
        QString value = text;
        if (FThousandAsDecimal) {
            const qsizetype at = value.indexOf(systemThousand);
            if (at >= 0)
                value[at] = systemDecimal;
        }
        field.SetAsString(value);
    }
};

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
    TXmlStreamLoader(const TXmlTable& table, TvxTxtDataset& dataset, const QString& fileName, qint64 fileSize)
        : FTable(table), FDataset(dataset), FFiller(table, dataset), FFileName(fileName), FGuard(fileName, fileSize),
          FRecordName(table.RecordName()), FAttributesAsFields(table.AttributesAsFields()),
          FExpand(table.ExpandNodeAsFields())
    {
        if (table.Root().startsWith(u'/'))
            FParts = table.Root().mid(1).split(u'/');
        else
            FPhase = TPhase::Finished;
    }

    void Run(const std::function<QByteArray()>& nextChunk, int batchSize, const std::function<void()>& batch)
    {
        QXmlStreamReader reader;
        reader.setNamespaceProcessing(false);
        reader.setEntityExpansionLimit(TXmlDomDocument::MaxEntityExpansion);
        FReader = &reader;
        bool more = true;
        for (;;) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::Invalid) {
                if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && more) {
                    const QByteArray chunk = nextChunk();
                    if (!chunk.isEmpty()) {
                        FGuard.Scan(chunk);
                        reader.addData(chunk);
                        continue;
                    }
                    more = false;
                    // Only comments or instructions may follow the root.
                    if (FRootElementClosed)
                        break;
                }
                Fail(reader.errorString());
            }
            if (token == QXmlStreamReader::EndDocument)
                break;
            Handle(token);
            // Only between records: a record being filled stays where it is.
            if (batchSize > 0 && FFrames.empty() && FDataset.LineCount() >= batchSize && batch)
                batch();
        }
        if (!FSawElement)
            Fail(QStringLiteral("The document has no root element"));
        if (!FRootFound)
            throw Exception(QStringLiteral("Root node %1 not found in %2.").arg(FTable.Root(), FFileName));
        if (batch)
            batch();
    }

private:
    enum class TPhase { Searching, InRoot, Finished };
    struct TFrame
    {
        QString Name;
        QString Text;
        QString Pending;   // character data since the last other token
        bool IsText = true;
        bool IsRecord = false;
    };
    const TXmlTable& FTable;
    TvxTxtDataset& FDataset;
    TXmlRecordFiller FFiller;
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
    int FSkipping = 0;    // elements open inside a subtree that is skipped
    bool FSawElement = false;
    bool FRootFound = false;
    bool FRootElementClosed = false;
    QString FRootText;    // character data among the root's children
    std::vector<TFrame> FFrames;

    [[noreturn]] void Fail(const QString& message) const
    {
        throw EXmlDomError(FFileName + QStringLiteral(": ") + message
                           + QStringLiteral(" (line %1, column %2)").arg(FReader->lineNumber()).arg(FReader->columnNumber()));
    }

    void EmptyRecord()
    {
        FDataset.Append();
        FDataset.Post();
    }

    void FlushRootText()
    {
        if (!FRootText.isEmpty() && !IsBlank(FRootText))
            EmptyRecord();
        FRootText.clear();
    }

    static void FlushPending(TFrame& frame)
    {
        if (!frame.Pending.isEmpty() && !IsBlank(frame.Pending))
            frame.Text += frame.Pending;
        frame.Pending.clear();
    }

    void FillAttributes()
    {
        const QXmlStreamAttributes attributes = FReader->attributes();
        for (const QXmlStreamAttribute& a : attributes)
            FFiller.FillField(a.qualifiedName().toString(), a.value().toString());
    }

    // A node other than an element met where the path is searched: the
    // first node of the name ends the search (it has no children).
    void SearchNode(const QString& name)
    {
        if (FPhase != TPhase::Searching || FChain >= FParts.size() || FDepth != FChain)
            return;
        if (name.compare(FParts[FChain], Qt::CaseInsensitive) != 0)
            return;
        FRootFound = FChain + 1 == FParts.size();
        FPhase = TPhase::Finished;
    }

    void Handle(QXmlStreamReader::TokenType token)
    {
        switch (token) {
        case QXmlStreamReader::StartDocument:
            if (!FReader->documentVersion().isEmpty())
                SearchNode(QStringLiteral("xml"));
            return;
        case QXmlStreamReader::DTD: FGuard.SetEntities(FReader->entityDeclarations()); return;
        case QXmlStreamReader::EntityReference:
            // Declared outside the file (an external DTD): never loaded.
            Fail(QStringLiteral("Entity '%1' is not declared in the file").arg(FReader->name().toString()));
        case QXmlStreamReader::StartElement:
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
            if (FSkipping > 0 || FDepth == 0)
                return;
            Characters();
            return;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            if (FSkipping > 0)
                return;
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
        if (FPhase == TPhase::Finished) {
            FSkipping = 1;
            return;
        }
        if (FFrames.empty()) {
            // A child of the root: a record, or an empty one.
            FlushRootText();
            if (FReader->qualifiedName().compare(FRecordName, Qt::CaseInsensitive) != 0) {
                EmptyRecord();
                FSkipping = 1;
                return;
            }
            FDataset.Append();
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
        if (!parent.IsRecord && !FExpand) {
            FSkipping = 1;
            return;
        }
        if (FAttributesAsFields)
            FillAttributes();
        TFrame child;
        child.Name = FReader->qualifiedName().toString();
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
        if (FFrames.empty()) {
            // The root itself.
            FlushRootText();
            FPhase = TPhase::Finished;
            return;
        }
        TFrame frame = std::move(FFrames.back());
        FFrames.pop_back();
        if (frame.IsRecord) {
            FDataset.Post();
            return;
        }
        if (frame.IsText) {
            FlushPending(frame);
            FFiller.FillField(frame.Name, frame.Text);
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
        if (!frame.IsText)
            return;
        if (FReader->isCDATA()) {
            FlushPending(frame);
            frame.Text += FReader->text();
        } else {
            frame.Pending += FReader->text();
        }
    }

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

std::unique_ptr<TvxTxtDataset> NewXmlTableDataset(const TXmlTable& table, TComponent* owner)
{
    auto dataset = std::make_unique<TvxTxtDataset>(owner);
    dataset->SetIsMemory(true);
    // XML text is Unicode: the records keep every character.
    dataset->SetCodePage(65001);
    dataset->SetTxtFields(table.Fields());
    // The records live only as text here: numbers keep their digits.
    dataset->SetFloatFormat(QStringLiteral("0.###############"));
    dataset->SetCurrencyFormat(QStringLiteral("0.####"));
    dataset->Open();
    return dataset;
}

void StreamXmlTable(const TXmlTable& table, const QString& filePath, TvxTxtDataset& dataset, int batchSize,
                    const std::function<void()>& batch)
{
    QFile file;
    qint64 size = 0;
    {
        // Only a regular file of bounded size, opened without waiting on a pipe.
        if (!QFileInfo::exists(filePath))
            throw EXmlDomError(QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(filePath));
        try {
            size = CheckDataFile(filePath, MaxXmlFileSize);
        } catch (const ETxtLinesError& e) {
            throw EXmlDomError(e.Message());
        }
        file.setFileName(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw EXmlDomError(QStringLiteral("Cannot open file \"%1\". %2").arg(filePath, file.errorString()));
        const QByteArray head = file.peek(256);
        const QString encoding = DeclaredXmlEncoding(head);
        const bool readerDecodes =
            encoding.isEmpty() || QStringDecoder(encoding.toLatin1().constData()).isValid();
        if (!readerDecodes || IsWideXml(head)) {
            // A code page or a wide encoding: the whole text as UTF-8.
            const QByteArray bytes = ReadWholeFile(file);
            QByteArray ready;
            try {
                ready = XmlGuardedBytes(bytes, filePath);
            } catch (const EXmlDomError&) {
                throw;
            } catch (const Exception& e) {
                throw EXmlDomError(filePath + QStringLiteral(": ") + e.Message());
            }
            StreamXmlBytes(table, ready, filePath, dataset, batchSize, batch);
            return;
        }
    }
    TXmlStreamLoader loader(table, dataset, filePath, size);
    loader.Run(
        [&file] {
            QByteArray chunk = file.read(ChunkSize);
            if (file.error() != QFileDevice::NoError)
                throw EXmlDomError(QStringLiteral("Cannot read file \"%1\". %2").arg(file.fileName(), file.errorString()));
            return chunk;
        },
        batchSize, batch);
}

void StreamXmlBytes(const TXmlTable& table, const QByteArray& bytes, const QString& fileName, TvxTxtDataset& dataset,
                    int batchSize, const std::function<void()>& batch)
{
    TXmlStreamLoader loader(table, dataset, fileName, bytes.size());
    bool given = false;
    loader.Run(
        [&] {
            if (given)
                return QByteArray();
            given = true;
            return bytes;
        },
        batchSize, batch);
}

std::unique_ptr<TvxTxtDataset> LoadXmlTable(const TXmlTable& table, const QString& filePath, TComponent* owner)
{
    std::unique_ptr<TvxTxtDataset> dataset = NewXmlTableDataset(table, owner);
    StreamXmlTable(table, filePath, *dataset, 0, nullptr);
    dataset->First();
    return dataset;
}

std::unique_ptr<TvxTxtDataset> LoadXmlTable(const TXmlTable& table, const TXmlDomDocument& document,
                                            const QString& fileName, TComponent* owner)
{
    std::unique_ptr<TvxTxtDataset> dataset = NewXmlTableDataset(table, owner);
    const TXmlDomNode* root = FindNodeByPath(document.Document(), table.Root());
    if (!root)
        throw Exception(QStringLiteral("Root node %1 not found in %2.").arg(table.Root(), fileName));
    const QString recordName = table.RecordName();
    TXmlRecordFiller filler(table, *dataset);
    for (const TXmlDomNode* child = root->FirstChild(); child; child = child->NextSibling()) {
        dataset->Append();
        if (child->NodeType() == ntElement && child->NodeName().compare(recordName, Qt::CaseInsensitive) == 0)
            filler.FillRecord(*child);
        dataset->Post();
    }
    return dataset;
}
