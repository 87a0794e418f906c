#pragma once
// A report dataset over rows held in memory, for the report engine tests.

#include "engine/datasets/ReportDataset.h"

#include <QStringList>

#include <vector>

// Rows of values by field name; the cursor starts where it stands, and a
// run brings it back there (as a database dataset does).
class TTestDataset : public TvxrDataset
{
public:
    TTestDataset(TComponent* owner, const QString& name, QStringList fields, std::vector<std::vector<Variant>> rows);

    int Position = 0;
    int BeginCount = 0;
    int EndCount = 0;
    std::vector<std::vector<Variant>> Rows;
    QStringList Fields;

    void BeginReport() override;
    // Rich text is the field's display text.
    void GetRTF(TStrings* lines, const QString& fieldName) override;
    void EndReport() override;

protected:
    void DoFirst() override { Position = 0; }
    void DoNext() override;
    bool GetEof() override { return Position >= int(Rows.size()); }
    bool GetBof() override { return Position == 0; }
    bool GetNullValue(const QString& fieldName) override;
    Variant GetValue(const QString& fieldName) override;
    QString GetDisplayText(const QString& fieldName, const QString& mask) override;

private:
    int FSaved = 0;
    int FieldIndex(const QString& name) const;
};

