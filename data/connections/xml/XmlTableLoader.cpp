#include "data/connections/xml/XmlTableLoader.h"

#include "data/connections/xml/ConnectionXML.h"
#include "data/connections/xml/XmlDom.h"
#include "engine/textdata/DateMasks.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/Field.h"
#include "platform/values/FormatSettings.h"

#include <QLocale>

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

private:
    const TXmlTable& FTable;
    TvxTxtDataset& FDataset;
    // The first float or currency text of a load decides whether the
    // file writes the system's thousand separator as its decimal point.
    bool FFloatModeSet = false;
    bool FThousandAsDecimal = false;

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

    void FillField(const QString& name, const QString& text)
    {
        TField* field = FDataset.FindField(name);
        if (!field)
            return;
        const TTxtField* definition = FDataset.TxtFields()->FindField(name);
        switch (definition ? definition->DataType() : tdtString) {
        case tdtDate:
            if (FTable.DateFormat().isEmpty())
                field->SetAsString(text);
            else if (text.trimmed().isEmpty())
                field->Clear();
            else
                field->SetAsVariant(Variant::fromDate(StrToDateByMask(text, FTable.DateFormat())));
            break;
        case tdtTime:
            if (FTable.TimeFormat().isEmpty())
                field->SetAsString(text);
            else if (text.trimmed().isEmpty())
                field->Clear();
            else
                field->SetAsVariant(Variant::fromDate(StrToTimeByMask(text, FTable.TimeFormat())));
            break;
        case tdtFloat:
        case tdtCurrency: FillNumber(*field, text); break;
        default: field->SetAsString(text); break;
        }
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

} // namespace

std::unique_ptr<TvxTxtDataset> LoadXmlTable(const TXmlTable& table, const QString& filePath, TComponent* owner)
{
    TXmlDomDocument document;
    document.LoadFromFile(filePath);
    return LoadXmlTable(table, document, filePath, owner);
}

std::unique_ptr<TvxTxtDataset> LoadXmlTable(const TXmlTable& table, const TXmlDomDocument& document,
                                            const QString& fileName, TComponent* owner)
{
    auto dataset = std::make_unique<TvxTxtDataset>(owner);
    dataset->SetIsMemory(true);
    dataset->SetTxtFields(table.Fields());
    // The records live only as text here: numbers keep their digits.
    dataset->SetFloatFormat(QStringLiteral("0.###############"));
    dataset->SetCurrencyFormat(QStringLiteral("0.####"));
    dataset->Open();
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
