#pragma once
// TvxrDBdataset: a report dataset over any dataset (a query result, a table).
// It keeps the dataset's current record and its controls as the run found
// them, and forgets the dataset when that is destroyed.

#include "engine/datasets/ReportDataset.h"
#include "platform/dataset/DataSetTypes.h"

class TDataSet;
class TField;

class TvxrDBdataset : public TvxrDataset
{
    LM_CLASS(TvxrDBdataset)
public:
    explicit TvxrDBdataset(TComponent* owner);
    ~TvxrDBdataset() override;

    TDataSet* Dataset() const { return FDataset; }
    void SetDataset(TDataSet* dataSet);
    // The dataset the operations use: Dataset here; a query's current
    // dataset in the report datasets of queries.
    virtual TDataSet* GetDataset() { return FDataset; }

    // Raises "<Name>: Dataset not assigned." without a dataset; keeps a
    // bookmark of the current record and disables the dataset's controls.
    void BeginReport() override;
    // Back to the bookmark (failures ignored) and controls enabled again;
    // safe when BeginReport failed or never ran.
    void EndReport() override;
    void FillTree(TvxTreeView& tree) override;
    int GetFieldCount() override;
    QString GetFieldName(int index) override;
    void GetPicture(TPicture* picture, const QString& fieldName) override;
    void GetRTF(TStrings* lines, const QString& fieldName) override;

    void Notification(TComponent* component, TOperation operation) override;

protected:
    void DoFirst() override;
    void DoLast() override;
    void DoNext() override;
    void DoPrior() override;
    bool DoLocate(const QString& keyFields, std::vector<Variant> keyValues) override;
    bool GetEof() override;
    bool GetBof() override;
    bool GetNullValue(const QString& fieldName) override;
    Variant GetValue(const QString& fieldName) override;
    QString GetDisplayText(const QString& fieldName, const QString& mask) override;

    // GetDataset, or "<Name>: Dataset not assigned." when there is none.
    TDataSet* CheckedDataset();

private:
    TDataSet* FDataset = nullptr;
    // Run state: the record to return to and the dataset whose controls
    // were disabled (kept apart, as the dataset may be replaced meanwhile).
    TBookmark FBookmark;
    TDataSet* FBookmarkDataset = nullptr;
    TDataSet* FDisabledDataset = nullptr;

    void Watch(TDataSet* dataSet);
    void Unwatch(TDataSet* dataSet);
};
