#include "engine/datasets/DBDataset.h"

#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSet.h"
#include "platform/graphics/Graphics.h"
#include "platform/values/CodePage.h"

const ClassInfo& TvxrDBdataset::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxrDBdataset, TvxrDataset>(QStringLiteral("TvxrDBdataset"))
                                      .Object(QStringLiteral("Dataset"), &TvxrDBdataset::Dataset,
                                              &TvxrDBdataset::SetDataset, TDataSet::StaticClassInfo())
                                      .Build();
    return info;
}

TvxrDBdataset::TvxrDBdataset(TComponent* owner) : TvxrDataset(owner) {}

TvxrDBdataset::~TvxrDBdataset()
{
    Destroying();
    try {
        EndReport();
    } catch (...) {
    }
    Unwatch(FDataset);
    Unwatch(FBookmarkDataset);
    Unwatch(FDisabledDataset);
}

void TvxrDBdataset::Watch(TDataSet* dataSet)
{
    if (dataSet)
        dataSet->FreeNotification(this);
}

void TvxrDBdataset::Unwatch(TDataSet* dataSet)
{
    // Still watched through another link: keep the notification.
    if (!dataSet || dataSet == FDataset || dataSet == FBookmarkDataset || dataSet == FDisabledDataset)
        return;
    dataSet->RemoveFreeNotification(this);
}

void TvxrDBdataset::SetDataset(TDataSet* dataSet)
{
    if (dataSet == FDataset)
        return;
    TDataSet* old = FDataset;
    FDataset = dataSet;
    Unwatch(old);
    Watch(dataSet);
}

void TvxrDBdataset::Notification(TComponent* component, TOperation operation)
{
    TvxrDataset::Notification(component, operation);
    if (operation != opRemove)
        return;
    // A dataset that goes away leaves no link behind; later use reports
    // "<Name>: Dataset not assigned.".
    if (component == FDataset)
        FDataset = nullptr;
    if (component == FBookmarkDataset) {
        FBookmarkDataset = nullptr;
        FBookmark.clear();
    }
    if (component == FDisabledDataset)
        FDisabledDataset = nullptr;
}

TDataSet* TvxrDBdataset::CheckedDataset()
{
    TDataSet* d = GetDataset();
    if (!d)
        throw Exception(Name() + QStringLiteral(": Dataset not assigned."));
    return d;
}

void TvxrDBdataset::BeginReport()
{
    TDataSet* d = CheckedDataset();
    EndReport();   // a run that was not ended leaves nothing behind
    FBookmark = d->GetBookmark();
    FBookmarkDataset = d;
    Watch(d);
    d->DisableControls();
    FDisabledDataset = d;
}

void TvxrDBdataset::EndReport()
{
    if (FBookmarkDataset) {
        try {
            // Only the dataset the bookmark came from can go back to it.
            TDataSet* d = GetDataset();
            if (d == FBookmarkDataset && !FBookmark.isEmpty() && d->Active())
                d->GotoBookmark(FBookmark);
        } catch (...) {
        }
    }
    TDataSet* old = FBookmarkDataset;
    FBookmark.clear();
    FBookmarkDataset = nullptr;
    Unwatch(old);
    if (TDataSet* disabled = FDisabledDataset) {
        FDisabledDataset = nullptr;
        Unwatch(disabled);
        disabled->EnableControls();
    }
}

void TvxrDBdataset::DoFirst() { CheckedDataset()->First(); }
void TvxrDBdataset::DoLast() { CheckedDataset()->Last(); }
void TvxrDBdataset::DoNext() { CheckedDataset()->Next(); }
void TvxrDBdataset::DoPrior() { CheckedDataset()->Prior(); }
bool TvxrDBdataset::GetEof() { return CheckedDataset()->Eof(); }
bool TvxrDBdataset::GetBof() { return CheckedDataset()->Bof(); }

bool TvxrDBdataset::DoLocate(const QString& keyFields, std::vector<Variant> keyValues)
{
    TDataSet* d = CheckedDataset();
    if (keyValues.size() == 1)
        return d->Locate(keyFields, keyValues.front(), loCaseInsensitive);
    return d->Locate(keyFields, keyValues, loCaseInsensitive);
}

bool TvxrDBdataset::GetNullValue(const QString& fieldName)
{
    // An empty text counts as no value.
    return CheckedDataset()->FieldByName(fieldName)->AsString().isEmpty();
}

Variant TvxrDBdataset::GetValue(const QString& fieldName)
{
    TField* field = CheckedDataset()->FieldByName(fieldName);
    const Variant value = field->AsVariant();
    if (!value.isNull())
        return value;
    switch (field->DataType()) {
    case ftString: case ftMemo: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftWideMemo:
        return Variant(QString());
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftDate:
    case ftTime: case ftDateTime: case ftAutoInc: case ftLargeint:
        return Variant(0);
    case ftBoolean:
        return Variant(false);
    default:
        return value;
    }
}

QString TvxrDBdataset::GetDisplayText(const QString& fieldName, const QString& mask)
{
    return MaskedDisplayText(CheckedDataset()->FieldByName(fieldName), mask, false, false);
}

void TvxrDBdataset::GetPicture(TPicture* picture, const QString& fieldName)
{
    TDataSet* d = CheckedDataset();
    TField* field = d->FieldByName(fieldName);
    if (!dynamic_cast<TBlobField*>(field))
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    const QByteArray bytes = d->CreateBlobStream(field, bmRead)->readAll();
    const QString graphicClass = TPicture::DetectGraphicClass(bytes);
    // An unknown format leaves the picture as it is.
    if (!graphicClass.isEmpty() && picture)
        picture->SetGraphic(graphicClass, bytes);
}

void TvxrDBdataset::GetRTF(TStrings* lines, const QString& fieldName)
{
    TField* field = CheckedDataset()->FieldByName(fieldName);
    if (auto* memo = dynamic_cast<TMemoField*>(field)) {
        lines->SetText(memo->AsString());
    } else if (auto* blob = dynamic_cast<TBlobField*>(field)) {
        lines->SetText(DecodeAnsi(blob->AsBytes()));
    } else if (dynamic_cast<TStringField*>(field)) {
        // A text column (as SQLite's TEXT) holds the RTF as its value.
        lines->SetText(field->AsString());
    } else {
        throw EConvertError(QStringLiteral("Cannot assign a ") + field->ClassName() + QStringLiteral(" to a ")
                            + lines->ClassName());
    }
}

void TvxrDBdataset::FillTree(TvxTreeView& tree)
{
    TDataSet* d = CheckedDataset();
    TvxTreeNode* root = tree.AddRoot(Name(), 0, 0);
    for (TField* field : d->Fields())
        root->AddChild(field->FieldName(), 1);
}

int TvxrDBdataset::GetFieldCount()
{
    TDataSet* d = GetDataset();
    return d ? d->FieldCount() : 0;
}

QString TvxrDBdataset::GetFieldName(int index)
{
    TDataSet* d = GetDataset();
    if (!d || index < 0 || index >= d->FieldCount())
        return QString();
    return d->Fields()[index]->FieldName();
}
