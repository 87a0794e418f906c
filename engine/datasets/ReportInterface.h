#pragma once
// What report datasets, variables and memory tables need of the report they
// belong to. The report component implements it; tests use a small fake.

#include <QString>

class TvxrDataset;
class TvxrVariable;

class IvxrReport
{
public:
    virtual ~IvxrReport() = default;
    // A report dataset moved: variables bound to it re-read their field.
    virtual void DatasetChanged(const QString& datasetName) = 0;
    // A variable's value text changed.
    virtual void VariableChanged(TvxrVariable* variable) = 0;
    // The registered dataset of that name (case-insensitive); raises
    // "Can't find dataset with name <name>." when there is none.
    virtual TvxrDataset* DatasetByName(const QString& name) = 0;
    // Raises "A component named <name> already exists" when the name is taken.
    virtual void CheckComponentName(const QString& name) = 0;
    // Re-creates one memory dataset per memory table.
    virtual void CreateMemDatasets() = 0;
};
